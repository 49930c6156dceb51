# The project's commands. `make demo` and `make test` are the two a new user needs;
# both install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps demo test tsan bench fuzz docs install clean

all: demo

deps:
	@scripts/install-deps.sh

# Optimised build, then the demo (a real window when a display is there, headless otherwise).
demo: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVIK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS) --target torvik-demo
	cd build/release && ./examples/torvik-demo $(DEMO_ARGS)

# Every test, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test -j $(JOBS) --output-on-failure --timeout 300

# The threaded tests (sound, music, video) under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_TSAN=ON $(CMAKE_FLAGS)
	cmake --build build/tsan -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --test-dir build/tsan -j $(JOBS) -L 'sound|dmusic|music|video|media' --output-on-failure --timeout 300

# Optimised benchmarks, each side by side with its peer.
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVIK_TESTS=OFF -DTORVIK_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build/bench -j $(JOBS)
	@set -e; for b in build/bench/bench/bench_*; do echo "== $$b"; $$b; done

# libFuzzer targets (clang), each run for FUZZ_SECONDS (a single input for at most
# FUZZ_TIMEOUT). Each starts from its checked-in seeds (fuzz/corpus/<target>, made by
# scripts/make-fuzz-seeds.sh) and what earlier runs found (build/fuzz/corpus/<target>, where
# new inputs go).
FUZZ_SECONDS ?= 30
FUZZ_TIMEOUT ?= 25
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIK_TESTS=OFF -DTORVIK_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build/fuzz -j $(JOBS)
	@set -e; for f in $(CURDIR)/build/fuzz/fuzz/fuzz_*; do echo "== $$f"; \
	  name=$$(basename $$f); name=$${name#fuzz_}; \
	  corpus=$(CURDIR)/build/fuzz/corpus/$$name; mkdir -p $$corpus; \
	  seeds=$(CURDIR)/fuzz/corpus/$$name; [ -d $$seeds ] || seeds=; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=2048 $$corpus $$seeds; done

# The API reference with the guides, as HTML in $(DOCS_DIR)/html (doxygen); any warning fails.
DOCS_DIR ?= $(CURDIR)/build/docs
docs: deps
	cd $(CURDIR) && TORVIK_DOCS_OUT=$(DOCS_DIR) \
	  TORVIK_VERSION=$$(sed -n 's/^project(Torvik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt) doxygen docs/Doxyfile
	@echo "docs: $(DOCS_DIR)/html/index.html"

install: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVIK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)
	cmake --install build/release $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build

# Every source file formatted by the checked-in .clang-format (.ci/run checks it).
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
