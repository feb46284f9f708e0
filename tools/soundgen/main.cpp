// Synthesises the game's sound clips from recipes; run by the build.
#include <iostream>

#include "tools/soundgen/Cli.h"

int main(int argc, char** argv) {
  return soundgen::runSoundgen({argv + 1, argv + argc}, std::cout, std::cerr);
}
