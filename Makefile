# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench asan asan-build tsan tsan-build fuzz fuzz-build soak load-check clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The build writes how many tests ctest runs at once (ctest-jobs): on few cores also those that
# run beside the real-time ones, which mostly wait.
CTEST_JOBS = $$(cat ctest-jobs 2>/dev/null || echo $(JOBS))

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(CTEST_JOBS) --timeout 300

run: build
	@bash scripts/run-with-sim.sh $(BUILD_DIR)

bench:
	@bash scripts/install-deps.sh --bench
	@cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTORMEDA_BENCH=ON -DTORMEDA_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@for b in $(BUILD_DIR)-bench/bench/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "$$b"; done; true

# clang builds the sanitizers' trees, in 60% of the time gcc takes, and the fuzzers' (libFuzzer is clang's).
CLANG = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
ASAN_CONFIG = -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CLANG) -DTORMEDA_SANITIZE=address,undefined,float-cast-overflow

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, which here also checks
# float-to-integer conversions that overflow (not part of "undefined" in gcc or clang).
asan-build: deps
	@cmake -S . -B $(BUILD_DIR)-asan $(ASAN_CONFIG) >/dev/null
	@cmake --build $(BUILD_DIR)-asan -j $(JOBS)

asan: asan-build
	@cd $(BUILD_DIR)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(CTEST_JOBS) --timeout 600

# The threaded tests (those whose names match TSAN_TESTS) under ThreadSanitizer. Only the test
# programs that hold them (TSAN_TARGETS) are built; where the main tree is built, the run fails
# when it holds a threaded test that those programs do not.
TSAN_TESTS ?= Thread|Queue|Port|Sync|Worker|Timer|Tsan
TSAN_TARGETS ?= app_tests comport_pty_tests comport_tests frame_tests pages_sensor_tests \
  pages_settings_pty_tests pages_settings_tests platform_tests ports_tests protocol_tests road_tests \
  sensorsim_tests storage_control_tests window_tests
tsan-build: deps
	@cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug $(CLANG) -DTORMEDA_SANITIZE=thread >/dev/null
	@cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target $(TSAN_TARGETS)

tsan: tsan-build
	@cd $(BUILD_DIR)-tsan && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(CTEST_JOBS) --timeout 600 -R '$(TSAN_TESTS)'
	@if [ -f $(BUILD_DIR)/CTestTestfile.cmake ]; then \
	  all=$$(cd $(BUILD_DIR) && ctest -N -R '$(TSAN_TESTS)' | sed -n 's/^Total Tests: //p'); \
	  ran=$$(cd $(BUILD_DIR)-tsan && ctest -N -R '$(TSAN_TESTS)' | sed -n 's/^Total Tests: //p'); \
	  if [ "$$all" != "$$ran" ]; then \
	    echo "tsan: ran $$ran of the $$all threaded tests; add their programs to TSAN_TARGETS"; exit 1; \
	  fi; \
	fi

# The libFuzzer targets in fuzz/ (clang, AddressSanitizer and UndefinedBehaviorSanitizer), each
# for FUZZ_SECONDS, as many at once as there are jobs. New inputs go to the build folder, the seeds
# in fuzz/corpus stay as they are; a finding lands in $(BUILD_DIR)-fuzz/findings/<target>/ and
# fails the run. Copy it to fuzz/regressions/<target>/ with its fix, and the test run replays it.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= frame decoders port_names receive_chain settings_file parameter_sets graph_archive diagram_csv
fuzz-build: deps
	@cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CLANG) \
	  -DTORMEDA_TESTS=OFF -DTORMEDA_FUZZ=ON -DTORMEDA_SANITIZE=address,undefined >/dev/null
	@cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@bash scripts/fuzz.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

# Random sequences of a user's steps on the whole program against the simulated sensor, for
# SOAK_SECONDS (of SOAK_STEPS steps each); SOAK_TREE=asan plays them in the sanitizers' build
# (make asan's tree). A failing sequence is shrunk (at most SOAK_SHRINK_TRIES plays), printed with
# its seed and added to <tree>/soak-findings.txt in the form of tests/e2e/sequences.txt, whose
# sequences make test plays.
SOAK_SECONDS ?= 600
SOAK_STEPS ?= 20
SOAK_SHRINK_TRIES ?= 40
SOAK_TREE ?=
SOAK_DIR = $(if $(filter asan,$(SOAK_TREE)),$(BUILD_DIR)-asan,$(BUILD_DIR))
soak: deps
	@if [ "$(SOAK_TREE)" = asan ]; then \
	  cmake -S . -B $(SOAK_DIR) $(ASAN_CONFIG) >/dev/null; \
	else \
	  cmake -S . -B $(SOAK_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null; \
	fi
	@cmake --build $(SOAK_DIR) -j $(JOBS) --target road_tests
	@cd $(SOAK_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/window/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  TORMEDA_SOAK_SECONDS=$(SOAK_SECONDS) TORMEDA_SOAK_STEPS=$(SOAK_STEPS) \
	  TORMEDA_SOAK_SHRINK_TRIES=$(SOAK_SHRINK_TRIES) TORMEDA_SOAK_FINDINGS=$(CURDIR)/$(SOAK_DIR)/soak-findings.txt \
	  tests/e2e/road_tests --gtest_filter=Soak.*

# The whole program beside LOAD_LOOPS busy processes, at nice 10: first starts and measurements
# stopped by hand at 10, 200, 2500 and 5000 values/s, the rows compared with what the simulated
# sensor sent (scripts/load-check.sh; LOAD_STARTS, LOAD_MEASUREMENTS, LOAD_RATES, LOAD_NICE).
LOAD_LOOPS ?= 8
load-check: build
	@LOAD_LOOPS=$(LOAD_LOOPS) bash scripts/load-check.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-asan $(BUILD_DIR)-tsan $(BUILD_DIR)-fuzz
