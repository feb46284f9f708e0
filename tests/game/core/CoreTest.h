#pragma once
// Each case is a fresh run of the game: its own content folder (scenes the case writes plus a
// few real clips) and its own data folder, which later "runs" of the same case reopen.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "game/core/StaticData.h"
#include "tests/support/TestKinds.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    writeClip("event", 0.5);
    writeClip("BtnDown", 0.1);
    writeClip("jump", 0.3);
  }
  void TearDown() override {
    engine_.reset();
    StaticData::ResetRunState();
  }

  // A new run of the application on the same data folder.
  eng::Engine& start(uint64_t seed = 7) {
    engine_.reset();
    StaticData::ResetRunState();
    eng::EngineOptions o;
    o.content = content_.path();
    o.dataDir = data_.path();
    o.seed = seed;
    o.logToFile = false;
    o.headless = true;
    engine_ = std::make_unique<eng::Engine>(o);
    return *engine_;
  }
  void stop() {
    engine_.reset();
    StaticData::ResetRunState();
  }

  // A mono 16-bit clip of this many seconds in the sound folder.
  void writeClip(const std::string& name, double seconds) const {
    constexpr uint32_t rate = 8000;
    const uint32_t frames = uint32_t(seconds * rate);
    std::string b;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
    b += "RIFF"; u32(36 + frames * 2); b += "WAVEfmt "; u32(16);
    u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    b += "data"; u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(i % 64 < 32 ? 3000 : -3000));
    content_.write("sound/" + name + ".wav", b);
  }
  void writeScene(const std::string& name, const std::string& json) const {
    content_.write("scenes/" + name + ".json", json);
  }
  // The store as the file on disk holds it, read apart from the running engine.
  nlohmann::json storedOnDisk() const { return eng::Prefs(data_.path() / "prefs").toJson(); }
  // Ends the run and leaves exactly these values in the store for the next one.
  void seedStore(const nlohmann::json& values) {
    stop();
    eng::Prefs p(data_.path() / "prefs");
    p.deleteAll();
    for (auto& [k, v] : values.items()) p.setInt(k, v.get<int>());
    ASSERT_TRUE(p.save());
  }

  int countLogs(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : logs_.lines()) n += l.find(fragment) != std::string::npos;
    return n;
  }

  test::TempDir content_, data_;
  test::LogCapture logs_;
  std::unique_ptr<eng::Engine> engine_;
};

inline const char* const kProgressKeys[] = {"GoldCurrent", "GoldTotal",   "PlayerLevel", "HigestLevel",
                                            "TutorialCompleted", "ChildCount", "AllyCount", "HealthLevel",
                                            "EnergyLevel", "HungerLevel", "WaterLevel"};

}  // namespace coretest
