// WAV clips: RIFF chunks, formats, sizes.
#include <span>

#include "engine/audio/WavReader.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(wav) {
  eng::PcmSamples pcm;
  std::string error;
  eng::readWav(std::span<const uint8_t>(data, size), pcm, error);
  return 0;
}
