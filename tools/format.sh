#!/bin/bash
# Formats the tree's C and C++ sources with clang-format and the tree's
# .clang-format, in place:
#
#   bash tools/format.sh                  every source under version control
#   bash tools/format.sh --check          the same, changing nothing: fails,
#                                         naming each place, when a file is
#                                         not formatted
#   bash tools/format.sh [--check] FILE...  only these files
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check=()
if [ "${1:-}" = "--check" ]; then
  check=(--dry-run -Werror)
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  cd "$root"
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format "${check[@]}" -i --style="file:$root/.clang-format"
