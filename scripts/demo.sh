#!/usr/bin/env bash
# Sets up the machine, builds the tools qvr2asc and qvrredact (and the
# Python package), writes a demo recording with the project's own recording
# writer and converts it with qvr2asc.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target qvr2asc qvrredact qvrdemo
# The Python package too, when its dependencies were found (the README's
# Python example reads the demo recording with it).
if grep -q '^QVR_BUILD_PYTHON:BOOL=ON' build/CMakeCache.txt; then
  cmake --build build -j "$(nproc)" --target _qvr
fi
mkdir -p demo
build/testsupport/qvrdemo demo/demo.qvr
build/converter/qvr2asc -y demo/demo.qvr
echo
echo "--- first lines of demo/demo.asc ---"
head -n 40 demo/demo.asc
echo
echo "The tools: build/converter/qvr2asc and build/redactor/qvrredact"
