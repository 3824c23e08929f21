# Wraps CMake: `make` builds the four engines, `make run` starts the best one
# this processor can run, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
BUILD := build
SANBUILD := build-sanitize

.PHONY: all run test test-release test-sanitize clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	@exec $(BUILD)/$$(tools/best_engine.sh)

test: test-release test-sanitize

test-release: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARYN_SANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANBUILD)
