// Pictures through the texture loader and its caps, as from disk and as downloaded.
#include <span>

#include "engine/ui/Texture.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(texture) {
  std::string error;
  const std::span<const unsigned char> bytes(data, size);
  eng::Texture::fromBytes(bytes, error);
  eng::Texture::fromBytes(bytes, error, eng::TextureLimits::download());
  return 0;
}
