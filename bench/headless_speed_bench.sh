#!/usr/bin/env bash
# How much faster than real time the sample magazine runs on the headless host, where the tests
# run it: a script ends the intro and the title picture, scrolls the editorial two pages down
# and two back up four times (PgDn and PgUp every 0.65 s), leaves it for the root menu and
# stays there with the music for SECONDS, all in virtual time; the wall time of the whole run,
# the program's start included, is measured. Twice over: with the sound recorded to a WAV file
# (the FM chip and the mixer run, as in a window), and without (the headless host produces no
# sound then, as in most tests). The median of RUNS runs of each.
#
#   headless_speed_bench.sh MAGAZINE [SECONDS [RUNS]]   (defaults 240 and 3)
set -u
magazine=$1 seconds=${2:-240} runs=${3:-3}
work=$(mktemp -d /tmp/skarnvale-speed-bench.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cp "$magazine" "$work/skarnvale"
cd "$work" || exit 1

{
  echo "record speed.wav"
  printf '%s\n' "wait 1.5" "press Space" "wait 2" "press Space" "wait 3"
  for _ in $(seq 4); do
    printf '%s\n' "press PgDn" "wait 0.6" "press PgDn" "wait 0.6" "press PgUp" "wait 0.6" \
      "press PgUp" "wait 0.6"
  done
  printf '%s\n' "press Esc" "wait $seconds" "stop-record" "end"
} > sound.txt
grep -v record sound.txt > quiet.txt

# run SCRIPT: the wall seconds of one run.
run() {
  local start=$EPOCHREALTIME
  SKARNVALE_HOST=headless SKARNVALE_SCRIPT=$1 SKARNVALE_TIMEOUT=$((seconds + 100)) \
    ./skarnvale >/dev/null 2>&1
  [ $? = 124 ] || { echo "headless speed: the run ended early" >&2; return 1; }
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN {print e - s}'
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
with=$(for _ in $(seq "$runs"); do run sound.txt; done | median)
without=$(for _ in $(seq "$runs"); do run quiet.txt; done | median)
# The virtual seconds of the run: the recording's length (48000 frames of 4 bytes a second).
virtual=$(awk '{print ($0 - 44) / 192000}' < <(stat -c %s speed.wav))
[ -n "$with" ] && [ -n "$without" ] || exit 0
echo "headless speed (the sample magazine: intro, editorial scrolled, root menu with music;" \
     "$virtual virtual seconds, median of $runs runs)"
awk -v v="$virtual" -v a="$with" -v b="$without" 'BEGIN {
  printf "  with the sound     %.2f s of wall time, %.0f times real time   (goal: at least 100)\n", a, v / a
  printf "  without the sound  %.2f s of wall time, %.0f times real time   (goal: at least 100)\n", b, v / b}'
