# Tidemaw: every target installs the Debian packages it needs (idempotently), then builds.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CMAKE_FLAGS ?=

# Packages for the headless engine, its tests and benchmarks.
PKGS_CORE := build-essential cmake ninja-build pkg-config libglm-dev nlohmann-json3-dev \
             libgtest-dev libbenchmark-dev libbullet-dev libopenal-dev libcurl4-openssl-dev libstb-dev libsdl2-dev \
             libgl-dev libegl1-mesa-dev libgl1-mesa-dri fonts-dejavu-core xvfb xauth

PREFIX ?= /usr/local

.PHONY: deps play test bench sanitize fuzz crashtest soak build install clean help web web-deps test-web

help:
	@echo "make play      build and run the game"
	@echo "make test      build and run every test"
	@echo "make bench     build and run the benchmarks"
	@echo "make sanitize  ASan + UBSan build running the tests"
	@echo "make fuzz      libFuzzer (clang-14, ASan + UBSan) on every reader, FUZZ_SECONDS each (60)"
	@echo "make crashtest 1,000 seeded SIGKILLs of the game mid-save, each followed by a checked start"
	@echo "make soak      two hours of game time under ASan + UBSan with a bot (SOAK_HOURS)"
	@echo "make web       build the browser version into build-web/ (tidemaw.html)"
	@echo "make test-web  build it and check it in headless Chromium"
	@echo "make install   install the game, its content, desktop entry and icon (PREFIX=/usr/local)"

# Installs only what is missing, so a ready machine pays one dpkg query.
deps:
	@missing=$$(for p in $(PKGS_CORE); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

# -O1 without debug info: most of the speed of -O2 at little more than half the compile time,
# which is what keeps a fresh build on a 2-core machine short (the tests' own code builds at
# -O0, CMakeLists.txt says why). Benchmarks build with -O3.
$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The game in a window, from the menu; on a machine with no display, ten seconds of the play
# scene run headless and its state is printed.
play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/tidemaw; \
	else \
	  echo "no display: running the play scene headless for 10 s (its state follows)"; \
	  $(BUILD)/tidemaw --headless --scene "Zividav Azorazi" --frames 500 --dt 0.02 --seed 1 --data-dir $(BUILD)/play-data --dump -; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIDEMAW_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

sanitize: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIDEMAW_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# libFuzzer needs clang and its runtime; the fuzz build is apart from the others.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = scene prefab animator model prefs settings input_script wav texture tamed_allies cross_promo
PKGS_FUZZ := clang-14 libclang-rt-14-dev
fuzz: deps
	@missing=$$(for p in $(PKGS_FUZZ); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DTIDEMAW_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	@set -e; failed=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/artifacts/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    build-fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=2 -rss_limit_mb=512 -max_len=262144 \
	      -dict=tests/fuzz/json.dict -artifact_prefix=build-fuzz/artifacts/$$t/ -print_final_stats=1 \
	      build-fuzz/corpus/$$t tests/fuzz/corpus/$$t > build-fuzz/fuzz_$$t.log 2>&1; then \
	    echo "fuzz_$$t FAILED: see build-fuzz/fuzz_$$t.log and build-fuzz/artifacts/$$t/"; failed=1; \
	  fi; \
	  grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" build-fuzz/fuzz_$$t.log | tail -2; \
	done; exit $$failed

# Kill-during-save: the real game binary, SIGKILLed at random moments of a scripted play that
# saves often, then started again and checked (tools/crashtest.py).
CRASH_TRIALS ?= 1000
crashtest: build
	cmake --build $(BUILD) -j $(JOBS) --target tidemaw_crashtest
	$(BUILD)/tidemaw_crashtest --binary $(BUILD)/tidemaw --trials $(CRASH_TRIALS) --seed 1

# Soak: hours of game time headless under ASan + UBSan with the bot playing (tools/soak/main.cpp).
SOAK_HOURS ?= 2
soak: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIDEMAW_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS) --target tidemaw_soak
	@# A small quarantine, so resident memory shows the game's own use rather than ASan's store
	@# of freed blocks filling up.
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build-asan/tidemaw_soak --hours $(SOAK_HOURS) --out docs

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The browser build: Debian's emscripten, and the sources of SDL2 and Bullet from Debian's
# source packages (its own ports would download at build time). A deb-src entry is added
# beside the machine's own entries when there is none.
PKGS_WEB := emscripten xz-utils
web-deps: deps
	@missing=$$(for p in $(PKGS_WEB); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then \
	  echo "adding Debian source entries (for SDL2 and Bullet sources)"; \
	  sed 's/^Types: deb$$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $(SUDO) tee /etc/apt/sources.list.d/tidemaw-src.sources >/dev/null; \
	  $(SUDO) apt-get update -qq; \
	fi

web: web-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target tidemaw_sounds -j $(JOBS)
	JOBS=$(JOBS) tools/web/build.sh

# The built page in headless Chromium (WebGL 2 through SwiftShader), driven by playwright-core
# from the npm registry, on a loopback server the check starts and stops. Screenshots and
# figures go to build-web/shots.
PKGS_WEBTEST := chromium nodejs
test-web: web
	@missing=$$(for p in $(PKGS_WEBTEST); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ] && ! { command -v chromium >/dev/null && command -v node >/dev/null; }; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@mkdir -p build-web/node && cd build-web/node && [ -d node_modules/playwright-core ] || \
	  { echo '{"private": true}' > package.json && npm install --no-audit --no-fund --silent playwright-core@1.49.1; }
	node tests/web/run.mjs build-web build-web/shots
	@if command -v firefox-esr >/dev/null; then \
	  xvfb-run -a -s "-screen 0 1280x720x24" python3 tests/web/firefox.py build-web build-web/shots/web-firefox.png; \
	else echo "firefox-esr is not installed: the Firefox check is skipped"; fi

clean:
	rm -rf build build-bench build-asan build-fuzz build-web
