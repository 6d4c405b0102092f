# The two set-up commands: `make demo` and `make test`.
BUILD ?= build
SAN_BUILD ?= build-san
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitized demo clean format

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

# The unit and scenario tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DORVEX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD)
	cd $(SAN_BUILD) && ctest --output-on-failure -j2 -L unit

demo: build
	bash tools/demo.sh $(BUILD)

# The program's figures against their goals in one table (not a test; takes a few minutes).
.PHONY: bench
bench: build
	bash bench/bench.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
