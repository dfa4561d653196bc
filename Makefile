# Thin wrapper over CMake. `make test` is what CI runs.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
WINDOWS_BUILD ?= build-windows
DIST_BUILD ?= build-dist
DIST_WINDOWS_BUILD ?= build-dist-windows
GENERATOR_BUILD ?= build-make
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
# bash with pipefail: a test run piped into tee fails with the tests.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

.PHONY: all deps deps-windows deps-dist build run test check-format test-plain test-generator test-windows test-windows-e2e test-sanitize test-dist test-reproducible fuzz bench install windows dist clean

all: build

deps:
	scripts/install-deps

deps-windows:
	scripts/install-deps windows

deps-dist:
	scripts/install-deps windows dist

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/main/tavimor

test: check-format test-plain test-generator test-windows test-windows-e2e fuzz test-sanitize test-dist

# Every C and C++ source of ours laid out as .clang-format says; first, as
# it takes seconds. `scripts/check-format --fix` lays them out.
check-format: deps
	scripts/check-format

# As root every test runs: one that skips here (a test that needs root,
# mounts or a display says why it skips) fails the target.
test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) | tee ctest.log
	@if [ "$$(id -u)" -eq 0 ] && grep -q '(Skipped)$$' $(BUILD)/ctest.log; then \
	    echo "test-plain: tests skipped although run as root:" >&2; grep '(Skipped)$$' $(BUILD)/ctest.log >&2; exit 1; fi

# The build as a distribution's build daemon makes it: CMake's default
# generator (Unix Makefiles; every other target uses Ninja, which makes
# output folders that Make does not), installed with DESTDIR, and the
# suite run by an ordinary user without a network. Run as root, it is all
# done as nobody, in a build folder of nobody's. Without the benchmarks,
# which the generator does not touch otherwise.
test-generator: deps
	scripts/test-as-packager $(GENERATOR_BUILD) $(JOBS)

# The core, the walk and tavimor-convert.exe for 64-bit Windows, cross-built
# with MinGW-w64 into $(WINDOWS_BUILD)/bin, linked statically.
windows: deps-windows
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# Their suites, run as Windows programs under Wine.
test-windows: windows
	scripts/test-windows $(WINDOWS_BUILD) $(JOBS)

# tavimor.exe as a person uses it: Xvfb, Wine, and real drags from the drag
# source of the Linux build, at 96 and at 144 DPI, in a Wine prefix of its own.
test-windows-e2e: build windows
	tests/main/windows/e2e-wine.sh scripts/wine-run $(CURDIR)/$(WINDOWS_BUILD)/wine-e2e \
	    $(WINDOWS_BUILD)/bin/tavimor.exe $(BUILD)/tests/main/tavimor-dragsource 96
	tests/main/windows/e2e-wine.sh scripts/wine-run $(CURDIR)/$(WINDOWS_BUILD)/wine-e2e \
	    $(WINDOWS_BUILD)/bin/tavimor.exe $(BUILD)/tests/main/tavimor-dragsource 144

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIMOR_SANITIZE=ON -DTAVIMOR_BENCH=OFF \
	    -DTAVIMOR_FONT_CACHE=$(CURDIR)/$(BUILD)/font-packages
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# A bounded libFuzzer run over the conversion of in-memory input.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTAVIMOR_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus
	@echo "fuzzing for $(FUZZ_SECONDS) s (log: $(FUZZ_BUILD)/fuzz.log)"
	@$(FUZZ_BUILD)/fuzz/convert_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/ \
	    $(FUZZ_BUILD)/corpus fuzz/seeds > $(FUZZ_BUILD)/fuzz.log 2>&1 \
	  && tail -n 6 $(FUZZ_BUILD)/fuzz.log \
	  || { tail -n 60 $(FUZZ_BUILD)/fuzz.log; exit 1; }

