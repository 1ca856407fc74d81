# Front door for the common tasks; CMake does the building.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-release
JOBS ?= $(shell nproc)
# WERROR=ON makes every compiler warning an error (.ci/run sets it).
WERROR ?= OFF
# The builds that cmake runs under make say nothing of entering and leaving their folders.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-run build programs run run-headless demo screenshots package install test \
	test-asan bench bench-peers bench-startup format format-check tidy clean
.PHONY: fuzz test-faults
.PHONY: web web-serve web-test

all: build

# Installs what a fresh Debian machine lacks, or says which apt-get line to run; deps-run only
# what building and running the programs needs (no test libraries).
deps:
	@tools/install-deps

deps-run:
	@tools/install-deps --run

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRIN_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# The sample drive, as the build assembles it in $(BUILD)/sample-drive (examples/drive with its
# drawn pictures), is copied afresh for every run, so examples/ is never written to.
DRIVE = $(BUILD)/drive
COPY_DRIVE = rm -rf $(DRIVE) && cp -R $(BUILD)/sample-drive $(DRIVE)
# Only the programs and the sample drive, with the build's output kept in a log unless it fails.
PROGRAMS_LOG = $(BUILD)/programs-build.log
programs:
	@echo "Building the programs and the sample drive in $(BUILD)/ (output in $(PROGRAMS_LOG))"
	@mkdir -p $(BUILD)
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRIN_WERROR=$(WERROR) && \
		cmake --build $(BUILD) -j $(JOBS) --target dovrin-headless dovrin_sample_drive && \
		if grep -q '^dovrin:' $(BUILD)/Makefile 2>/dev/null; then \
			cmake --build $(BUILD) -j $(JOBS) --target dovrin; fi; } >$(PROGRAMS_LOG) 2>&1 || \
		{ tail -n 30 $(PROGRAMS_LOG); echo "The build failed; the whole output is in $(PROGRAMS_LOG)"; exit 1; }

# The headless host for a minute on the fresh copy of the sample drive, as run and run-headless
# start it once the programs are built.
RUN_HEADLESS = $(BUILD)/dovrin-headless --drive $(DRIVE) --max-time 60 \
	--state $(BUILD)/run-state.json --png $(BUILD)/run-screen.png --pointer; \
	echo "exit status $$?; screen in $(BUILD)/run-screen.png, state in $(BUILD)/run-state.json"

run: deps-run programs
	@$(COPY_DRIVE)
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the headless host instead."; \
		$(RUN_HEADLESS); \
	elif [ -x $(BUILD)/dovrin ]; then \
		$(BUILD)/dovrin --drive $(DRIVE); \
	else \
		echo "The window host is not built (SDL2 missing): running the headless host instead."; \
		$(RUN_HEADLESS); \
	fi

run-headless: programs
	@$(COPY_DRIVE)
	@$(RUN_HEADLESS)

# The tour of the sample drive in the headless host: screenshots with the pointer, the states,
# an animation and the sound of the session, and a picture of the sample's DOS program as it
# runs in DOSBox, all in $(BUILD)/demo/.
DEMO = $(BUILD)/demo
demo: build
	@rm -rf $(DEMO) && mkdir -p $(DEMO) && cp -R $(BUILD)/sample-drive $(DEMO)/drive
	cd $(DEMO) && $(abspath $(BUILD))/dovrin-headless --drive drive \
		--events $(CURDIR)/examples/demo/tour.timeline --pointer --gif tour.gif \
		--gif-interval 0.2 --wav tour.wav --tones tones.txt --state final.json
	@if command -v dosbox >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1 && \
		command -v xdotool >/dev/null 2>&1; then \
		tools/program-picture $(DEMO)/drive WELCOME.COM $(DEMO)/12-welcome-program.png; \
	else \
		echo "The picture of WELCOME.COM needs dosbox, xvfb-run and xdotool (tools/install-deps)"; \
	fi
	@echo "The tour is in $(DEMO)/: *.png, tour.gif, tour.wav"

