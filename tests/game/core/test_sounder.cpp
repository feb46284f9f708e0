// The sound player: its sources, which one a request takes, and what counts as playing.
#include "engine/audio/AudioSource.h"
#include "game/core/Sounder.h"
#include "tests/game/core/CoreTest.h"

namespace coretest {
namespace {

// Fixture for the sound player tests: every test starts with the application running and the
// progress and clips loaded, then builds its own player with make().
class SounderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    start();
    // Init fills StaticData::Audio, which clip() reads, so it has to run before a test asks for a
    // clip.
    StaticData::Init();
  }
  // A sound player on a fresh object with these children already under it.
  Sounder* make(std::vector<std::string> children = {}, int count = 5) {
    eng::GameObject* go = eng::scene().createObject("Sounds");
    // The object stays inactive until its children and SourcesCount are in place, so the player
    // sees both when activation makes it build its sources.
    go->setActive(false);
    for (const auto& c : children) eng::scene().createObject(c, go);
    auto* s = go->addComponent<Sounder>();
    s->SourcesCount = count;
    go->setActive(true);
    return s;
  }
  const eng::AudioClip* clip(const std::string& name) { return StaticData::Audio.at(name).get(); }
  // Returns raw pointers taken at the moment of the call; fetch the list again after a rebuild,
  // because the old children are gone.
  std::vector<eng::GameObject*> liveChildren(eng::GameObject* go) {
    std::vector<eng::GameObject*> out;
    for (const auto& c : go->children()) out.push_back(c.get());
    return out;
  }
};

// No frame is stepped here: the sources must exist as soon as the object is activated. Names count
// from 1 while indexes count from 0, so index 4 is "Source5".
TEST_F(SounderTest, BuildsNumberedSilentSources) {
  Sounder* s = make();
  EXPECT_EQ(Sounder::Instance.get(), s);
  ASSERT_EQ(s->sources.size(), 5u);
  auto kids = liveChildren(s->gameObject());
  ASSERT_EQ(kids.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(kids[size_t(i)]->name(), "Source" + std::to_string(i + 1));
    EXPECT_EQ(kids[size_t(i)]->transform().localPosition(), eng::vec3(0));
    eng::AudioSource* src = s->sources[size_t(i)].get();
    ASSERT_TRUE(src);
    EXPECT_EQ(src->gameObject(), kids[size_t(i)]);
    EXPECT_FALSE(src->playOnAwake);
    EXPECT_FALSE(src->loop);
    EXPECT_FALSE(src->isPlaying());
  }
}

TEST_F(SounderTest, KeepsChildrenOfTheRightCountAndRebuildsOthers) {
  // Five children, whatever their names: kept, and their sources taken.
  Sounder* kept = make({"a", "b", "c", "d", "e"});
  engine_->frame(0.02f);
  auto kids = liveChildren(kept->gameObject());
  ASSERT_EQ(kids.size(), 5u);
  EXPECT_EQ(kids[0]->name(), "a");
  EXPECT_TRUE(kept->sources.empty());  // none of them carries a source

  // Three: destroyed, five new ones numbered from 1.
  Sounder* rebuilt = make({"x", "y", "z"});
  // The children are counted after a frame, once the removal of the old ones has been carried out.
  engine_->frame(0.02f);
  kids = liveChildren(rebuilt->gameObject());
  ASSERT_EQ(kids.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kids[size_t(i)]->name(), "Source" + std::to_string(i + 1));
  for (const auto& r : rebuilt->sources) EXPECT_TRUE(r);

  // Refresh with the count met again keeps what is there.
  auto* first = rebuilt->sources[0].get();
  rebuilt->Refresh();
  engine_->frame(0.02f);
  ASSERT_EQ(rebuilt->sources.size(), 5u);
  // The same pointer, not just the same count, shows that the source was not rebuilt.
  EXPECT_EQ(rebuilt->sources[0].get(), first);

  // Another count in the scene data.
  Sounder* three = make({}, 3);
  EXPECT_EQ(three->sources.size(), 3u);
  EXPECT_EQ(liveChildren(three->gameObject()).back()->name(), "Source3");
}

