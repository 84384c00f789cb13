"""Prints the directory, relative to the installation prefix given as the
argument, that the package is installed into so that this interpreter finds
it: the interpreter's site-packages directory under that prefix (the
shortest where there are several, as for Debian's /usr); for a prefix the
interpreter does not search, the one its installation scheme gives under a
prefix (PYTHONPATH must then name it)."""

import os
import site
import sys
import sysconfig

prefix = os.path.abspath(sys.argv[1])
found = []
for path in site.getsitepackages():
    path = os.path.abspath(path)
    if os.path.commonpath([path, prefix]) == prefix and path != prefix:
        found.append(os.path.relpath(path, prefix))
if not found:
    path = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    found.append(os.path.relpath(path, prefix))
print(min(found, key=len))
