# Entry points: `make test` (sanitizer build, every test, and every source
# compiled once more by clang in syntax-only mode), `make tsan`
# (ThreadSanitizer: the conformance suite and the threaded tests), `make demo`
# (the libraries, the picture generator and the host alone, in release form),
# `make gallery` (a picture of every library view in build/release/gallery),
# `make bench` (release build, every benchmark or those BENCH_FILTER matches,
# one summary table), `make fuzz` (libFuzzer runs of the readers,
# FUZZ_SECONDS each) and `make format` (clang-format over every tracked C++
# file).
PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev zlib1g-dev libmsgpack-dev libbenchmark-dev libsndfile1-dev libasound2-dev \
	libcairo2-dev libstb-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 \
	libx11-dev libxkbcommon-dev xvfb xdotool x11-xkb-utils xkb-data ccache clang
# Compressed audio files: the media decoder and the tests' encoder (FFmpeg).
PACKAGES += libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Every build compiles through ccache when it is installed (`make deps`
# installs it), so a second run recompiles only what changed. The cache lives
# in build/ccache unless CCACHE_DIR names another. Without ccache the launcher
# is cleared and the compilers run directly.
export CCACHE_DIR ?= $(CURDIR)/build/ccache
# Depend mode: ccache takes a source's headers from the compiler's own
# dependency file (the build asks for one anyway) instead of running the
# preprocessor once more for every source it has not seen.
export CCACHE_DEPEND ?= 1
# The tests' precompiled header: ccache may cache what uses it.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime
LAUNCHER = $$(if command -v ccache >/dev/null 2>&1; then L=ccache; else L=; fi; \
  echo -DCMAKE_C_COMPILER_LAUNCHER=$$L -DCMAKE_CXX_COMPILER_LAUNCHER=$$L)

FUZZ_SECONDS ?= 60
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_TARGETS := $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

.PHONY: all deps test tsan release demo gallery bench fuzz format clean

all: test

deps:
	@sh tools/ensure-packages.sh $(PACKAGES)

test: deps
	cmake -S . -B build/test -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Sanitize -DSTEPCAIRN_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600

# ThreadSanitizer build in build/tsan: the conformance suite and every test
# that runs a second thread. Any race report fails the run. Its test bodies
# are optimised, and through the tests' precompiled header GCC then reports
# warnings from inlined standard-library code that it otherwise keeps quiet
# as system-header warnings: this tree builds without that header.
TSAN_TESTS := ^t_conformance|^t_Host\.|^t_Shared_ZMLib_DSP\.|^t_Shared_AudioUnitWrapper\.|^t_Shared_AAXWrapper\.|^t_Stepcairn_Plugin_UniClient\.|^t_Shared_ZMLib_Zones\.|^t_Shared_ZMLib_Grid\.|^t_Shared_ZMLib_TestModules\.|^t_Shared_ZMLib_Sampler|^t_Shared_ZMLib_Slicer|^t_Shared_ZMLib_Delays\.|^t_Shared_ZMLib_Distortion\.|^t_Stepcairn_Plugin_Editor_Threads\.

tsan: deps
	cmake -S . -B build/tsan -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Tsan -DSTEPCAIRN_TSAN=ON -DSTEPCAIRN_BENCH=OFF \
	  -DSTEPCAIRN_CLANG_CHECK=OFF -DSTEPCAIRN_TEST_PCH=OFF
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# The program and what it needs: the libraries, the picture generator (run
# by the build) and the host; no test, benchmark or other tool.
release: deps
	cmake -S . -B build/release -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release \
	  -DSTEPCAIRN_TESTS=OFF -DSTEPCAIRN_BENCH=OFF
	cmake --build build/release -j $(JOBS)

# Renders the demo loop through the plug-in and prints where the files are.
demo: release
	build/release/Host/stepcairn demo --out build/demo

# Draws a page of every library view (tools/view_gallery) into
# build/release/gallery: <Class>.png and contact_sheet.png. Configures
# build/release as `release` does and builds only the gallery program
# (named, as it is not part of that tree's default build).
gallery: deps
	cmake -S . -B build/release -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release \
	  -DSTEPCAIRN_TESTS=OFF -DSTEPCAIRN_BENCH=OFF
	cmake --build build/release -j $(JOBS) --target view_gallery
	build/release/tools/view_gallery/view_gallery build/release/gallery
	@echo "gallery: $(CURDIR)/build/release/gallery"

# Builds the benchmark programs in release form in build/bench, runs them,
# counts with callgrind the instructions of the figures that have an
# instruction target, times the Debian LV2 peers and prints one summary
# table with the time each step took (see bench/run.sh); raw results in
# build/bench/bench-results. BENCH_FILTER=REGEX runs only the benchmarks it
# matches (and the peers of the modules it matches); BENCH_INSTRUCTIONS=all
# counts every module's instructions and the peers' as well.
export BENCH_FILTER BENCH_INSTRUCTIONS
bench: deps
	cmake -S . -B build/bench -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DSTEPCAIRN_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	sh bench/run.sh build/bench

# Builds the libFuzzer programs with clang (address and undefined-behaviour
# sanitizers) in build/fuzz and runs each for FUZZ_SECONDS, starting from its
# checked-in seeds. New inputs go to build/fuzz/corpus/<target>, findings to
# build/fuzz/findings/. Stops at the first target that finds a fault.
fuzz:
	@sh tools/ensure-packages.sh $(FUZZ_PACKAGES)
	cmake -S . -B build/fuzz -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSTEPCAIRN_FUZZ=ON -DSTEPCAIRN_TESTS=OFF -DSTEPCAIRN_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)
	@mkdir -p build/fuzz/findings
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  build/fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$$t- \
	    build/fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# Formats every tracked C++ file in place with the root .clang-format
# (clang-format is installed by `make format` alone). Generated files keep
# their generator's layout. Nothing in the build checks the style.
CLANG_FORMAT ?= clang-format
FORMAT_EXCLUDE := Shared/ZMLib/DSP/ZMWaveTableData.cpp

format:
	@sh tools/ensure-packages.sh clang-format
	git ls-files -z '*.cpp' '*.h' '*.hpp' '*.c' '*.cc' \
	  | grep -zv $(addprefix -e ^,$(FORMAT_EXCLUDE)) \
	  | xargs -0 $(CLANG_FORMAT) --style=file -i

clean:
	rm -rf build
