#!/bin/bash
# Builds every speed benchmark (tests/bench/*.cpp -> bench_<name>) in its own
# build folder, as users build the program (RelWithDebInfo at -O2, the
# flags tools/test.sh builds with), and runs each one in turn: what they
# measure is the speed of the build users run.
#
# QV_JOBS: how many compilers run at once (default: every processor this
# process may use), for machines shared with others.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${BENCH_BUILD_DIR:-build-bench}"
JOBS="${QV_JOBS:-$(nproc)}"
# A build folder made before keeps its generator; its build type and flags
# are set anew, so that one made as a release build measures the users'
# build from now on.
generator=()
[ -f "$BUILD/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
benches=$(for f in tests/bench/*.cpp; do n=$(basename "$f" .cpp); echo "bench_$n"; done)
if [ -z "$benches" ]; then
  echo "no benchmarks"
  exit 0
fi
for b in $benches; do
  cmake --build "$BUILD" --target "$b" -j"$JOBS"
done
status=0
for b in $benches; do
  echo "== $b"
  "$BUILD/tests/$b" "$@" || status=1
done
exit $status
