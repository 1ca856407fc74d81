# Front door for the common tasks; CMake does the building.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-release
JOBS ?= $(shell nproc)

.PHONY: all deps build run run-headless test test-asan bench format clean web web-serve web-test

all: build

# Installs what a fresh Debian machine lacks, or says which apt-get line to run.
deps:
	@tools/install-deps

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The sample drive is copied afresh under the build folder, so examples/ is never written to.
DRIVE = $(BUILD)/drive
run: deps build
	@rm -rf $(DRIVE) && mkdir -p $(DRIVE) && cp -R examples/. $(DRIVE)/ && mkdir -p $(DRIVE)/tmp
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the headless host instead."; \
		$(MAKE) --no-print-directory run-headless; \
	elif [ -x $(BUILD)/dovrin ]; then \
		$(BUILD)/dovrin --drive $(DRIVE); \
	else \
		echo "The window host is not built (SDL2 missing): running the headless host instead."; \
		$(MAKE) --no-print-directory run-headless; \
	fi

run-headless: build
	@rm -rf $(DRIVE) && mkdir -p $(DRIVE) && cp -R examples/. $(DRIVE)/ && mkdir -p $(DRIVE)/tmp
	@$(BUILD)/dovrin-headless --drive $(DRIVE) --max-time 60 --state $(BUILD)/run-state.json \
		--png $(BUILD)/run-screen.png; \
	echo "exit status $$?; screen in $(BUILD)/run-screen.png, state in $(BUILD)/run-state.json"

test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDOVRIN_SANITIZE=ON -DDOVRIN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Benchmarks are measured in a Release build of their own.
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOVRIN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target dovrin_bench
	$(BENCH_BUILD)/dovrin_bench

# The shell in a web page: Emscripten builds it in a CMake folder of its own and writes the
# page (index.html, the JavaScript, the .wasm and the packed drive) into build/web/.
WEB_DRIVE ?= examples
WEB_CMAKE ?= build/web-cmake
WEB_OUT ?= build/web
WEB_PORT ?= 8000
# Debian's Emscripten runs its JavaScript tools with node and finds their modules here.
WEB_NODE_PATH ?= /usr/share/nodejs

web:
	@command -v emcmake >/dev/null 2>&1 || { echo "make web needs Emscripten: run tools/install-deps --web"; exit 1; }
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S src/host/web -B $(WEB_CMAKE) \
		-DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) \
		-DDOVRIN_WEB_DRIVE=$(abspath $(WEB_DRIVE)) -DDOVRIN_WEB_OUTPUT=$(abspath $(WEB_OUT))
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_CMAKE) -j $(JOBS)

web-serve: web
	@echo "Open http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB_OUT) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The page in the machine's own headless Chromium, beside the headless host on the same drive.
web-test: web build
	@command -v chromium >/dev/null 2>&1 || { echo "make web-test needs Chromium: run tools/install-deps --web"; exit 1; }
	cd tests/web && npm ci --no-audit --no-fund
	node tests/web/page_test.mjs --page $(WEB_OUT) --drive $(WEB_DRIVE) \
		--headless $(BUILD)/dovrin-headless

format:
	find src apps tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
