#!/usr/bin/env bash
# Checks that a shared libqvrapi exports exactly the functions that the
# public headers declare: no function missing, no internal name leaking.
#   exported_symbols.sh libqvrapi.so header.h...
set -euo pipefail
library=$1
shift

# Declarations start in the first column: type words, then "name(".
declared=$(grep -hoE '^([A-Za-z_][A-Za-z0-9_]*[ *]+)+[A-Za-z_][A-Za-z0-9_]*\(' "$@" |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*\($' | tr -d '(' | sort -u)

# Defined dynamic symbols, demangled, without argument lists.
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt |
  sed 's/(.*//' | sort -u)

if [ -z "$declared" ]; then
  echo "no function declarations found in $*" >&2
  exit 1
fi
if [ "$declared" != "$exported" ]; then
  echo "exported symbols of $library differ from the public headers" >&2
  echo "(< declared only, > exported only):" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "$(echo "$exported" | wc -l) exported functions, all declared in the public headers"
