#!/usr/bin/env bash
# Checks that libqvrapi shows a client exactly the functions that the public
# headers declare: no function missing, no internal name leaking.
#   exported_symbols.sh libqvrapi.so header.h...
#   exported_symbols.sh libqvrapi.a header.h...
# Of the shared library, the dynamic symbols count.  Of the static library,
# every global symbol it defines: those of the library's namespace (qvr, with
# what it instantiates of the standard library's templates) are its own and
# cannot collide with a client's names; all others must be declared.
set -euo pipefail
library=$1
shift

# Declarations start in the first column: type words, then "name(".
declared=$(grep -hoE '^([A-Za-z_][A-Za-z0-9_]*[ *]+)+[A-Za-z_][A-Za-z0-9_]*\(' "$@" |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*\($' | tr -d '(' | sort -u)

# A mangled name in the library's namespace or the standard library's: an
# optional special-name prefix (vtable, type info and its name, guard
# variable, thunk), pointer and cv-qualifiers of a type info, a local
# entity's "Z", then the outermost name: qvr::, std:: (or one of its
# abbreviations) or __gnu_cxx::.
namespaced='^_Z(T[VISTHW]|GR|GV|Th[n0-9]+_|Tv[n0-9_]+_)?[PKRO]*Z?(N[rVKRO]*)?(3qvr|S[tabsiod]|9__gnu_cxx)'

case $library in
  *.a)
    # nm -P: "name type value size", archive members as "lib.a[member.o]:".
    # DW.ref.* are the compiler's references to the exception personality.
    global=$(nm -g --defined-only -P "$library" |
      awk 'NF >= 2 && $1 !~ /:$/ && $1 !~ /^DW\.ref\./ { print $1 }' |
      grep -vE "$namespaced" || true)
    ;;
  *)
    global=$(nm -D --defined-only "$library" | awk '{ print $3 }')
    ;;
esac
# Demangled, without argument lists.
exported=$(echo "$global" | c++filt | sed 's/(.*//' | sort -u)

if [ -z "$declared" ]; then
  echo "no function declarations found in $*" >&2
  exit 1
fi
if [ "$declared" != "$exported" ]; then
  echo "global symbols of $library differ from the public headers" >&2
  echo "(< declared only, > defined only):" >&2
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  exit 1
fi
echo "$(echo "$exported" | wc -l) global functions, all declared in the public headers"
