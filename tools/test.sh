#!/bin/bash
# Installs what the build and the tests need on Debian 12, builds, and runs
# every test. Run as root on a fresh machine; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

# GUI tests start a virtual X server of their own per test process (a 24-bit
# and an 8-bit screen), so that parallel tests never draw over each other;
# libxtst6 lets them click and type there.
PKGS="build-essential cmake pkg-config git libfox-1.6-dev libxft-dev libicu-dev libpng-dev zlib1g-dev
      clang libclang-rt-14-dev libgtest-dev googletest libgmock-dev libbenchmark-dev
      xvfb xauth libxtst6 fonts-liberation fdisk dosfstools ntfs-3g mtools util-linux coreutils zip"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi

# QV_JOBS caps the parallel jobs on a shared machine.
JOBS=${QV_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS" --timeout 600)

# The platform and browser tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, built with clang: AddressSanitizer catches any
# read outside its buffer and any leak while the archive, catalog, image and
# markup readers take crafted input, and any item a browser list kept
# instead of cloning; UndefinedBehaviorSanitizer any signed overflow or bad
# shift in their arithmetic; and the second compiler sees every platform
# file.  A report of either fails the test.  Only platform_tests and
# browser_tests are built there; ctest leaves out the placeholders of the
# test programs not built.  Allocations that system libraries keep until
# exit are not counted as leaks (tools/lsan.supp).
cmake -S . -B build-asan-ubsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-asan-ubsan --target platform_tests browser_tests -j"$JOBS"
(cd build-asan-ubsan && LSAN_OPTIONS="suppressions=$PWD/../tools/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1" \
   ctest --output-on-failure -j"$JOBS" --timeout 600 -E '_NOT_BUILT$')

# The data mover's I/O pipeline and copy writer once more under
# ThreadSanitizer: their workers share the ring, the stored error and the
# progress counts with the copying thread. Only engine_tests is built there,
# and only those tests run; a reported race fails the run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread
cmake --build build-tsan --target engine_tests -j"$JOBS"
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/engine_tests --gtest_filter='WorkPipeline.*:CopyWriter.*'
