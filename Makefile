# `make run` and `make test` install what is missing from Debian's packages, configure, build
# and run. Everything lands in build/ (and build-asan/ for the sanitizer build of the tests).

BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
SOUND_SECONDS ?= 60
MONKEY_SECONDS ?= 3600
MONKEY_SEED ?= 1000
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
WEB_BUILD ?= build-web
PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev zlib1g-dev libadplug-dev libgtest-dev \
            libgmock-dev libbenchmark-dev console-setup-linux console-data xvfb xauth xdotool \
            pulseaudio pulseaudio-utils openbox clang libclang-rt-14-dev
# The web page's build and its browser tests.
WEB_PACKAGES := emscripten dpkg-dev chromium
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps web-deps configure build run test unit-test asan-test bench fuzz monkey web \
        test-web web-bench clean

all: build

deps web-deps: WANTED = $(if $(filter web-deps,$@),$(WEB_PACKAGES),$(PACKAGES))
deps web-deps:
	@missing=$$(for p in $(WANTED); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/skarnvale

unit-test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSKARNVALE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j$(JOBS)

test: unit-test asan-test

bench: build
	./$(BUILD)/bench/platform_bench
	./$(BUILD)/bench/reader_bench
	./$(BUILD)/bench/sound_bench
	./$(BUILD)/bench/gif_bench
	./$(BUILD)/bench/game_bench
	bench/game_window_bench.sh $(BUILD)/tests/maze_game_demo $(BUILD)/skarnvale $(BUILD)/tests/sound_check
	bench/window_sound_bench.sh $(BUILD)/skarnvale $(BUILD)/tests/sound_check $(SOUND_SECONDS)
	bench/start_memory_bench.sh $(BUILD)/skarnvale $(BUILD)/bench/bare_window
	bench/headless_speed_bench.sh $(BUILD)/skarnvale

# The fuzz targets (clang, libFuzzer, sanitizers) in $(FUZZ_BUILD): every kept regression input,
# then each target for FUZZ_SECONDS (FUZZ_TARGETS: a few of them; FUZZ_OPTIONS: libFuzzer's).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKARNVALE_FUZZ=ON
	ASAN_OPTIONS=detect_leaks=0 cmake --build $(FUZZ_BUILD) --target fuzz_targets -j$(JOBS)
	tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The monkey's long run: random sessions of the sample magazine in the sanitizer build for
# MONKEY_SECONDS of virtual time, seeds from MONKEY_SEED on, in $(ASAN_BUILD)/monkey.
monkey: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSKARNVALE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) --target skarnvale -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=0 tests/monkey/run_monkey.sh $(ASAN_BUILD)/skarnvale \
	  $(ASAN_BUILD)/monkey $(MONKEY_SECONDS) $(MONKEY_SEED)

# The magazine as a web page: build-web/skarnvale.html with its .js and .wasm. The native
# build makes the fonts and the issue's data first; Emscripten's tools need Debian's node
# modules; the FM chip's source comes from Debian's source package of adplug.
WEB_ENV := NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
web: build web-deps
	web/fetch_opl_source.sh $(WEB_BUILD)/adplug-src
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DSKARNVALE_NATIVE_BUILD=$(abspath $(BUILD)) -DSKARNVALE_OPL_SOURCE=$(abspath $(WEB_BUILD))/adplug-src
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j$(JOBS)

# The page in Debian's Chromium, driven by playwright-core (installed from npm into
# $(WEB_BUILD)/web-test-deps), and its figures.
test-web: web
	tests/web/run.sh $(WEB_BUILD)

web-bench: web
	bench/web_bench.sh $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
