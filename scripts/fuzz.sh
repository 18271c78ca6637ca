#!/usr/bin/env bash
# A fuzzing session on one target of the asan preset:
#
#   scripts/fuzz.sh TARGET MINUTES     e.g. scripts/fuzz.sh settings_text 10
#
# TARGET is one of settings_text, file_store, command_line, scene_loader,
# image, xsettings, xscreensaver_list (the programs
# build/asan/tests/fuzz/fuzz_TARGET, as tests/fuzz/CMakeLists.txt lists
# them).  New inputs that widen coverage go to
# build/asan/fuzz-corpus/TARGET (the checked-in corpus is only read); an input that breaks the target is written as
# build/asan/fuzz-crashes/TARGET/crash-*: copy it into
# tests/fuzz/corpus/TARGET/ with the fix, so that CTest replays it from then
# on.  Prints the executions per second at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
# The targets as the build lists them, so this text never falls behind.
targets=$(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)

if (($# != 2)) || ! [[ $2 =~ ^[0-9]+$ ]] || (($2 < 1)); then
  echo "usage: $0 TARGET MINUTES   (TARGET: $targets)" >&2
  exit 2
fi
target=$1
minutes=$2
seeds=tests/fuzz/corpus/$target
if [[ ! -d $seeds ]]; then
  echo "$0: no fuzz target \"$target\" (no folder $seeds)" >&2
  exit 2
fi

scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --target "fuzz_$target"

work=build/asan/fuzz-corpus/$target
crashes=build/asan/fuzz-crashes/$target
mkdir -p "$work" "$crashes"
log=build/asan/fuzz-$target.log
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp
status=0
"build/asan/tests/fuzz/fuzz_$target" "$work" "$seeds" \
  -max_total_time=$((minutes * 60)) -artifact_prefix="$crashes/" -print_final_stats=1 2>&1 | tee "$log" || status=$?

execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
secs=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
echo "== fuzz_$target: $minutes min, $execs executions, $secs per second, status $status"
ls "$crashes" | sed 's/^/   found: /'
exit "$status"
