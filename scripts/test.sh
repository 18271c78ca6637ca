#!/usr/bin/env bash
# Builds both targets and runs every test: natively on Linux, and the
# Windows build under Wine.  Fails when either fails.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
status=0
for target in linux windows; do
  echo "== $target: configure and build"
  if ! { cmake --preset "$target" >/dev/null && cmake --build --preset "$target" -j "$jobs"; }; then
    echo "== $target: build FAILED"
    status=1
    continue
  fi
  echo "== $target: tests"
  ctest --preset "$target" -j "$jobs" --timeout 900 || status=1
done
exit $status
