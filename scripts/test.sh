#!/usr/bin/env bash
# Builds both targets and runs every test: natively on Linux, and the
# Windows build under Wine.  Then the checked builds: the Linux program
# under AddressSanitizer and UndefinedBehaviorSanitizer (unit, render, fuzz
# corpus replay and end-to-end tests) and the unit tests with the thread
# stress under ThreadSanitizer.  Last the arm64 cross build, its tests under
# qemu-aarch64 (unit, render, fuzz corpus replay, run mode on an Xvfb, the
# picture against the native build's, the arm64 packages).  Fails when any
# part fails; prints what each part cost.
#
#   scripts/test.sh              every part
#   scripts/test.sh PART...      only those (linux windows asan tsan arm64)
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --arm64 || exit 1

wanted=("$@")
for w in "${wanted[@]}"; do
  case $w in
    linux | windows | asan | tsan | arm64) ;;
    *) echo "unknown part: $w (linux windows asan tsan arm64)" >&2; exit 2 ;;
  esac
done

jobs=$(nproc 2>/dev/null || echo 2)
status=0
summary=()

# part NAME PRESET [ctest arguments...]: configure, build, test one tree.
part() {
  local name=$1 preset=$2
  shift 2
  if ((${#wanted[@]})) && [[ " ${wanted[*]} " != *" $name "* ]]; then
    return
  fi
  local start=$SECONDS result=ok
  echo "== $name: configure and build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; }; then
    echo "== $name: build FAILED"
    result=FAILED
  else
    echo "== $name: tests"
    ctest --preset "$preset" -j "$jobs" --timeout 900 "$@" || result=FAILED
  fi
  [[ $result == ok ]] || status=1
  summary+=("$(printf '%-8s %-6s %5d s' "$name" "$result" $((SECONDS - start)))")
}

part linux linux
part windows windows
part asan asan -L 'unit|render|fuzz|e2e-linux'
part tsan tsan
# The test preset picks the labels that run under the emulator (README).
part arm64 linux-arm64

echo "== wall time of each part"
printf '   %s\n' "${summary[@]}"
exit $status
