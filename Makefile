# The two commands that do everything on a fresh clone:
#   make demo   configure, build, convert the bundled sample and show the result
#   make test   configure, build and run every test
PRESET ?= dev

.PHONY: all build demo test clean

all: build

build:
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

demo: build
	demo/run build

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf build
