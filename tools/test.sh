#!/bin/bash
# Installs what the build and the tests need on Debian 12, builds, and runs
# every test. Run as root on a fresh machine; safe to run again.
#
# QV_JOBS: how many compilers and tests run at once (default: every
# processor this process may use), for machines shared with others.
set -euo pipefail
cd "$(dirname "$0")/.."

# GUI tests start a virtual X server of their own per test process (a 24-bit
# and an 8-bit screen), so that parallel tests never draw over each other;
# libxtst6 lets them click and type there, into their own windows and into
# those of the programs they start.
PKGS="build-essential cmake ninja-build pkg-config git libfox-1.6-dev libxft-dev libicu-dev libpng-dev zlib1g-dev
      libxxhash-dev clang clang-format-14 libclang-rt-14-dev libgtest-dev googletest libgmock-dev libbenchmark-dev
      xvfb xauth libxtst6 fonts-liberation fdisk dosfstools ntfs-3g mtools util-linux coreutils zip"
. tools/install_packages.sh
# shellcheck disable=SC2086
qv_install_packages $PKGS

JOBS="${QV_JOBS:-$(nproc)}"
# The slowest tests take under ten seconds on two processors running four
# tests at once, under the sanitizers too, and under twenty when other work
# keeps both busy: one still running after this many seconds hangs, and is
# ended.
TIMEOUT=30

# The tests' images and homes go to a memory file system where there is
# one (unless TMPDIR says otherwise): dozens of tests writing their images
# at once on one disk wait on its write-back for most of their time (the
# commit property test's blocks took 18 s each together against 6 s alone,
# past the time limit among the rest of the suite), where each takes its own
# time in memory. The tests of a block device's write-back make their loop
# devices over files there alike.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# A new build folder is made for Ninja, which keeps every processor busy
# across targets; one made before keeps the generator it has.
configure() {
  local folder="$1"
  shift
  local generator=()
  [ -f "$folder/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# Every source is in the tree's one format (tools/format.sh formats them).
bash tools/format.sh --check

# Line tables are all a failing test's stack needs of the debug information,
# at a fraction of its build time.  The GUI tests spend most of their time
# waiting for their X server and on idle event loops, so twice as many tests
# run at once as there are processors.
LINES_ONLY=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
TEST_JOBS=$((JOBS * 2))

# The build is free of warnings: any warning fails it.  The test command's
# trees are folders of its own (build-test, build-asan-ubsan, build-tsan),
# so that its settings never reach the program tools/run.sh builds in build.
configure build-test -DQV_WERROR=ON "${LINES_ONLY[@]}"
cmake --build build-test -j"$JOBS"
(cd build-test && ctest --output-on-failure -j"$TEST_JOBS" --timeout "$TIMEOUT")

# The platform, engine, browser and editor tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, built with clang:
# AddressSanitizer catches any read outside its buffer and any leak while
# the archive, catalog, image and markup readers and the partition-table
# walker take crafted input, any record of the engine's model written or
# read after it was freed, any item a browser list kept instead of cloning,
# and any window, dialog, field or buffer of the editor used after it was
# deleted (the program its tests start included); UndefinedBehaviorSanitizer
# any signed overflow, bad shift or pointer outside its array in their
# arithmetic (sector numbers and table entries included); and the second
# compiler sees every platform, engine and editor file.  A report of either
# fails the test.  Only platform_tests, engine_tests, browser_tests,
# editor_tests and editor_app_tests are built there; ctest leaves out the
# placeholders of the test programs not built.  Allocations that system
# libraries keep until exit are not counted as leaks (tools/lsan.supp).
# A sanitizer's process takes a quarter of a second to start and end, so
# eight tests of a suite share one there, each given the same time as
# alone (a GUI test still runs in a process of its own the harness starts).
configure build-asan-ubsan -DQV_SANITIZE=address,undefined \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${LINES_ONLY[@]}" \
  -DQV_TESTS_PER_PROCESS=8 -DQV_TEST_TIMEOUT="$TIMEOUT"
cmake --build build-asan-ubsan --target platform_tests engine_tests browser_tests editor_tests editor_app_tests -j"$JOBS"
(cd build-asan-ubsan && LSAN_OPTIONS="suppressions=$PWD/../tools/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --output-on-failure -j"$TEST_JOBS" --timeout "$TIMEOUT" -E '_NOT_BUILT$')

# The data mover's I/O pipeline and copy writer, and the digests of a move
# over its own sectors, once more under ThreadSanitizer: the pipeline's
# workers share the ring, the stored error and the progress counts with the
# copying thread, and the digests' helper threads share the pieces' records
# of one read.  Only their test sources and the engine's sources they use
# are built there, and only their suites run; a suite with no test left, or
# a reported race, fails the run.
TSAN_SUITES="WorkPipeline CopyWriter source_digests"
configure build-tsan -DQV_SANITIZE=thread "${LINES_ONLY[@]}" \
  -DQV_TEST_SOURCES='/engine/(resizer/(work_pipeline|copy_writer)|ops/source_digests)_test\.cpp$' \
  -DQV_ENGINE_SOURCES='/engine/(resizer/(work_pipeline|copy_writer|error)|ops/source_digests)\.cpp$'
cmake --build build-tsan --target engine_tests -j"$JOBS"
for suite in $TSAN_SUITES; do
  if ! build-tsan/tests/engine_tests --gtest_filter="$suite.*" --gtest_list_tests | grep -q '^  '; then
    echo "test.sh: no test of the suite $suite is left for ThreadSanitizer" >&2
    exit 1
  fi
done
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1" \
  ctest --output-on-failure -j"$JOBS" --timeout "$TIMEOUT" --no-tests=error -R "^(${TSAN_SUITES// /|})\.")
