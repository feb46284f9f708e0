#pragma once
// The synthesiser's own generator (splitmix64): a few lines, identical numbers on every
// machine and library, so the same recipe always gives the same bytes.
#include <cstdint>

namespace soundgen {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double bipolar() { return uniform() * 2 - 1; }                             // [-1, 1)

  // Independent streams per layer and purpose: adding a layer leaves the others' noise alone.
  static uint64_t derive(uint64_t seed, uint64_t a, uint64_t b = 0) {
    Random r(seed ^ (a * 0xD1B54A32D192ED03ull) ^ (b * 0x8CB92BA72F3D8DD7ull));
    return r.next();
  }

 private:
  uint64_t state_;
};

}  // namespace soundgen
