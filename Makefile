# Entry points: `make test` (sanitizer build, every test), `make demo` and
# `make bench` (release build, every benchmark, one summary table).
PACKAGES := cmake ninja-build g++ libgtest-dev zlib1g-dev libmsgpack-dev libbenchmark-dev libsndfile1-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test release demo bench clean

all: test

deps:
	@sh tools/ensure-packages.sh $(PACKAGES)

test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DSTEPCAIRN_SANITIZE=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600

release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

# Renders the demo loop through the plug-in and prints where the files are.
demo: release
	build/release/Host/stepcairn demo --out build/demo

# Builds the benchmark programs in release form in build/bench, runs them,
# counts instructions with callgrind, times the Debian LV2 peers and prints
# one summary table (see bench/run.sh); raw results in build/bench/bench-results.
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTEPCAIRN_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	sh bench/run.sh build/bench

clean:
	rm -rf build
