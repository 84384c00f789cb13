#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only those
# that are missing.  Runs as root (or through sudo when not root).
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config git time
  zlib1g-dev libdeflate-dev libicu-dev libpcre2-dev libgtest-dev libgmock-dev
  python3-dev pybind11-dev python3-numpy python3-pandas python3-pytest python3-matplotlib
  python3-dask python3-distributed
  python3-setuptools python3-wheel python3-pip python3-venv python3-build
  clang-14 libclang-rt-14-dev llvm-14
)
# Installation checks (manual pages) and the formatting check.
packages+=(man-db clang-format)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
