#!/usr/bin/env bash
# Runs the fuzz targets: every kept regression input once, then each target for SECONDS from
# its corpus, which starts from seeds made from the sample issue and grows from run to run.
#   tests/fuzz/run.sh BUILD_DIR SECONDS [TARGET...]      (targets: gif, archive, ...; all if none)
# Extra libFuzzer options can be given in FUZZ_OPTIONS (e.g. "-runs=10000000" or "-jobs=2").
# A finding fails the run (after the other targets have run); its input is left in
# BUILD_DIR/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Absolute paths: the targets that run the magazine's code work in a folder of their own.
build=$(realpath "$1")
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(gif tune_player archive manifest screen article tune_text wav picture)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The seeds: made afresh from the sample issue; the bonus program stripped as the build does.
seeds=$build/fuzz-seeds
rm -rf "$seeds" && mkdir -p "$seeds/programs"
strip -s -o "$seeds/programs/bonus_program" "$build/bonus_program"
"$build/tests/fuzz/fuzz_seeds" "$PWD/issue" "$seeds/programs" "$seeds"

mkdir -p "$build/fuzz-findings"
summary=()
failed=0
for target in "${targets[@]}"; do
  binary=$build/tests/fuzz/fuzz_$target
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus" "$seeds/$target"
  regressions=("$PWD/tests/fuzz/regressions/$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: ${#regressions[@]} regression inputs"
    if ! "$binary" "${regressions[@]}" > "$build/fuzz-findings/$target-regressions.log" 2>&1; then
      tail -n 60 "$build/fuzz-findings/$target-regressions.log"
      echo "fuzz: $target fails on a kept regression input" >&2
      failed=1
    fi
  fi
  echo "== $target: ${seconds}s"
  log=$build/fuzz-findings/$target.log
  # shellcheck disable=SC2086
  # -close_fd_mask=1: the magazine's farewell lines on standard output stay out of the log.
  if ! "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
       -close_fd_mask=1 \
       -artifact_prefix="$build/fuzz-findings/$target-" ${FUZZ_OPTIONS:-} \
       "$corpus" "$seeds/$target" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target found a fault; its input is in $build/fuzz-findings/" >&2
    summary+=("$(printf '%-12s FAULT (see %s)' "$target" "$log")")
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  summary+=("$(printf '%-12s %12s runs %8s/s  %s' "$target" "$runs" "$rate" "$cov")")
done
echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit $failed
