# Set-up and everyday commands. `make test` installs what is missing, builds and runs every
# test; `make run` starts the app on the sample guide. SANITIZE=1 builds with ASan+UBSan.
SANITIZE ?= 0
JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DZARBUTO_SANITIZE=ON -DZARBUTO_BENCH=OFF
else
BUILD ?= build
endif
HOME_DIR ?= $(CURDIR)/home

.PHONY: all deps configure build test bench check-layers run clean format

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
	@cmake --build $(BUILD) -j $(JOBS)

# A short report: progress, failures with their output, skipped tests with their reasons
# (scripts/run-tests). The sanitizer build's leak check skips what tests/lsan.supp names
# (third-party per-thread state).
test: build
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp scripts/run-tests $(BUILD) $(JOBS)

# The benchmark programs (bench/README.md says how to run them); `make test` does not build them.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks

# Refuses every include that runs against the layers (cmake/Layers.cmake); builds nothing.
# `make test` runs the same check among the tests.
check-layers: configure
	@cmake -DSOURCE_DIR=$(CURDIR) -DPROGRAMS=$(BUILD)/include-check-programs.cmake \
	  -P cmake/CheckIncludes.cmake

# Builds only the two programs it runs.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zarbuto zarbuto-guide
	@scripts/run-app $(BUILD) $(HOME_DIR)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan
