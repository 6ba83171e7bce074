# SPDX-License-Identifier: LGPL-2.1-or-later
# The two commands that do everything on a fresh clone:
#   make demo   configure, build, convert the bundled sample and show the result
#   make test   configure, build and run every test
# and make deb, the Debian packages libicv0, libicv-dev, icv (and python3-icv) in build-deb/
# (see packaging/build-deb; packaging/test-deb installs, uses and purges them).
PRESET ?= dev

.PHONY: all build demo test test-arm64 bench deb clean

all: build

build:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

demo: build
	demo/run build

test: build
	ctest --preset $(PRESET)

# make test-arm64: the run kernels for 64-bit ARM (scalar and NEON), cross-built in build-arm64/
# with Debian's g++-aarch64-linux-gnu and tested under qemu-user: the equivalence, guard-page
# and block-shape tests and the fuzz corpora replay. GoogleTest is built for aarch64 from
# Debian's sources (package googletest) once, into build-arm64/googletest/.
ARM64_GTEST = build-arm64/googletest
GTEST_SOURCES ?= /usr/src/googletest
ARM64_TEST_JOBS ?= $(shell nproc)

test-arm64:
	@if [ ! -f $(ARM64_GTEST)/installed/lib/cmake/GTest/GTestConfig.cmake ]; then \
	  cmake -S $(GTEST_SOURCES) -B $(ARM64_GTEST)/build -G Ninja \
	        --toolchain $(CURDIR)/cmake/toolchain-aarch64.cmake -DCMAKE_BUILD_TYPE=Release \
	        -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(ARM64_GTEST)/installed >/dev/null && \
	  cmake --build $(ARM64_GTEST)/build --target install >/dev/null; \
	fi
	cmake --preset arm64
	cmake --build --preset arm64
	ctest --preset arm64 -j $(ARM64_TEST_JOBS)

# make bench: the benchmark in an optimised build (build-release/), see bench/README.md.
# BENCH_ARGS goes to icv_bench, e.g. BENCH_ARGS='--benchmark_filter=prose --no-memory'.
bench:
	@if cmake --list-presets 2>/dev/null | grep -q '"release"'; then \
	  cmake --preset release -DICV_BENCHMARKS=ON; \
	else \
	  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DICV_BENCHMARKS=ON \
	        -DICV_TESTS=OFF; \
	fi
	cmake --build build-release --target icv_bench
	build-release/bench/icv_bench $(BENCH_ARGS)

deb:
	packaging/build-deb

clean:
	rm -rf build build-deb build-arm64
