BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Repeated builds (another clone, another build folder) reuse compiled objects when ccache is there.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build host-programs test clean run

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The real Codex and Claude Code programs, pinned, inside the build folder: the tests run them as the judges of
# the files the program writes.
host-programs: deps
	./scripts/install-host-programs $(BUILD_DIR)/host-programs

test: build host-programs
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lumarc
	$(BUILD_DIR)/lumarc

clean:
	rm -rf $(BUILD_DIR)
