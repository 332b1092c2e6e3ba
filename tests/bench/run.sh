#!/bin/bash
# Builds every speed benchmark (tests/bench/*.cpp -> bench_<name>) in its own
# release build folder and runs each one in turn.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
benches=$(for f in tests/bench/*.cpp; do n=$(basename "$f" .cpp); echo "bench_$n"; done)
if [ -z "$benches" ]; then
  echo "no benchmarks"
  exit 0
fi
for b in $benches; do
  cmake --build "$BUILD" --target "$b" -j"$(nproc)"
done
status=0
for b in $benches; do
  echo "== $b"
  "$BUILD/tests/$b" "$@" || status=1
done
exit $status
