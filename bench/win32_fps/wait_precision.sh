#!/bin/sh
# Builds wait_precision.exe with the cross compiler and runs it under Wine
# (in the given prefix, default build/windows/wineprefix).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-$here/../../build/windows/wineprefix}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static "$here/wait_precision.cpp" -o "$out/wait_precision.exe" -lwinmm
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wine "$out/wait_precision.exe"