# The packages people install, into dist/: the Debian package of a build
# made with Debian's flags alone (dpkg-buildflags: its optimisation and
# hardening; no -O3 of CMake's, and no -Werror, which a newer compiler's
# new warning would turn into a failed rebuild), and the zip of the Windows
# programs. Neither builds the tests. Both are reproducible: the time is the
# newest changelog entry's, the build's folder is mapped away, the PE
# headers carry no time, and both builds start from scratch. Beside them
# the source archive, made from this repository's HEAD (the copy that
# test-reproducible builds names the repository it was copied from).
# dist/SHA256SUMS lists all three.
SOURCE_GIT ?= $(CURDIR)
VERSION = $(shell dpkg-parsechangelog -l packaging/changelog -S Version)
dist: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
dist: export TZ = UTC0
dist: export SOURCE_DATE_EPOCH = $(shell dpkg-parsechangelog -l packaging/changelog -S Timestamp)
dist: deps-dist
	@# From scratch: what an earlier build with other flags left (Qt's
	@# generated sources among it) must not reach a package.
	rm -rf $(DIST_BUILD) $(DIST_WINDOWS_BUILD)
	cmake -S . -B $(DIST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIMOR_TESTS=OFF -DTAVIMOR_BENCH=OFF \
	    -DTAVIMOR_WERROR=OFF -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	    "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DIST_BUILD) -j $(JOBS)
	rm -f dist/tavimor_*.deb dist/tavimor-*-windows-x64.zip dist/tavimor-*.tar.gz dist/SHA256SUMS
	cd $(DIST_BUILD) && cpack
	cmake -S . -B $(DIST_WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DTAVIMOR_TESTS=OFF -DTAVIMOR_WERROR=OFF \
	    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$(CURDIR)=."
	cmake --build $(DIST_WINDOWS_BUILD) -j $(JOBS)
	cd $(DIST_WINDOWS_BUILD) && fakeroot cpack
	scripts/source-archive $(SOURCE_GIT) tavimor-$(VERSION) dist/tavimor-$(VERSION).tar.gz
	cd dist && sha256sum tavimor_*.deb tavimor-*-windows-x64.zip tavimor-$(VERSION).tar.gz > SHA256SUMS

# make dist again from a copy of the source on another file system (a
# tmpfs mounted for it: another order of folder entries, other block
# counts), at another path and another time, and the same SHA-256 for
# every package. Only the packages' own builds are made there, without the
# tests: it adds about one make dist. On a difference, what differs in the
# packages' headers and listings is shown.
REPRO_DIR ?= $(CURDIR)/build-repro
test-reproducible: dist
	scripts/dist-elsewhere $(REPRO_DIR) $(REPRO_DIR)-dist $(JOBS) $(SOURCE_GIT)
	@diff -u dist/SHA256SUMS $(REPRO_DIR)-dist/SHA256SUMS || { \
	    diff -u <(dpkg-deb -I dist/tavimor_*.deb; dpkg-deb -c dist/tavimor_*.deb) \
	            <(dpkg-deb -I $(REPRO_DIR)-dist/tavimor_*.deb; dpkg-deb -c $(REPRO_DIR)-dist/tavimor_*.deb); \
	    diff -u <(zipinfo -v dist/tavimor-*-windows-x64.zip) <(zipinfo -v $(REPRO_DIR)-dist/tavimor-*-windows-x64.zip); \
	    diff -u <(tar -tvzf dist/tavimor-*.tar.gz) <(tar -tvzf $(REPRO_DIR)-dist/tavimor-*.tar.gz); \
	    exit 1; }
	@echo "every package is the same, byte for byte:" && cat dist/SHA256SUMS

# The packages as a user meets them: lintian, the desktop entry, the
# AppStream metadata and the manual pages checked on what the .deb
# installs, its programs run from a scratch folder, the zip's programs
# under Wine. Nothing is installed on this machine.
test-dist: dist test-reproducible
	tests/dist/check-packages.sh dist $(CURDIR)/$(DIST_WINDOWS_BUILD)/wine

# The benchmarks in a Release build: drop_bench (the cost per file as folders
# grow), then convert_bench, whose summary of its three figures ends the
# run. BASELINE=<commit> builds that commit's tavimor-convert in
# $(BENCH_BUILD)/baseline and compares with it (as TAVIMOR_BENCH_BASELINE=
# PATH does with a program built elsewhere).
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@if [ -x $(BENCH_BUILD)/bench/drop_bench ]; then $(BENCH_BUILD)/bench/drop_bench; fi
	@baseline=$${TAVIMOR_BENCH_BASELINE:-}; \
	if [ -n "$(BASELINE)" ]; then baseline=$$(scripts/bench-baseline '$(BASELINE)' $(BENCH_BUILD)/baseline $(JOBS)) || exit 1; fi; \
	echo "TAVIMOR_BENCH_BASELINE=$$baseline $(BENCH_BUILD)/bench/convert_bench"; \
	TAVIMOR_BENCH_BASELINE=$$baseline $(BENCH_BUILD)/bench/convert_bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WINDOWS_BUILD) $(DIST_BUILD) $(DIST_WINDOWS_BUILD) $(GENERATOR_BUILD) $(REPRO_DIR) $(REPRO_DIR)-dist dist
