# The two commands that do everything on a fresh clone:
#   make demo   configure, build, convert the bundled sample and show the result
#   make test   configure, build and run every test
# and make deb, the Debian packages libicv0, libicv-dev, icv (and python3-icv) in build-deb/
# (see packaging/build-deb; packaging/test-deb installs, uses and purges them).
PRESET ?= dev

.PHONY: all build demo test bench deb clean

all: build

build:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

demo: build
	demo/run build

test: build
	ctest --preset $(PRESET)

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
	rm -rf build build-deb
