# The two commands of a fresh machine: `make demo` and `make test`.
JOBS ?= $(shell nproc)
DEMO_DIR ?= scratch/demo

.PHONY: all deps build demo test test-release test-sanitize clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

# A fresh demo board each time, scanned in ASK mode.
demo: build
	rm -rf $(DEMO_DIR)
	build/postsift_demo_board $(DEMO_DIR)
	cd $(DEMO_DIR) && $(CURDIR)/build/postsift; echo "postsift ended with exit code $$?"

# The fuzz corpora first, so that the test runner's summary is the last thing printed.
test: test-fuzz test-windows test-release test-sanitize

test-release: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPOSTSIFT_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize build-fuzz build-bench build-windows scratch

# libFuzzer targets (fuzz/), built with clang: `fuzz` runs each for FUZZ_SECONDS (default 60),
# `test-fuzz` replays each corpus and fuzzes briefly on from it.
.PHONY: fuzz test-fuzz
fuzz: deps
	scripts/fuzz.sh run

test-fuzz: deps
	scripts/fuzz.sh regress

# Speed figures, each beside its target; fails when one is missed. Builds its own tree with
# the benchmark tools (never part of the product) and takes a few minutes.
BENCH_JOBS ?= 4
.PHONY: bench
bench: deps
	@command -v python3 >/dev/null || scripts/install-deps.sh python3
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_BENCH=ON -DPOSTSIFT_TESTS=OFF
	cmake --build build-bench -j $(BENCH_JOBS)
	@if [ -x build-bench/postsift_scan_benchmark ]; then build-bench/postsift_scan_benchmark; fi
	python3 bench/speed.py --build build-bench

# --- windows ---
# postsift.exe, cross-built with mingw-w64 and linked statically; its tests run under wine.
.PHONY: windows test-windows
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	cmake --build build-windows -j $(JOBS)

test-windows: windows
	ctest --test-dir build-windows --output-on-failure -j $(JOBS)
# --- end windows ---
