#pragma once
// A content folder written by the test: sound/tone.wav (0.5 s) and scenes made on the spot.
#include <string>

#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "tests/audio/WavBytes.h"
#include "tests/support/TestKinds.h"

namespace audiotest {

struct Content {
  test::TempDir dir;
  Content() { dir.write("sound/tone.wav", wav::tone(0.5)); }

  // One object "S" with an AudioSource of these extra fields (JSON members, no braces).
  void sourceScene(const std::string& name, const std::string& fields) const {
    dir.write("scenes/" + name + ".json",
              R"({ "objects": [ { "name": "S", "components": [ { "type": "AudioSource", "clip": "tone")" +
                  (fields.empty() ? "" : ", " + fields) + " } ] } ] }");
  }
  eng::SimulationOptions options() const {
    eng::SimulationOptions o = test::options();
    o.content = dir.path();
    return o;
  }
};

inline eng::AudioModule& audio(eng::Simulation& sim) { return *sim.engine().module<eng::AudioModule>(); }

}  // namespace audiotest
