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

.PHONY: all deps configure build test run clean format

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-app $(BUILD) $(HOME_DIR)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan
