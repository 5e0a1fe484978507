#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing. Further
# arguments name more packages, or a need: `windows` (the cross compiler, wine to run what it
# builds, and a virtual display for wine's console).
set -euo pipefail
extra=()
for need in "$@"; do
  case "$need" in
    windows) extra+=(g++-mingw-w64-x86-64-posix wine64 xvfb) ;;
    *) extra+=("$need") ;;
  esac
done
packages=(cmake make g++ pkg-config googletest libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev "${extra[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
