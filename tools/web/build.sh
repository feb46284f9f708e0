#!/usr/bin/env bash
# Builds the browser version into build-web/ (run by `make web`, which installs the packages
# first). Debian's emscripten cannot download its library ports, so SDL2 and Bullet are built
# for WebAssembly from Debian's own source packages, once, into build-web/deps.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${BUILD_WEB:-$root/build-web}
jobs=${JOBS:-2}
deps=$out/deps
mkdir -p "$deps"

# The packaged toolchain's cache is read-only; it works from a writable copy.
export EM_CACHE=$deps/emcache EM_FROZEN_CACHE=0 NODE_PATH=/usr/share/nodejs
[ -d "$EM_CACHE" ] || cp -a /usr/share/emscripten/cache "$EM_CACHE"

fetch_sources() {
  cd "$deps"
  if ! ls libsdl2_*.orig.tar.* bullet_*.orig.tar.* >/dev/null 2>&1; then
    apt-get source --download-only libsdl2 bullet
  fi
  # The release's own zlib (a security update's source may be missing from the mirror).
  if ! ls zlib_*.orig.tar.* >/dev/null 2>&1; then
    apt-get source --download-only -t bookworm zlib || apt-get source --download-only zlib
  fi
}
fetch_sources

prefix=$deps/prefix
if [ ! -f "$prefix/lib/libBulletDynamics.a" ]; then
  rm -rf "$deps/bullet-src" "$deps/bullet-build" && mkdir -p "$deps/bullet-src"
  tar xf "$deps"/bullet_*.orig.tar.* -C "$deps/bullet-src" --strip-components=1
  emcmake cmake -S "$deps/bullet-src" -B "$deps/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/bullet.log"
  cmake --build "$deps/bullet-build" -j "$jobs" >>"$deps/bullet.log"
  cmake --install "$deps/bullet-build" >>"$deps/bullet.log"
fi
if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  rm -rf "$deps/sdl-src" "$deps/sdl-build" && mkdir -p "$deps/sdl-src"
  tar xf "$deps"/libsdl2_*.orig.tar.* -C "$deps/sdl-src" --strip-components=1
  emcmake cmake -S "$deps/sdl-src" -B "$deps/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/sdl.log"
  cmake --build "$deps/sdl-build" -j "$jobs" >>"$deps/sdl.log"
  cmake --install "$deps/sdl-build" >>"$deps/sdl.log"
fi

if [ ! -f "$prefix/lib/libz.a" ]; then
  # Its CMake list wants a Windows resource the Debian tarball leaves out: the library's own
  # sources are compiled directly.
  rm -rf "$deps/zlib-src" "$deps/zlib-build" && mkdir -p "$deps/zlib-src" "$deps/zlib-build"
  tar xf "$deps"/zlib_*.orig.tar.* -C "$deps/zlib-src" --strip-components=1
  (cd "$deps/zlib-build" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
      inffast inflate inftrees trees uncompr zutil; do emcc -O3 -I"$deps/zlib-src" -c "$deps/zlib-src/$c.c" -o "$c.o"; done \
    && emar rcs libz.a ./*.o) >"$deps/zlib.log" 2>&1
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$deps/zlib-build/libz.a" "$prefix/lib/libz.a"
  cp "$deps/zlib-src/zlib.h" "$deps/zlib-src/zconf.h" "$prefix/include/"
fi

# Header-only libraries from the host's packages, by links, so that no host C header is seen.
hostinc=$deps/hostinc
rm -rf "$hostinc" && mkdir -p "$hostinc/GL"
ln -s /usr/include/nlohmann "$hostinc/nlohmann"
ln -s /usr/include/glm "$hostinc/glm"
for h in /usr/include/stb/*.h; do ln -s "$h" "$hostinc/$(basename "$h")"; done
ln -s /usr/include/GL/glcorearb.h "$hostinc/GL/glcorearb.h"

if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTIDEMAW_WEB_PREFIX="$prefix" -DTIDEMAW_WEB_HOSTINC="$hostinc"
fi
cmake --build "$out" -j "$jobs"
echo "built $out/tidemaw.html (serve $out over http and open tidemaw.html)"
