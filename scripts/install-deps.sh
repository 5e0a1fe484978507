#!/usr/bin/env bash
# Installs the Debian packages of each need named, when they are missing:
#
#   demo    the program and the demo board tool
#   test    the tests (GoogleTest, libvterm) and the fuzz corpora that `make test` replays
#   fuzz    the libFuzzer targets (clang)
#   bench   the benchmark tools and their report
#   format  the formatting check
#   windows the cross compiler, wine to run what it builds, a virtual display for its console
#   windows32 the 32-bit cross compiler and the 32-bit wine that runs what it builds (i386
#           packages: the architecture is added first when it is not yet there)
#   dist    the release archives: the manual's text, the zips, the package and its check, and
#           faketime for the check that a later clock builds the same bytes
set -euo pipefail
[ $# -gt 0 ] || set -- demo

build=(cmake make g++)
fuzz=(clang-16 libclang-rt-16-dev)
packages=()
i386=no
for need in "$@"; do
  case $need in
    demo) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" pkg-config googletest libgtest-dev libgmock-dev libvterm-dev
      "${fuzz[@]}") ;;
    fuzz) packages+=(cmake make "${fuzz[@]}") ;;
    bench) packages+=("${build[@]}" libbenchmark-dev python3) ;;
    format) packages+=(clang-format-14) ;;
    windows) packages+=("${build[@]}" g++-mingw-w64-x86-64-posix wine wine64 xvfb) ;;
    windows32)
      packages+=("${build[@]}" g++-mingw-w64-i686-posix wine wine32:i386)
      i386=yes
      ;;
    dist) packages+=("${build[@]}" git groff-base man-db python3 dpkg-dev fakeroot lintian faketime
      binutils-mingw-w64-x86-64 binutils-mingw-w64-i686) ;;
    *)
      echo "install-deps: unknown need '$need' (demo, test, fuzz, bench, format, windows, windows32, dist)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# i386 packages are only found once the architecture is known to dpkg; the update below then
# fetches its lists.
if [ $i386 = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
