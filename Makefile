BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test clean run

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lumarc
	$(BUILD_DIR)/lumarc

clean:
	rm -rf $(BUILD_DIR)
