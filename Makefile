# The two set-up commands: `make demo` and `make test`.
BUILD ?= build
SAN_BUILD ?= build-san
CMAKE_FLAGS ?=
# The developers' and CI's builds stop at a warning; the package's does not.
WERROR = -DORVEX_WERROR=ON
# Debian's own build flags, as a package build gets them.
DEB_CXXFLAGS = $$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)
DEB_LDFLAGS = $$(dpkg-buildflags --get LDFLAGS)
# Tests run side by side on every core the machine has.
TEST_JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test test-sanitized demo clean format

all: build

# What a fresh machine lacks: installed when run as root, else the sudo line to run is printed.
deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(WERROR) $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja | deps
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(TEST_JOBS)

# The unit and scenario tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DORVEX_SANITIZE=ON $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(SAN_BUILD)
	cd $(SAN_BUILD) && ctest --output-on-failure -j$(TEST_JOBS) -L unit

demo: build
	bash tools/demo.sh $(BUILD)

# The program's figures against their goals in one table (not a test; takes a few minutes).
.PHONY: bench
bench: build
	bash bench/bench.sh $(BUILD)

# A Release build with Debian's build flags and warnings as errors, built only (the tests run on
# the default build): what an optimising packager's compiler warns of is seen before a package is.
FLAGS_BUILD ?= build-flags
.PHONY: flags-build
flags-build:
	cmake -S . -B $(FLAGS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	  -DCMAKE_CXX_FLAGS="$(DEB_CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(DEB_LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(FLAGS_BUILD)

# Long runs (an hour each by default, SOAK_SECONDS to change): the radio shared with eight network
# clients while an operator works the panel, then the directory scan.
.PHONY: soak
soak: build
	bash bench/shared_soak.sh $(BUILD) .
	bash bench/soak.sh $(BUILD) .

# The Debian package orvex_VERSION_ARCH.deb, from a build that installs in /usr, compiled with
# Debian's build flags as a package build is (warnings do not stop it), stripped by the packaging.
PKG_BUILD ?= build-package
.PHONY: package
package:
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DORVEX_WERROR=OFF \
	  -DCMAKE_CXX_FLAGS="$(DEB_CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(DEB_LDFLAGS)" \
	  -DCMAKE_INSTALL_PREFIX=/usr -DORVEX_PACKAGE=ON $(CMAKE_FLAGS)
	cmake --build $(PKG_BUILD) --target orvex orvex-radio orvex-directory orvex-linkcheck shipped_data package_docs
	cd $(PKG_BUILD) && cpack -G DEB
	cp $(PKG_BUILD)/orvex_*.deb .

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

# Fuzzing (clang, libFuzzer): `make fuzz-replay` runs every target once over its seeds,
# `make fuzz` fuzzes each target for FUZZ_SECONDS, keeping what it finds in $(FUZZ_BUILD)/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(patsubst tests/fuzz/%_fuzz.cpp,%,$(wildcard tests/fuzz/*_fuzz.cpp))

.PHONY: fuzz-build fuzz-replay fuzz
fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORVEX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target fuzz_targets

fuzz-replay: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j$(TEST_JOBS) -L fuzz

fuzz: fuzz-build
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  extra=; [ $$t = screen_image ] && extra="-max_len=4200 $(FUZZ_BUILD)/data"; \
	  $(FUZZ_BUILD)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t $$extra; \
	done
