# Wraps CMake: `make` builds the five engines, `make run` starts the best one
# this processor can run, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD := build
SANBUILD := build-sanitize
TUNEBUILD := build-tune
WINBUILD := build-windows
ARMBUILD := build-arm64
WASMBUILD := build-wasm
WINCXX := x86_64-w64-mingw32-g++-posix
ARMCXX := aarch64-linux-gnu-g++
CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=Release
CROSS_WINDOWS := $(shell command -v $(WINCXX) >/dev/null && command -v wine >/dev/null && echo yes)
CROSS_ARM64 := $(shell command -v $(ARMCXX) >/dev/null && command -v qemu-aarch64 >/dev/null && echo yes)
WASM_TOOLS := $(shell command -v emcc >/dev/null && command -v node >/dev/null && command -v npm >/dev/null && \
                command -v chromium >/dev/null && echo yes)
# Debian's emscripten finds its JavaScript modules there.
EMSDK_ENV := NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}

.PHONY: all run tools tune test test-release test-sanitize test-tune test-windows test-arm64 test-wasm windows arm64 wasm package web install clean

all:
	$(CONFIGURE) -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target engines
ifdef EXE
	cp $(BUILD)/$$(tools/best_engine.sh) $(EXE)
endif

run: all
	@exec $(BUILD)/$$(tools/best_engine.sh)

tools: all
	cmake --build $(BUILD) -j $(JOBS) --target tools

test: test-release test-sanitize test-tune $(if $(CROSS_WINDOWS),test-windows) $(if $(CROSS_ARM64),test-arm64) \
      $(if $(WASM_TOOLS),test-wasm)

# Runs the tests of a build folder, then names each skipped test and its reason.
CTEST = cd $(1) && status=0 && { ctest --output-on-failure -j $(JOBS) --output-junit ctest-results.xml || status=1; } && \
	{ python3 $(CURDIR)/tests/support/skipped_tests.py ctest-results.xml || status=1; } && exit $$status

test-release: all
	cmake --build $(BUILD) -j $(JOBS) --target all tools
	$(call CTEST,$(BUILD))

test-sanitize:
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARYN_SANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	$(call CTEST,$(SANBUILD))

# The best engine with every search parameter a UCI spin option, for SPSA (tools/match/README.md).
tune:
	$(CONFIGURE) -B $(TUNEBUILD) -DTESSARYN_TUNE=ON >/dev/null
	cmake --build $(TUNEBUILD) -j $(JOBS) --target $$(tools/best_engine.sh)

# The parameters reach the search in the tuning build, and only there; at
# their defaults it searches as the normal build (the same bench signatures).
test-tune: tune all
	python3 tests/uci/tuning_build.py --tune $(TUNEBUILD)/$$(tools/best_engine.sh) --normal $(BUILD)/$$(tools/best_engine.sh)
	python3 tests/uci/bench_signature.py $(TUNEBUILD)/$$(tools/best_engine.sh) tests/data/bench_signature
	python3 tests/uci/bench_signature.py $(TUNEBUILD)/$$(tools/best_engine.sh) tests/data/bench_signature_classical classical

windows:
	$(CONFIGURE) -B $(WINBUILD) -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
	    -DCMAKE_CXX_COMPILER=$(WINCXX) >/dev/null
	cmake --build $(WINBUILD) -j $(JOBS) --target engines

arm64:
	$(CONFIGURE) -B $(ARMBUILD) -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
	    -DCMAKE_CXX_COMPILER=$(ARMCXX) >/dev/null
	cmake --build $(ARMBUILD) -j $(JOBS) --target engines

# The engine as WebAssembly (SIMD, threads) and its JavaScript package in build-wasm/.
wasm:
	$(EMSDK_ENV) emcmake cmake -S . -B $(WASMBUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(EMSDK_ENV) cmake --build $(WASMBUILD) -j $(JOBS) --target tessaryn

# The JavaScript package as a tarball in build-wasm/, to install with npm.
package: wasm
	cd $(WASMBUILD) && npm pack --pack-destination .

# The page in build-wasm/web/, a static folder to serve.
web: wasm
	cd web && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; }
	node web/build.mjs $(WASMBUILD)

# Under node beside the native build, then the page in headless Chromium.
test-wasm: web all
	python3 tests/uci/bench_signature.py $(WASMBUILD)/tessaryn-node tests/data/bench_signature
	python3 tests/uci/wasm_uci.py --engine $(WASMBUILD)/tessaryn-node --native $(BUILD)/tessaryn
	python3 tests/uci/wasm_package.py $(WASMBUILD)
	node tests/uci/web_page.mjs $(WASMBUILD)/web

# The cross builds run under an emulator against the native build's answers
# (with its random-network tool for a bucketed network).
# Under wine also a soak of the game dialogue in several processes at once,
# and games against the native build.
WINE := WINEPREFIX=$(abspath $(WINBUILD))/wine WINEDEBUG=-all
test-windows: windows all
	cmake --build $(BUILD) -j $(JOBS) --target random-network
	$(WINE) python3 tests/uci/cross_platform.py --native $(BUILD) --runner wine --engine-dir $(WINBUILD) --suffix .exe
	$(WINE) python3 tests/uci/uci_soak.py --runner wine --engine $(WINBUILD)/$$(tools/best_engine.sh).exe \
	    --searches 2000 --processes 8
	$(WINE) python3 tests/uci/fastchess_games.py --runner wine --engine $(WINBUILD)/$$(tools/best_engine.sh).exe \
	    --opponent $(BUILD)/$$(tools/best_engine.sh) --games 4

test-arm64: arm64 all
	cmake --build $(BUILD) -j $(JOBS) --target random-network
	python3 tests/uci/cross_platform.py --native $(BUILD) --runner "qemu-aarch64 -L /usr/aarch64-linux-gnu" \
	    --engine-dir $(ARMBUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --component engines

clean:
	rm -rf $(BUILD) $(SANBUILD) $(TUNEBUILD) $(WINBUILD) $(ARMBUILD) $(WASMBUILD)
