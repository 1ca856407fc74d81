# Front door for the common tasks; CMake does the building.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all build run run-headless test test-asan bench format clean
.PHONY: fuzz test-faults

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p examples/tmp
	@if [ -x $(BUILD)/dovrin ]; then \
		$(BUILD)/dovrin --drive examples; \
	else \
		echo "The window host is not built yet; running the headless host on the sample drive:"; \
		$(BUILD)/dovrin-headless --drive examples --max-time 60 --state $(BUILD)/run-state.json \
			--png $(BUILD)/run-screen.png; \
		echo "exit status $$?; screen in $(BUILD)/run-screen.png, state in $(BUILD)/run-state.json"; \
	fi

run-headless: build
	@mkdir -p examples/tmp
	$(BUILD)/dovrin-headless --drive examples --max-time 60 --state $(BUILD)/run-state.json \
		--png $(BUILD)/run-screen.png

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDOVRIN_SANITIZE=ON -DDOVRIN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	tools/fault-tests $(ASAN_BUILD)/dovrin-headless

# Benchmarks are measured in a Release build of their own.
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOVRIN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target dovrin_bench
	$(BENCH_BUILD)/dovrin_bench

# libFuzzer with clang and the sanitizers, FUZZ_SECONDS per target. Each target's corpus grows
# in $(FUZZ_BUILD)/corpus from its seeds, the script fixtures and the shared test images;
# findings land in $(FUZZ_BUILD)/findings/<target>/, to be fixed and copied into
# tests/fuzz/regressions/<target>/, which make test replays.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= $(shell command -v clang++-14 || command -v clang++)
FUZZ_IMAGES ?= $(firstword $(wildcard ../shared/testdata/images ../../shared/testdata/images))
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
		-DDOVRIN_FUZZ=ON -DDOVRIN_TESTS=OFF -DDOVRIN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_IMAGES=$(FUZZ_IMAGES) tools/run-fuzz

# Faults applied to dovrin-headless mid-run (tmp read-only or full, back files removed or
# swapped, the drive removed, odd desks); see tools/fault-tests.
test-faults: build
	tools/fault-tests $(BUILD)/dovrin-headless

format:
	find src apps tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
