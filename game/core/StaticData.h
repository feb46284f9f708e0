#pragma once
// The run-wide saved progress and its rules: static members only, never an instance.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"
#include "game/core/StatType.h"
#include "game/herd/AllyInfo.h"

class StaticData {
  static constexpr std::array<int, 29> kGoldToLevel{100,  130,  156,  187,  225,  270,   323,   388,   466,   559,
                                                    671,  805,  966,  1159, 1391, 1669,  2003,  2403,  2884,  3461,
                                                    4153, 4984, 7177, 8612, 10335, 12402, 14882, 17858, 21430};

 public:
  StaticData() = delete;

  static inline std::map<StatType, int> StatLevels;
  static inline std::map<StatType, std::array<int, 10>> StatUpgradePrices;
  static inline int GoldTotal = 0;
  static inline int GoldCurrent = 1000;
  static inline int PlayerLevel = 1;
  static inline int MissionLevel = 1;
  static inline int HigestLevel = 1;
  static inline bool TutorialCompleted = false;
  static inline std::map<std::string, eng::Asset<eng::AudioClip>> Audio;
  static inline std::unique_ptr<AllyInfo> ally_info;
  static inline bool loaded = false;
  static inline std::array<int, 29> GoldToLevel = kGoldToLevel;

  static constexpr int kMaxPlayerLevel = 30;
  static constexpr int kMaxStatLevel = 10;
  static constexpr int kMaxMission = 15;

  static void Init();
  static void Load();
  static void LoadDefault();
  static void Save();
  static void InitAudio();
  static void AddGold(int value);
  static int GetStatValue(StatType type);
  static int GetUpgradePrice(StatType type);

  // Forgets saved progress: empties the store (written at once) and puts first-start values
  // in memory without saving them, so the store stays empty until the next Save.
  // MissionLevel is kept.
  static void ResetProgress();

  // Back to the values the program starts with, so each test begins as a fresh run.
  static void ResetRunState();

 private:
  // First-start progress in memory; the herd counts are left to the caller.
  static void SetDefaults();
};
