#!/usr/bin/env bash
# Checks that the manual pages document every option that the programs
# themselves list: the converter's usage text and the redactor's help.
#   man_options.sh path/to/qvr2asc path/to/qvrredact man-directory
set -euo pipefail
qvr2asc=$1 qvrredact=$2 mandir=$3

# Option names in a program's own text: a dash after a blank, a bracket, a
# parenthesis, a slash or a comma (so "left-eye" is not one).
options() { grep -oE '(^|[][ (/,])--?[A-Za-z][A-Za-z0-9_-]*' | sed 's/^[^-]*//' | sort -u; }

failed=0
check() {
  local page=$1 text
  # The page's text with roff's escaped dashes plain.
  text=$(sed 's/\\-/-/g' "$page")
  while read -r option; do
    if ! grep -qE -- "(^|[^A-Za-z0-9_-])${option}([^A-Za-z0-9_-]|$)" <<<"$text"; then
      echo "$(basename "$page"): option $option is not documented" >&2
      failed=1
    fi
  done
}

# The converter prints its usage when run without arguments (and fails).
[ -x "$qvr2asc" ] || { echo "no program $qvr2asc" >&2; exit 1; }
converter_options=$({ "$qvr2asc" || true; } | options)
redactor_options=$("$qvrredact" --help | options)
if [ -z "$converter_options" ] || [ -z "$redactor_options" ]; then
  echo "no options found in the programs' own texts" >&2
  exit 1
fi
check "$mandir/qvr2asc.1" <<<"$converter_options"
check "$mandir/qvrredact.1" <<<"$redactor_options"
exit "$failed"
