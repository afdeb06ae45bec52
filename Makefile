# Entry points: `make test` (sanitizer build, every test) and `make demo`.
PACKAGES := cmake ninja-build g++ libgtest-dev zlib1g-dev libmsgpack-dev libbenchmark-dev libsndfile1-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test release demo clean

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

clean:
	rm -rf build
