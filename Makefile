# Set-up and everyday commands. `make test` installs what is missing, builds and runs every
# test; `make run` starts the app on the sample guide (ARGS="--carrier 368 --sms" hands the app
# device flags, SAMPLE=0 starts it without a guide); `make programs` builds only the app and the
# guide tool. SANITIZE=1 builds with
# ASan+UBSan; SANITIZE=thread builds and runs the threaded parts (database, app, updates) under
# TSan.
SANITIZE ?= 0
JOBS ?= $(shell nproc)
# Tests run at once: many of them spend their time waiting on a program they started or a
# server, so CI runs twice as many as it has processors.
TEST_JOBS ?= $(JOBS)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
# The layers' link check (CMakeLists.txt) is the plain build's: it says the same of every build.
CMAKE_FLAGS += -DZARBUTO_SANITIZE=ON -DZARBUTO_BENCH=OFF -DZARBUTO_LAYER_CHECK=OFF
else ifeq ($(SANITIZE),thread)
BUILD ?= build-tsan
CMAKE_FLAGS += -DZARBUTO_TSAN=ON -DZARBUTO_BENCH=OFF
BUILD_TARGETS = --target database_tests app_tests updates_tests updates_download_child
TEST_ARGS = -R '^(database|app|updates)\.'
else
BUILD ?= build
endif
HOME_DIR ?= $(CURDIR)/home
# DEBUG_INFO=0: the plain build without debug information (CI's, which never runs a debugger on
# it); the sanitizer builds keep their line tables either way.
DEBUG_INFO ?= 1
ifeq ($(DEBUG_INFO),0)
CMAKE_FLAGS += -DZARBUTO_DEBUG_INFO=OFF
else
CMAKE_FLAGS += -DZARBUTO_DEBUG_INFO=ON
endif

.PHONY: all deps configure build programs test bench check-layers run clean format fuzz \
  seeds-walks seeds-sites seeds-guides seeds-quits seeds-containers seeds-histories

all: build

deps:
	@scripts/install-deps

