#!/usr/bin/env bash
# Plants each fault of tests/mutants/mutants.tsv in turn in a scratch
# worktree of HEAD, builds, runs the tests that should notice it and says
# whether they did.  A fault counts as caught only when the test that failed
# fails again when run alone.
#
#   scripts/mutants.sh [LABEL...]      rows with any of these labels, run
#                                      with those labels only (all by default)
#   MUTANTS='id1 id2' scripts/mutants.sh    only these rows (also --id ID)
#   MUTANTS_KEEP=1                     keep the scratch worktree afterwards
#   scripts/mutants.sh --check         only check that each row still
#                                      changes exactly one line (no build)
#
# Not part of scripts/test.sh: it builds and runs the suite once per row.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
table=$repo/tests/mutants/mutants.tsv

want_ids=" ${MUTANTS:-} "
want_labels=()
check=""
while (($#)); do
  case $1 in
    --id) want_ids+=" $2 "; shift 2 ;;
    --id=*) want_ids+=" ${1#--id=} "; shift ;;
    --check) check=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) want_labels+=("$1"); shift ;;
  esac
done
[[ -z ${want_ids// } ]] && want_ids=""

# One fixed place, so that a second run finds every compile in the cache.
scratch=${MUTANTS_DIR:-/tmp/quenvold-mutants}
wt=$scratch/wt
log=$scratch/log
if [[ -n $check ]]; then
  scratch=$(mktemp -d) wt=$repo
else
  if ! mkdir "$scratch" 2>/dev/null; then
    echo "$scratch exists: another run is going on, or remove it (git worktree prune)"
    exit 1
  fi
fi
cleanup() {
  if [[ -n $check ]]; then
    rm -rf "$scratch"
    return
  fi
  if [[ -n ${MUTANTS_KEEP:-} ]]; then
    echo "(scratch worktree kept: $wt)"
    return
  fi
  git -C "$repo" worktree remove --force "$wt" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
[[ -n $check ]] || git worktree add --detach "$wt" HEAD >/dev/null 2>&1 ||
  { echo "cannot make a worktree in $wt"; exit 1; }

# With ccache (scripts/install-deps.sh installs it) the scratch tree's
# compiles hit the cache that earlier runs filled: paths relative to the
# tree, the working directory left out of the hash.  Without it every run
# builds from scratch, which only takes longer.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$wt CCACHE_NOHASHDIR=1
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
elif [[ -z $check ]]; then
  echo "(no ccache: every compile runs; scripts/install-deps.sh installs it)"
fi
jobs=${MUTANTS_JOBS:-2}
# Left out: the package checks (they judge packaging and need the packages
# built) and the long thread stress (races, a minute of its own).
exclude=${MUTANTS_EXCLUDE:-'^(linux_rpm_package|windows_package|settings_stress)$'}
configured=" "

build() {  # build PRESET [cmake --build arguments]: configure once, then incrementally
  local preset=$1
  shift
  if [[ $configured != *" $preset "* ]]; then
    (cd "$wt" && nice -n 10 cmake --preset "$preset") >>"$log" 2>&1 || return 1
    configured+="$preset "
  fi
  (cd "$wt" && nice -n 10 cmake --build --preset "$preset" -j "$jobs" "$@") >>"$log" 2>&1
}

# The first errors of the build that just failed (the log is removed at the
# end), indented under the row.
build_errors() {
  local lines
  lines=$(sed -n "$(($1 + 1)),\$p" "$log")
  grep -m 8 -E '(fatal )?error:|CMake Error|FAILED:' <<<"$lines" || tail -n 5 <<<"$lines"
} 2>/dev/null

# run_tests PRESET LABEL_REGEX [NAME_REGEX]: prints the name of the test
# that failed and failed again alone; empty when none did.  A test that
# passes alone is named as flaky and the run goes on without it.
run_tests() {
  local preset=$1 labels=$2 names=${3:-} skip=$exclude out failed name exact tries
  for tries in 1 2 3; do
    local args=(--preset "$preset" -L "$labels" -E "$skip" --stop-on-failure --timeout 900)
    # Unit and render tests side by side; end-to-end tests one at a time.
    if [[ -n $names ]]; then args+=(-R "$names"); else args+=(-j "$jobs"); fi
    out=$(cd "$wt" && nice -n 10 ctest "${args[@]}" 2>&1)
    echo "$out" >>"$log"
    failed=$(sed -n '/The following tests FAILED:/,$p' <<<"$out" |
      sed -n 's/^[[:space:]]*[0-9]\{1,\} - \(.*\) (.*)$/\1/p')
    [[ -z $failed ]] && return
    while IFS= read -r name; do
      exact=$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|/]/\\&/g')
      if (cd "$wt" && nice -n 10 ctest --preset "$preset" -R "^${exact}\$" >>"$log" 2>&1); then
        echo "flaky:$name"
        skip="${skip%)\$}|${exact})\$"
      else
        echo "$name"
        return
      fi
    done <<<"$failed"
  done
}

label_regex() { local IFS='|'; echo "^($*)\$"; }

total=0 caught=0 survived=0 stale=0 unbuilt=0
survivors=() unbuilt_ids=()
while IFS=$'\t' read -r -u 3 id file expr labels tests fault note; do
  [[ -z $id || $id == \#* ]] && continue
  read -ra row_labels <<<"${labels//,/ }"
  # Labels to run: the row's, narrowed to those asked for.
  run_labels=()
  for l in "${row_labels[@]}"; do
    if ((${#want_labels[@]} == 0)) || [[ " ${want_labels[*]} " == *" $l "* ]]; then run_labels+=("$l"); fi
  done
  ((${#run_labels[@]})) || continue
  [[ -n $want_ids && $want_ids != *" $id "* ]] && continue
  total=$((total + 1))
  target=$wt/$file
  result=""
  if [[ ! -f $target ]]; then
    result="STALE (no file $file)"
  else
    cp "$target" "$scratch/original"
    sed -e "$expr" "$scratch/original" >"$scratch/mutated"
    removed=$(diff "$scratch/original" "$scratch/mutated" | grep -c '^<')
    added=$(diff "$scratch/original" "$scratch/mutated" | grep -c '^>')
    if ((removed != 1 || added > 1)); then
      result="STALE (the change touches $removed lines, not one)"
    elif [[ -n $check ]]; then
      printf '%-28s %s\n' "$id" "applies"
      continue
    fi
    [[ -n $result ]] || cp "$scratch/mutated" "$target"
  fi
  if [[ -n $result ]]; then
    stale=$((stale + 1))
  else
    # Windows shell's files and e2e-windows rows build the cross tree; the
    # rest the native one.
    presets=()
    [[ $file == src/platform/win32/* || " ${run_labels[*]} " == *" e2e-windows "* ]] && presets+=(windows)
    [[ $file != src/platform/win32/* ]] &&
      for l in "${run_labels[@]}"; do [[ $l != e2e-windows ]] && { presets+=(linux); break; }; done
    names=""
    [[ $tests != - ]] && names=$tests
    log_start=0
    [[ -f $log ]] && log_start=$(wc -l <"$log")
    # The Windows clock is held to the Linux tree's saver-render.
    if [[ " ${presets[*]} " == *" windows "* && " ${presets[*]} " != *" linux "* ]] &&
      ! build linux --target saver_render; then
      result="DOES NOT BUILD (linux saver-render)"
    fi
    for preset in "${presets[@]}"; do
      [[ -n $result ]] && break
      if ! build "$preset"; then
        result="DOES NOT BUILD ($preset)"
        break
      fi
    done
    if [[ -z $result ]]; then
      flaky=""
      for preset in "${presets[@]}"; do
        fast=() slow=()
        for l in "${run_labels[@]}"; do
          [[ -z $l ]] && continue
          if [[ $preset == linux && $l == e2e-windows ]] || [[ $preset == windows && ($l == e2e-linux || $l == render) ]]; then
            continue
          fi
          case $l in e2e-*) slow+=("$l") ;; *) fast+=("$l") ;; esac
        done
        # Unit and render tests in full; the end-to-end ones the row names.
        for stage in fast slow; do
          if [[ $stage == fast ]]; then stage_labels=("${fast[@]}") n=""; else stage_labels=("${slow[@]}") n=$names; fi
          ((${#stage_labels[@]})) || continue
          while IFS= read -r line; do
            case $line in
              flaky:*) flaky+=" ${line#flaky:}" ;;
              ?*) result="caught by $line ($preset)" ;;
            esac
          done < <(run_tests "$preset" "$(label_regex "${stage_labels[@]}")" "$n")
          [[ -n $result ]] && break 2
        done
      done
      if [[ -z $result ]]; then
        result="SURVIVED"
        [[ -n $flaky ]] && result+=" (failed once, passed alone:$flaky)"
      fi
    fi
    cp "$scratch/original" "$target"
    case $result in
      caught*) caught=$((caught + 1)) ;;
      DOES*) unbuilt=$((unbuilt + 1)); unbuilt_ids+=("$id") ;;
      *) survived=$((survived + 1)); survivors+=("$id") ;;
    esac
  fi
  printf '%-28s %s\n' "$id" "$result"
  [[ $result == SURVIVED* && -n $note ]] && printf '%-28s   (%s)\n' "" "$note"
  [[ $result == DOES* ]] && build_errors "$log_start" | sed 's/^/      /'
done 3<"$table"

if ((check)); then
  echo "$((total - stale)) of $total rows apply (stale $stale)"
else
  echo "caught $caught of $total (survived $survived, stale $stale, does not build $unbuilt)"
fi
((${#survivors[@]})) && echo "survivors: ${survivors[*]}"
# A row that does not build tested nothing: its change (or the tree) is
# wrong, and the count above says nothing about it.
((unbuilt)) && echo "FAILED: does not build: ${unbuilt_ids[*]}"
# A stale or unbuilt row is an error of the table; a survivor a gap in the
# tests.
((stale || unbuilt)) && exit 2
((survived)) && exit 1
exit 0
