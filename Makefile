# The two commands: `make test` and `make run`. Everything else is a helper.
BUILD    ?= build
SANITIZE ?= OFF
WERROR   ?= OFF
JOBS     ?= $(shell nproc)
# The system's compiler (gcc) unless COMPILER=clang; clang with SANITIZE=ON
# also builds the fuzz targets and runs them over their corpora.
COMPILER ?=

ifeq ($(COMPILER),clang)
  COMPILERS := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
endif

.PHONY: test run deps configure build bench clean

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	$(BUILD)/app/zendrel

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(COMPILERS) -DZD_SANITIZE=$(SANITIZE) -DZD_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every benchmark runs; one that fails fails the target, named.
bench: build
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) build-asan