# Quiet when it works; on a failure the whole configure output (what was looked for and not
# found) reaches the terminal.
configure: deps
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > $(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log >&2; echo "make: configuring $(BUILD) failed" >&2; exit 1; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(BUILD_TARGETS)

# A short report: progress, failures with their output, skipped tests with their reasons
# (scripts/run-tests). The sanitizer build's leak check skips what tests/lsan.supp names
# (third-party per-thread state); ThreadSanitizer skips what tests/tsan.supp names (inside
# libraries, with the reasons). AddressSanitizer keeps the last 16 MB freed (not 256) to catch a
# use after free, and ten frames of where memory was taken: every guide a test opens derives its
# key in hundreds of thousands of small allocations, which otherwise cost a sixth of the run.
ASAN_TEST_OPTIONS ?= quarantine_size_mb=16:malloc_context_size=10
test: build
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" \
	  scripts/run-tests $(BUILD) $(TEST_JOBS) $(TEST_ARGS)

# The benchmark programs (bench/README.md says how to run them); `make test` does not build them.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks

# The oracle's random walks (tests/walks/Walk.h) for SEEDS seeds from FIRST, each as a script
# and typed, WALK_JOBS at a time; tests/README.md says what they check and what runs found.
SEEDS ?= 20
FIRST ?= 1
WALK_JOBS ?= 2
seeds-walks: configure
	@cmake --build $(BUILD) -j $(JOBS) --target walk_seeds zarbuto
	@$(BUILD)/bin/walk_seeds --seeds $(SEEDS) --first $(FIRST) --jobs $(WALK_JOBS)

# Refuses every include that runs against the layers (cmake/Layers.cmake); builds nothing.
# `make test` runs the same check among the tests.
check-layers: configure
	@cmake -DSOURCE_DIR=$(CURDIR) -DPROGRAMS=$(BUILD)/include-check-programs.cmake \
	  -P cmake/CheckIncludes.cmake

# Runs each fuzz target of tests/fuzz for FUZZ_TIME seconds, FUZZ_JOBS at a time (build-fuzz/).
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 2
fuzz:
	@scripts/install-deps fuzz
	@scripts/fuzz $(FUZZ_TIME) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Runs SEEDS seeds of the hostile-site generator from FIRST, JOBS test processes at a time
# (scripts/seeds-sites; tests/README.md says what a run found); SEEDS=failed runs the table of
# seeds that failed, SEEDS=known the cases measured by hand. SANITIZE=1 runs them in the
# sanitizer build.
SEEDS ?= 100
FIRST ?= 1
seeds-sites: configure
	@cmake --build $(BUILD) -j $(JOBS) --target updates_tests zarbuto
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ZARBUTO_BUNDLE=$(CURDIR)/resources scripts/seeds-sites $(BUILD) $(SEEDS) $(FIRST) $(JOBS)

# Runs SEEDS seeds of the generator of guides of real shape (tests/e2e/RealGuides_test.cpp) from
# FIRST at PLACES places, JOBS test processes at a time (scripts/seeds-guides; tests/README.md
# says what runs found); SEEDS=failed runs the table of guides that failed, SEEDS=known the
# sample-shaped guides measured by hand. SANITIZE=1 runs them in the sanitizer build.
PLACES ?= 3000
seeds-guides: configure
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests zarbuto zarbuto-guide
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ZARBUTO_BUNDLE=$(CURDIR)/resources scripts/seeds-guides $(BUILD) $(SEEDS) $(FIRST) $(JOBS) \
	  $(PLACES)

# The generator of the app's end (tests/e2e/QuitMoments_test.cpp): SEEDS seeds from FIRST, in
# SEED_JOBS processes at once, in the plain build or (SANITIZE=1) the sanitizer build; the seeds
# that fail are listed at the end (tests/README.md).
SEED_JOBS ?= 2
seeds-quits: configure
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests zarbuto
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ZARBUTO_BUNDLE=$(CURDIR)/resources scripts/seeds-quits $(BUILD) $(SEEDS) $(FIRST) $(SEED_JOBS)

# The generator of container states (tests/e2e/ContainerStates_test.cpp): SEEDS seeds from
# FIRST, in SEED_JOBS processes at once, in the plain build or (SANITIZE=1) the sanitizer build;
# the seeds with faults are listed at the end, grouped by their marks (tests/README.md).
seeds-containers: configure
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests zarbuto
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ZARBUTO_BUNDLE=$(CURDIR)/resources scripts/seeds-containers $(BUILD) $(SEEDS) $(FIRST) \
	  $(SEED_JOBS)

# The generator of site histories (tests/support/SiteHistory.h): SEEDS seeds from FIRST, in
# SEED_JOBS processes at once, the phones the app in each process; the seeds that fail are listed
# at the end with their faults (tests/README.md).
seeds-histories: configure
	@cmake --build $(BUILD) -j $(JOBS) --target updates_tests zarbuto-guide publish_kill_child
	@ASAN_OPTIONS=$(ASAN_TEST_OPTIONS) LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ZARBUTO_BUNDLE=$(CURDIR)/resources scripts/seeds-histories $(BUILD) $(SEEDS) $(FIRST) \
	  $(SEED_JOBS)

# The two programs a person runs, the app and the guide tool, without the tests.
programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zarbuto zarbuto-guide

# Builds the two programs, then starts the app; ARGS are its device flags (zarbuto --help).
# A container without a guide gets the sample guide copied in; SAMPLE=0 leaves it without one, so
# the app starts on its walkthrough.
SAMPLE ?= 1
run: programs
	@RUN_APP_SAMPLE=$(SAMPLE) scripts/run-app $(BUILD) $(HOME_DIR) $(ARGS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-tsan build-fuzz
