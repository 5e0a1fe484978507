# The two commands of a fresh machine: `make demo` and `make test`.
JOBS ?= $(shell nproc)
DEMO_DIR ?= scratch/demo

.PHONY: all build demo test build-tests test-release test-sanitize check-format clean dist manual

all: build

# Each need's packages are looked for once: a stamp file says it was done (made again after
# `make clean`, or when the lists of packages change).
build/.deps-%: scripts/install-deps.sh
	scripts/install-deps.sh $*
	@mkdir -p $(@D) && touch $@

# Installing the 32-bit wine changes the loader that 64-bit wine prefixes were made with: the
# build trees' prefixes are made afresh on their next use.
build/.deps-windows32: scripts/install-deps.sh
	scripts/install-deps.sh windows32
	rm -rf build/wine-prefix build-windows/wine-prefix build-windows32/wine-prefix
	@mkdir -p $(@D) && touch $@

# The program and the demo board tool only. The folder is configured without the tests,
# unless `make test` has configured it with them before.
build: build/.deps-demo
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_TESTS=OFF
	cmake --build build -j $(JOBS) --target postsift postsift_demo_board

# A fresh demo board each time, scanned in ASK mode.
demo: build
	rm -rf $(DEMO_DIR)
	build/postsift_demo_board $(DEMO_DIR)
	cd $(DEMO_DIR) && $(CURDIR)/build/postsift; echo "postsift ended with exit code $$?"

# The fuzz corpora first, so that the test runner's summary is the last thing printed.
test: test-fuzz test-release test-windows test-dist test-sanitize

# The release build also holds the tests of postsift.exe under wine beside the Linux build
# (labelled wine): they run with the Windows tests.
build-tests: build/.deps-test build/.deps-windows32 windows
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_TESTS=ON -DPOSTSIFT_WERROR=ON \
	  -DPOSTSIFT_WINDOWS_BUILD=$(CURDIR)/build-windows
	cmake --build build -j $(JOBS)

test-release: build-tests
	ctest --test-dir build --output-on-failure -j $(JOBS) -LE wine

test-sanitize: build/.deps-test
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPOSTSIFT_SANITIZE=ON -DPOSTSIFT_TESTS=ON \
	  -DPOSTSIFT_WERROR=ON
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Every C++ file of the tree as clang-format would write it.
check-format: build/.deps-format
	find src tests tools bench fuzz \( -name '*.h' -o -name '*.cpp' \) -print0 | \
	  xargs -0 clang-format-14 --dry-run -Werror

# The manual page as the build makes it, put in the tree as doc/postsift.1, so that
# `man -l doc/postsift.1` reads it whole from any folder: run it after changing
# doc/postsift.1.in or doc/shared (a test fails while the page in the tree is another).
.PHONY: manual
manual: build/.deps-demo
	@[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_TESTS=OFF
	cmake -S . -B build
	cp build/postsift.1 doc/postsift.1

clean:
	rm -rf build build-sanitize build-fuzz build-bench build-windows build-windows32 build-dist \
	  dist scratch

# The release archives of the committed tree, in dist/ (scripts/dist.sh says what is in each).
# test-dist makes them twice from clones of the last commit (not of uncommitted changes) and
# checks that both give the same bytes, and what is in them (tests/dist).
.PHONY: test-dist
dist: build/.deps-dist build/.deps-windows build/.deps-windows32
	JOBS=$(JOBS) scripts/dist.sh

test-dist: build/.deps-dist build/.deps-windows build/.deps-windows32 build
	JOBS=$(JOBS) tests/dist/reproducible.sh build/postsift_demo_board

# libFuzzer targets (fuzz/), built with clang: `fuzz` runs each for FUZZ_SECONDS (default 60),
# `test-fuzz` replays each corpus and fuzzes briefly on from it. scripts/fuzz.sh looks for its
# own packages.
.PHONY: fuzz test-fuzz
fuzz:
	scripts/fuzz.sh run

test-fuzz:
	scripts/fuzz.sh regress

# Speed figures, each beside its target; fails when one is missed. Builds its own tree with
# the benchmark tools (never part of the product) and takes a few minutes. With the Windows
# build there, the exe's pacing under wine is measured too (bench/wine_pacing.sh).
BENCH_JOBS ?= 4
.PHONY: bench
bench: build/.deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_BENCH=ON -DPOSTSIFT_TESTS=OFF
	cmake --build build-bench -j $(BENCH_JOBS)
	@if [ -x build-bench/postsift_scan_benchmark ]; then build-bench/postsift_scan_benchmark; fi
	python3 bench/speed.py --build build-bench
	@# The exe's pacing under wine as well, once `make windows` has configured its tree: built
	@# again first, so that an exe older than the sources is never the one measured.
	@if [ -f build-windows/CMakeCache.txt ]; then \
	  cmake --build build-windows -j $(BENCH_JOBS) --target postsift && bench/wine_pacing.sh 300; fi

# --- windows ---
# postsift.exe, cross-built with mingw-w64 and linked statically, 64-bit (`windows`) and 32-bit
# (`windows32`); their tests run under wine. The tests of the exe beside the Linux build take
# the 64-bit one.
.PHONY: windows windows32 test-windows
windows: build/.deps-windows
	cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
	cmake --build build-windows -j $(JOBS)

windows32: build/.deps-windows32
	cmake -S . -B build-windows32 -DCMAKE_BUILD_TYPE=Release -DPOSTSIFT_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
	cmake --build build-windows32 -j $(JOBS)

test-windows: build-tests windows32
	ctest --test-dir build-windows --output-on-failure -j $(JOBS)
	# The 32-bit wine (8.0) now and then crashes a test process as it exits, after every test in it
	# has passed: it signals GoogleTest's thread watcher while that thread is inside a wineserver
	# call (about 2 in 100 runs of a test that keeps a value per thread, such as SCOPED_TRACE;
	# never seen with the 64-bit wine). A test is run again when that happens, up to three times.
	# A host whose kernel runs no 32-bit programs cannot start the 32-bit wine at all: the 32-bit
	# exe is still built, and the line below says that its tests were not run.
	@if /usr/lib/wine/wine --version >/dev/null 2>&1; then \
	  ctest --test-dir build-windows32 --output-on-failure -j $(JOBS) --repeat until-pass:3; \
	else echo "test-windows: this host runs no 32-bit programs: the 32-bit exe was built, its tests were not run"; fi
	ctest --test-dir build --output-on-failure -j $(JOBS) -L wine
# --- end windows ---
