# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing
# (Debian/Ubuntu packages), configure with a CMake preset and build with Ninja.
.PHONY: run test test-sanitize test-tsan bench format format-check configure build

BUILD := build/dev

run:
	scripts/install-deps --run
	cmake --preset dev
	cmake --build --preset dev
	$(BUILD)/src/app/tarvelio

test:
	scripts/install-deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

# The suite once more under AddressSanitizer and UndefinedBehaviorSanitizer (CI runs it too).
test-sanitize:
	scripts/install-deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The suite under ThreadSanitizer (CI runs it too); reports from inside uninstrumented libraries
# are suppressed in tests/sanitizers/tsan.supp, each entry with its reason.
test-tsan:
	scripts/install-deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

bench:
	scripts/install-deps
	cmake --preset dev
	cmake --build --preset dev
	for b in history_bench analysis_bench groups_bench; do $(BUILD)/bench/$$b || exit 1; done

SOURCES = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null)

format:
	clang-format -i $(SOURCES)

format-check:
	clang-format --dry-run --Werror $(SOURCES)
