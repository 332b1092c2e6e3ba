#!/bin/bash
# Formats the tree's C and C++ sources with clang-format and the tree's
# .clang-format, in place:
#
#   bash tools/format.sh                  every source under version control
#   bash tools/format.sh --check          the same, changing nothing: fails,
#                                         naming each place, when a file is
#                                         not formatted
#   bash tools/format.sh [--check] FILE...  only these files
#
# The tree's format is what clang-format 14 (Debian 12's clang-format-14,
# from the package clang-format) makes of .clang-format: other versions
# break some lines otherwise, so only that one is run.  QV_JOBS caps how
# many run at once (default: every processor this process may use).
set -euo pipefail
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "format.sh: $formatter is not installed (apt-get install clang-format-14)" >&2
  exit 2
fi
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
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "${QV_JOBS:-$(nproc)}" "$formatter" "${check[@]}" -i --style="file:$root/.clang-format"
