#!/usr/bin/env bash
# Builds both targets and runs every test: natively on Linux, and the
# Windows build under Wine.  Then the checked builds: the Linux program
# under AddressSanitizer and UndefinedBehaviorSanitizer (unit, render, fuzz
# corpus replay and end-to-end tests) and the unit tests with the thread
# stress under ThreadSanitizer.  Fails when any part fails; prints what each
# part cost.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
status=0
summary=()

# part NAME PRESET [ctest arguments...]: configure, build, test one tree.
part() {
  local name=$1 preset=$2
  shift 2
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

echo "== wall time of each part"
printf '   %s\n' "${summary[@]}"
exit $status
