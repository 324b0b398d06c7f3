# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing
# (Debian/Ubuntu packages), configure with a CMake preset and build with Ninja.
# `make configure` and `make build` do the first steps alone, for any preset:
# `make build PRESET=asan`. The presets are listed in CONTRIBUTING.md.
.PHONY: run test configure build test-sanitize test-tsan test-nogui bench package \
        format format-check windows-deps windows

PRESET ?= dev
# Ninja already runs as many jobs as the machine has cores; CTest would run one test at a time.
JOBS ?= $(shell nproc 2>/dev/null || echo 1)

# The Windows libraries are cross-built once into a cache outside the clone
# (scripts/windows/build-deps); the windows preset's toolchain file finds them through this.
TARVELIO_WINDOWS_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/tarvelio/windows
export TARVELIO_WINDOWS_CACHE
export TARVELIO_WINDOWS_PREFIX ?= $(TARVELIO_WINDOWS_CACHE)/prefix

# Install what is missing, configure and build one preset: $(call build-preset,NAME[,deps flags])
define build-preset
	scripts/install-deps$(if $(2), $(2))
	cmake --preset $(1)
	cmake --build --preset $(1)
endef

# Most tests spend their time waiting (on the loopback server, time-outs, child processes, the
# offscreen window), so the plain build's suite runs two tests per core; the sanitizer builds,
# whose tests are CPU-bound, one per core.
TEST_JOBS ?= $(shell echo $$(( $$(nproc 2>/dev/null || echo 1) * 2 )))

# ...and run its tests: $(call test-preset,NAME[,JOBS])
define test-preset
	$(call build-preset,$(1))
	ctest --preset $(1) -j$(if $(2),$(2),$(JOBS))
endef

run:
	$(call build-preset,dev,--run)
	build/dev/src/app/tarvelio

test:
	$(call test-preset,dev,$(TEST_JOBS))

configure:
	scripts/install-deps
	cmake --preset $(PRESET)

build:
	$(call build-preset,$(PRESET))

# The suite built with clang (warnings are errors) under AddressSanitizer and
# UndefinedBehaviorSanitizer: one build checks both the second compiler and memory errors.
test-sanitize:
	$(call test-preset,asan)

# The suite under ThreadSanitizer, with the canary that TSan must report; what may be suppressed
# (only what Qt does inside itself) is in tests/sanitizers/tsan.supp.
test-tsan:
	$(call test-preset,tsan)

# The engine, the command line and their tests with the window switched off: QtCore only, no
# QtGui or QtWidgets.
test-nogui:
	$(call test-preset,nogui)

bench:
	$(call build-preset,dev)
	for b in history_bench analysis_bench groups_bench backtest_bench prize_bench trend_bench; do build/dev/bench/$$b || exit 1; done

# The Debian package of a release build: build/package/tarvelio_VERSION_ARCH.deb.
package:
	$(call build-preset,package)
	cd build/package && cpack

# Qt and the other libraries of the Windows programs, cross-built from Debian's sources.
windows-deps:
	scripts/windows/build-deps

# The Windows programs cross-built with the windows preset, and their packages in build/windows:
# Tarvelio-VERSION-windows-x64.zip (the portable folder) and Tarvelio-VERSION-setup.exe.
windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows --target tarvelio tarvelio-cli
	packaging/windows/make-packages build/windows

SOURCES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run --Werror $(SOURCES)

# The tests cross-built for Windows and run under Wine: CTest puts scripts/windows/wine-run in
# front of each, with a Wine prefix of the build folder's own (build/windows/wine, made on the
# first run) and Qt's offscreen platform. The dev preset's tarvelio-cli is built too (after
# `make test`, in seconds): CliSameOnEverySystem compares the Windows one with it.
.PHONY: test-windows
test-windows: windows-deps
	scripts/install-deps
	cmake --preset dev
	cmake --build --preset dev --target tarvelio-cli
	cmake --preset windows -DTARVELIO_LINUX_CLI=$(CURDIR)/build/dev/src/cli/tarvelio-cli
	cmake --build --preset windows
	ctest --preset windows -j$(TEST_JOBS)