# Puts two of the demo's pictures into docs/ for the README (they are committed).
screenshots: demo
	cp $(DEMO)/01-welcome.png docs/screenshot-desktop.png
	cp $(DEMO)/02-ask.png docs/screenshot-windows.png

# A Debian package of the programs, the sample drive and the man pages, in $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs under PREFIX (by default /usr/local): the programs, share/dovrin/drive, the man
# pages and the documents.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A line as each tenth of the tests is done, and every failing test in full (tools/run-tests).
test: deps build
	tools/run-tests $(BUILD) -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDOVRIN_SANITIZE=ON -DDOVRIN_BENCH=OFF \
		-DDOVRIN_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		tools/run-tests $(ASAN_BUILD) -j $(JOBS)
	tools/fault-tests $(ASAN_BUILD)/dovrin-headless

# Benchmarks are measured in a Release build of their own.
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOVRIN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target dovrin_bench
	$(BENCH_BUILD)/dovrin_bench

# The algorithms of bench/peers/ in the headless host beside Lua 5.4, LuaJIT's interpreter
# (luajit -joff), yabasic and Matrix Brandy, interleaved, PEER_ROUNDS rounds (default 5):
# Dovrin's rate against each peer's, with the spread of the rounds' ratios. PEER_KINDS picks
# some of the kinds (count,arith,circle,print,gotos,strings,branch,states).
# PEER_COMPARE=OTHER/dovrin-headless adds another build as the peer "before".
PEER_ROUNDS ?= 5
PEER_COMPARE ?=
PEER_KINDS ?=
bench-peers:
	@tools/install-deps --bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOVRIN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target dovrin-headless dovrin_sample_drive
	tools/bench-peers --headless $(BENCH_BUILD)/dovrin-headless \
		--gfx $(BENCH_BUILD)/sample-drive/gfx --rounds $(PEER_ROUNDS) \
		$(if $(PEER_KINDS),--kinds $(PEER_KINDS)) $(if $(PEER_COMPARE),--compare $(PEER_COMPARE))

# The wall-clock start of the headless host on the sample drive up to a boot script that says
# "system": the median of STARTUP_ROUNDS interleaved runs (default 15), Lua 5.4 and yabasic
# beside it for scale. STARTUP_COMPARE=OTHER/dovrin-headless adds another build as "before".
STARTUP_ROUNDS ?= 15
STARTUP_COMPARE ?=
bench-startup:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOVRIN_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target dovrin-headless dovrin_sample_drive
	bench/startup_wall.py --headless $(BENCH_BUILD)/dovrin-headless \
		--drive $(BENCH_BUILD)/sample-drive --rounds $(STARTUP_ROUNDS) --peers \
		$(if $(STARTUP_COMPARE),--compare $(STARTUP_COMPARE))

# libFuzzer with clang and the sanitizers, FUZZ_SECONDS per target. Each target's corpus grows
# in $(FUZZ_BUILD)/corpus from its seeds, the script fixtures and the test images;
# findings land in $(FUZZ_BUILD)/findings/<target>/, to be fixed and copied into
# tests/fuzz/regressions/<target>/, which make test replays.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= $(shell command -v clang++-14 || command -v clang++)
FUZZ_IMAGES ?= tests/data/images
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
		-DDOVRIN_FUZZ=ON -DDOVRIN_TESTS=OFF -DDOVRIN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_IMAGES=$(FUZZ_IMAGES) tools/run-fuzz

# Faults applied to dovrin-headless mid-run (tmp read-only or full, back files removed or
# swapped, the drive removed, odd desks); see tools/fault-tests.
test-faults: build
	tools/fault-tests $(BUILD)/dovrin-headless

# The shell in a web page: this project with Emscripten's toolchain, in a build folder of its
# own, writes the page (index.html, the JavaScript, the .wasm and the packed drive) into
# build/web/. WEB_DRIVE=folder packs that drive instead of the sample drive.
WEB_DRIVE ?=
WEB_CMAKE ?= build/emscripten
WEB_OUT ?= build/web
WEB_PORT ?= 8000
# Debian's Emscripten runs its JavaScript tools with node and finds their modules here.
WEB_NODE_PATH ?= /usr/share/nodejs

