// The audio module's per-frame work allocates nothing, however many sources play and change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/audio/AudioFixture.h"

// GCC sees the replaced pair as new vs free and warns; they do match here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(AudioModule, NoHeapAllocationPerFrame) {
  audiotest::Content content;
  content.dir.write("scenes/empty.json", R"({ "objects": [] })");
  eng::Simulation sim(content.options());
  ASSERT_TRUE(sim.load("empty"));
  auto& m = audiotest::audio(sim);
  std::string error;
  auto tone = m.clip("tone", error);
  std::vector<eng::AudioSource*> sources;
  for (int i = 0; i < 300; ++i) {
    auto* s = sim.scene().createObject("S" + std::to_string(i))->addComponent<eng::AudioSource>();
    s->clip = {"tone", tone};
    s->loop = i % 2 == 0;  // half of them end during the run
    s->Play();
    sources.push_back(s);
  }
  sim.step(3);

  g_counting = true;
  int playing = 0;
  for (int frame = 0; frame < 100; ++frame) {
    for (auto* s : sources) {
      s->pitch = frame % 2 ? 1.5f : 1.0f;
      s->mute = frame % 3 == 0;
      playing += s->isPlaying();
    }
    m.beginFrame();
    m.audio();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations, 0);
  EXPECT_GT(playing, 0);
}
