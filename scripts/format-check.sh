#!/usr/bin/env bash
# Checks that every C and C++ source in the repository is formatted as
# .clang-format asks; prints the files that differ and fails if there are
# any.  With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
mode=check
if [ "${1:-}" = --fix ]; then mode=fix; fi

mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' '*.cc')
if [ "$mode" = fix ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi

differ=0
for f in "${files[@]}"; do
  if ! "$clang_format" --style=file "$f" | cmp -s - "$f"; then
    echo "format-check: $f differs from .clang-format" >&2
    differ=1
  fi
done
if [ "$differ" = 1 ]; then
  echo "format-check: run 'bash scripts/format-check.sh --fix'" >&2
fi
exit "$differ"
