# Thin driver over CMake. `make demo` and `make test` are all a newcomer needs.
JOBS ?= $(shell nproc)
.PHONY: all build test demo bench fuzz deps clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS)

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDERAZ_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure -j$(JOBS)

# Only what the demo needs: the player, the toolkit and the demo's data.
demo: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$(JOBS) --target deraz deraz-kit demo_image
	@scripts/demo

bench: build
	cmake --build build --target benchmarks -j$(JOBS)
	@scripts/bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDERAZ_FUZZ=ON -DDERAZ_TESTS=OFF
	cmake --build build-fuzz -j$(JOBS)
	@echo "fuzz targets are in build-fuzz/fuzz/"

clean:
	rm -rf build build-test build-fuzz
