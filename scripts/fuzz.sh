#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, the main project with POSTSIFT_FUZZ on) with clang and
# runs them.
#
#   scripts/fuzz.sh regress   each target over its corpus fuzz/corpus/<target>/ (seeds and the
#                             inputs of crashes once found), then briefly on from there
#   scripts/fuzz.sh run       each target for FUZZ_SECONDS (default 60), or for FUZZ_RUNS
#                             executions when that is set; FUZZ_PARALLEL targets at once
#                             (default 1)
#   scripts/fuzz.sh run records screen    the same for the targets named
#
# New inputs of a run go to build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/. Copy a
# crash into fuzz/corpus/<target>/ (and fix it) so that `make test` replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-regress}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config_file text records key_decoder screen journal_line)
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
# Absolute paths: a target may work in a directory of its own.
corpora=$PWD/fuzz/corpus

# The packages are looked for once per build folder.
if [ ! -f "$build/.deps-fuzz" ]; then
  scripts/install-deps.sh fuzz
  mkdir -p "$build"
  touch "$build/.deps-fuzz"
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOSTSIFT_FUZZ=ON -DPOSTSIFT_TESTS=OFF >/dev/null
cmake --build "$build" --target postsift_fuzzers -j "${JOBS:-4}" >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log"
  exit 1
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/crashes"

regress() {
  local t=$1 corpus=$corpora/$1 log=$build/$1-regress.log scratch runs=${FUZZ_REGRESS_RUNS:-10000}
  scratch=$(mktemp -d)
  cp "$corpus"/* "$scratch"/
  # Every input of the corpus once, then a short fuzz on from it whose finds are not kept.
  if "$build/fuzz/fuzz_$t" "$corpus"/* >"$log" 2>&1 &&
    "$build/fuzz/fuzz_$t" -runs="$runs" -seed=1 -max_len=4096 -artifact_prefix="$build/crashes/$t-" \
      "$scratch" >>"$log" 2>&1; then
    echo "$t: $(find "$corpus" -type f | wc -l) corpus inputs and $runs more runs: clean"
  else
    tail -n 40 "$log"
    echo "$t FAILED (log: $log, crashes: $build/crashes/)"
    failed=1
  fi
  rm -rf "$scratch"
}

run() {
  local t=$1 work=$build/corpus/$1
  mkdir -p "$work"
  local limit=(-max_total_time="${FUZZ_SECONDS:-60}")
  [ -z "${FUZZ_RUNS:-}" ] || limit=(-runs="$FUZZ_RUNS")
  echo "== $t: ${limit[*]}"
  "$build/fuzz/fuzz_$t" "${limit[@]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t-" "$work" "$corpora/$t" >"$build/$t.log" 2>&1 || {
    echo "$t FAILED: see $build/$t.log and $build/crashes/"
    return 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$build/$t.log" | sed "s/^/$t: /"
}

case $mode in
  regress)
    failed=0
    for t in "${targets[@]}"; do regress "$t"; done
    exit $failed
    ;;
  run)
    parallel=${FUZZ_PARALLEL:-1}
    failed=0
    pids=()
    for t in "${targets[@]}"; do
      run "$t" &
      pids+=($!)
      if [ ${#pids[@]} -ge "$parallel" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
      fi
    done
    for p in "${pids[@]}"; do wait "$p" || failed=1; done
    exit $failed
    ;;
  *)
    echo "usage: scripts/fuzz.sh [regress|run] [target...]" >&2
    exit 2
    ;;
esac
