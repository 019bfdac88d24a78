# The two commands a new machine needs are `make run` and `make check`.
#   make check  install dependencies, build with ASan+UBSan, run every test
#   make run    install dependencies, build the release, start an emulated
#               programmer and the application on it
#   make bench  build the release and run the benchmarks
#   make fuzz   build the libFuzzer targets with clang (build/fuzz)
#   make fuzz-run  build them and fuzz each for FUZZ_SECONDS (make check does too)
#   make package  build the release and its Debian package (build/release/*.deb)

CHECK_DIR   ?= build/check
RELEASE_DIR ?= build/release
FUZZ_DIR    ?= build/fuzz
TSAN_DIR    ?= build/tsan
JOBS        ?= $(shell nproc)
# Time each fuzz target gets in `make check` (and `make fuzz-run`), and how
# many run at once; raise FUZZ_SECONDS for a longer hunt.
FUZZ_SECONDS ?= 20
FUZZ_JOBS    ?= $(JOBS)
GENERATOR   := -G Ninja

# ccache keys on paths relative to the checkout, so a fresh clone in another
# folder (CI) reuses what was compiled before.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all check run bench fuzz fuzz-run deps release package clean

all: release

deps:
	@scripts/install-deps

$(CHECK_DIR)/build.ninja: | deps
	cmake -S . -B $(CHECK_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DBRENVO_SANITIZE=ON -DBRENVO_WERROR=ON -DBRENVO_BENCH=OFF

check: deps $(CHECK_DIR)/build.ninja $(TSAN_DIR)/build.ninja
	cmake --build $(CHECK_DIR) -j $(JOBS)
	cd $(CHECK_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L tsan
	$(MAKE) fuzz-run

# The tests that race threads on purpose (label tsan: a worker against slot
# re-opens, the window against its operation worker) also run under
# ThreadSanitizer; only their targets are built there, to keep `check` quick.
# The configure step re-runs when this file changes, so an old build/tsan
# picks up a changed option.
TSAN_TARGETS := torn_exchange_test operation_faults_test multiprog_dlg_test brenvo-emu pellora
$(TSAN_DIR)/build.ninja: Makefile | deps
	cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DBRENVO_TSAN=ON -DBRENVO_WERROR=ON -DBRENVO_GUI=ON -DBRENVO_BENCH=OFF
	touch $@

$(RELEASE_DIR)/build.ninja: | deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

release: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

package: release
	cd $(RELEASE_DIR) && cpack
	@ls -1 $(RELEASE_DIR)/*.deb

run: release
	@scripts/run-demo $(RELEASE_DIR)

bench: release
	@scripts/run-benchmarks $(RELEASE_DIR)

$(FUZZ_DIR)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRENVO_FUZZ=ON -DBRENVO_GUI=OFF -DBRENVO_BENCH=OFF

# Only the libFuzzer targets (and what they link) are built here.
fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

fuzz-run: fuzz
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build