web:
	@command -v emcmake >/dev/null 2>&1 || { echo "make web needs Emscripten: run tools/install-deps --web"; exit 1; }
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_CMAKE) \
		-DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node) \
		-DDOVRIN_WEB_DRIVE=$(if $(WEB_DRIVE),$(abspath $(WEB_DRIVE))) \
		-DDOVRIN_WEB_OUTPUT=$(abspath $(WEB_OUT))
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_CMAKE) -j $(JOBS)
	@cd $(WEB_OUT) && for file in index.html index.js index.wasm index.data page/*.js page_tables.js \
		language.txt; do \
		[ -f $$file ] && printf '%-20s %6s KB  %6s KB gzipped\n' $$file \
			$$(( ($$(wc -c <$$file) + 1023) / 1024 )) $$(( ($$(gzip -9c $$file | wc -c) + 1023) / 1024 )); \
	done; true

web-serve: web
	@echo "Open http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB_OUT) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The page in the machine's own headless Chromium, beside the headless host on the same drive.
# WEB_TEST_ONLY=words runs only the tests whose names match them (a regular expression).
WEB_TEST_ONLY ?=
web-test: web build
	@command -v chromium >/dev/null 2>&1 || { echo "make web-test needs Chromium: run tools/install-deps --web"; exit 1; }
	cd tests/web && npm ci --no-audit --no-fund
	node $(if $(WEB_TEST_ONLY),--test-name-pattern='$(WEB_TEST_ONLY)') tests/web/page_test.mjs --page $(WEB_OUT) --drive $(BUILD)/sample-drive \
		--headless $(BUILD)/dovrin-headless

# Every tracked C++ file in the layout of .clang-format: format rewrites them in place,
# format-check fails and names the lines where one differs.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
format:
	$(FORMAT_FILES) | xargs -0 $(CLANG_FORMAT) -i

format-check:
	@command -v $(CLANG_FORMAT) >/dev/null 2>&1 || { echo "make format-check needs $(CLANG_FORMAT): run tools/install-deps"; exit 1; }
	@$(FORMAT_FILES) | xargs -0 $(CLANG_FORMAT) --dry-run --Werror || \
		{ echo "These files differ from .clang-format; make format formats them."; exit 1; }

# clang-tidy 14 with the checks of .clang-tidy, in parallel over src/ and apps/, on the compile
# commands of a clang 14 configuration of its own (configured only, not built); any finding
# fails. The whole output is kept in $(TIDY_BUILD)/tidy.log.
TIDY_BUILD ?= build-tidy
TIDY_CXX ?= clang++-14
RUN_CLANG_TIDY ?= run-clang-tidy-14
tidy:
	@command -v $(RUN_CLANG_TIDY) >/dev/null 2>&1 && command -v $(TIDY_CXX) >/dev/null 2>&1 || \
		{ echo "make tidy needs $(RUN_CLANG_TIDY) and $(TIDY_CXX): run tools/install-deps"; exit 1; }
	cmake -S . -B $(TIDY_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(TIDY_CXX) \
		-DDOVRIN_TESTS=OFF -DDOVRIN_BENCH=OFF >/dev/null
	@echo "clang-tidy on src/ and apps/ with $(JOBS) jobs (the whole output in $(TIDY_BUILD)/tidy.log)"
	@$(RUN_CLANG_TIDY) -quiet -p $(TIDY_BUILD) -j $(JOBS) '$(CURDIR)/(src|apps)/' \
		>$(TIDY_BUILD)/tidy.log 2>&1; status=$$?; \
	sed 's/\x1b\[[0-9;]*m//g' $(TIDY_BUILD)/tidy.log | \
		grep -v -e ' warnings\? generated\.$$' -e '^clang-tidy-14 ' -e '^Enabled checks:'; \
	if [ $$status -eq 0 ]; then echo "clang-tidy found nothing"; fi; exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(TIDY_BUILD)