TEST_F(SounderTest, RequestsTakeTheFirstSilentSourceThenARandomOne) {
  Sounder* s = make();
  const char* names[] = {"event", "BtnDown", "jump", "event", "BtnDown"};
  // No frame runs between the requests, so every earlier clip is still playing and the five
  // requests fill sources 0 to 4 in order.
  for (const char* n : names) s->Play(n, 0.5f);
  for (int i = 0; i < 5; ++i) {
    eng::AudioSource* src = s->sources[size_t(i)].get();
    EXPECT_EQ(src->clip.get(), clip(names[i])) << i;
    EXPECT_TRUE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->volume, 0.5f);
  }
  // All busy: the sixth cuts one off, picked by the game's random source.
  eng::Random predicted = eng::random();
  const int expected = predicted.range(0, 5);
  s->Play("jump");
  for (int i = 0; i < 5; ++i) {
    const bool replaced = i == expected;
    EXPECT_EQ(s->sources[size_t(i)]->clip.get(), replaced ? clip("jump") : clip(names[i])) << i;
  }
  // Without a volume argument the request plays at 1, replacing the 0.5 the source had before.
  EXPECT_FLOAT_EQ(s->sources[size_t(expected)]->volume, 1.0f);
  EXPECT_TRUE(s->IsPlaying("jump"));
}

TEST_F(SounderTest, AFinishedClipIsNotPlayingThoughASourceHoldsIt) {
  Sounder* s = make();
  s->Play("BtnDown");
  EXPECT_TRUE(s->IsPlaying("BtnDown"));
  EXPECT_FALSE(s->IsPlaying("event"));
  const double length = clip("BtnDown")->length();
  // Steps 0.1 s past the end of the clip; a clip of 0.5 s takes about 30 frames of 0.02 s.
  for (double t = 0; t < length + 0.1; t += 0.02) engine_->frame(0.02f);
  // The source keeps its clip after the end, so IsPlaying must check the playing state and not
  // only the clip.
  EXPECT_EQ(s->sources[0]->clip.get(), clip("BtnDown"));
  EXPECT_FALSE(s->IsPlaying("BtnDown"));
  // The silent source is the first one taken again.
  s->Play("event");
  EXPECT_EQ(s->sources[0]->clip.get(), clip("event"));
}

TEST_F(SounderTest, StopAllSilencesEverySource) {
  Sounder* s = make();
  for (int i = 0; i < 3; ++i) s->Play("event");
  s->PlayButtonSound();
  EXPECT_TRUE(s->IsPlaying("BtnDown"));
  s->StopAll();
  // Four sources were busy with two different clips and the fifth was silent; all five must be
  // silent now.
  for (const auto& r : s->sources) EXPECT_FALSE(r->isPlaying());
  EXPECT_FALSE(s->IsPlaying("event"));
  EXPECT_FALSE(s->IsPlaying("BtnDown"));
}

TEST_F(SounderTest, AnUnknownClipPlaysNothingAndIsReportedOnce) {
  Sounder* s = make();
  logs_.clear();
  s->Play("roar-missing");
  s->Play("roar-missing", 0.3f);
  EXPECT_FALSE(s->IsPlaying("roar-missing"));
  for (const auto& r : s->sources) EXPECT_FALSE(r->isPlaying());
  // Two requests for one missing name give one line, and a different missing name still gets its
  // own.
  EXPECT_EQ(countLogs("roar-missing"), 1);
  s->Play("other-missing");
  EXPECT_EQ(countLogs("other-missing"), 1);
}

TEST_F(SounderTest, ButtonsReachItByName) {
  Sounder* s = make();
  EXPECT_TRUE(s->callMethod("PlayButtonSound"));
  EXPECT_TRUE(s->IsPlaying("BtnDown"));
  // The volume is left out here, so a call by name has to work with the clip name alone.
  EXPECT_TRUE(s->callMethod("Play", eng::Arg(std::string("jump"))));
  EXPECT_TRUE(s->IsPlaying("jump"));
  EXPECT_TRUE(s->callMethod("StopAll"));
  EXPECT_FALSE(s->IsPlaying("jump"));
}

}  // namespace
}  // namespace coretest
