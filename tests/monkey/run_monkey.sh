#!/usr/bin/env bash
# The monkey: random sessions of the sample magazine on the headless host, one after another,
# until the given virtual time has passed; each session starts the magazine afresh from its own
# seed (see monkey.awk) and runs until the magazine ends.
#
#   tests/monkey/run_monkey.sh MAGAZINE WORKDIR SECONDS FIRST_SEED [SESSION_SECONDS]
#
# MAGAZINE is copied into WORKDIR, which the sessions run in (forms are saved there, the bonus
# program is written there). A session fails when the magazine writes to standard error (a
# sanitizer's report), ends other than normally (exit 0 with the farewell lines, or the exit
# item's message), or is still running when its way out has been pressed: that is the watchdog
# on virtual time, SKARNVALE_TIMEOUT the bound of each session, and a wall-clock limit catches a
# hang that stops virtual time itself. After every session the copy must differ from the
# magazine in the settings record at most (seven bytes), and at the end it must still start and
# show the first menu. The headless host is deterministic, so the same command runs the same
# sessions again; a failed session's script (seed-N.txt) and the program file as the session
# found it (seed-N.skarnvale, its settings left by the sessions before) are kept in
# WORKDIR/failed, and `bash seed-N.sh` there replays the session on its machine (forms saved by
# earlier sessions aside). The sessions take turns on the full machine and on one without a
# device the magazine can do without. One line per session, then a last line that sums up:
# sessions, seeds, virtual time, findings.
set -u
here=$(cd "$(dirname "$0")" && pwd)
magazine=$(realpath "$1")
work=$2
total=$3
seed=$4
session=${5:-300}
wall=${SKARNVALE_MONKEY_WALL:-600}
export SKARNVALE_HOST=headless
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:exitcode=87"
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."

rm -rf "$work" && mkdir -p "$work/run" "$work/failed" && cd "$work/run" || exit 1
cp "$magazine" skarnvale && chmod +x skarnvale
findings=0
finding() {
  echo "FINDING: seed $seed: $*" >&2
  findings=$((findings + 1))
  cp script.txt "../failed/seed-$seed.txt"
  cp before "../failed/seed-$seed.skarnvale"
  printf '%s\n' 'cd "$(dirname "$0")" && mkdir -p progress &&' \
    "SKARNVALE_HOST=headless SKARNVALE_SCRIPT=seed-$seed.txt env $machine ./seed-$seed.skarnvale" \
    > "../failed/seed-$seed.sh"
}

# The copy may differ from the magazine in the settings record only: the same size, and every
# changed byte within seven bytes of the first.
only_settings_changed() {
  [ "$(stat -c %s skarnvale)" = "$(stat -c %s "$magazine")" ] || return 1
  cmp -l skarnvale "$magazine" | awk 'NR == 1 { first = $1 } $1 - first >= 7 { bad = 1 } END { exit bad }'
}

# The machines the sessions run on, one after another: the full one and one without each of the
# devices the magazine can do without.
machines=("" SKARNVALE_MACHINE=mouse=0 "" SKARNVALE_MACHINE=vesa=0 "" SKARNVALE_MACHINE=opl=0 ""
          BLASTER= "" SKARNVALE_MACHINE=dsp=2.00)

virtual=0 sessions=0 first_seed=$seed started=$SECONDS
while [ "$virtual" -lt "$total" ]; do
  machine=${machines[seed % ${#machines[@]}]}
  rm -rf progress && mkdir progress
  awk -v seed="$seed" -v seconds="$session" -f "$here/monkey.awk" > script.txt
  cp skarnvale before
  SKARNVALE_SCRIPT=script.txt SKARNVALE_TIMEOUT=$((session + 200)) \
    timeout -s KILL "$wall" env $machine ./skarnvale > stdout.txt 2> stderr.txt
  status=$?
  out=$(cat stdout.txt)
  # How far the session got: its last progress mark (a lower bound, to 10 s).
  reached=$(ls progress | sort | tail -n 1 | sed 's/\.txt$//; s/^0*//')
  reached=${reached:-0}
  if [ -s stderr.txt ]; then
    finding "standard error: $(head -c 4000 stderr.txt)"
  elif [ "$status" = 124 ]; then
    finding "a hang: still running after the way out, at $reached s; the screen: $(cat "progress/$(ls progress | sort | tail -n 1)")"
  elif [ "$status" = 137 ]; then
    finding "a hang: still running after $wall s of wall-clock time"
  elif [ "$status" != 0 ] || { [ "$out" != "$FAREWELL" ] && [ "$out" != "Vexmoor will release a fix." ]; }; then
    finding "ended with status $status: $out"
  fi
  only_settings_changed || finding "the program file changed beyond its settings"
  echo "seed $seed${machine:+ ($machine)}: status $status after $reached s"
  virtual=$((virtual + reached))
  sessions=$((sessions + 1))
  seed=$((seed + 1))
  # A fault that shows at once would fill the run with copies of itself.
  [ "$findings" -ge 5 ] && echo "stopped after $findings findings" && break
done

# The program file still starts, opens the editorial by itself, and shows the first menu.
printf '%s\n' 'wait 1' 'press Space' 'wait 2' 'press Space' 'wait 3' 'expect "Welcome aboard"' \
  'press Esc' 'wait 1.5' 'expect "Search the diary"' 'end' > check.txt
SKARNVALE_SCRIPT=check.txt SKARNVALE_TIMEOUT=60 ./skarnvale > stdout.txt 2> stderr.txt
status=$?
if [ "$status" != 124 ] || [ -s stderr.txt ]; then
  echo "FINDING: the program file no longer starts as a magazine (status $status): $(cat stderr.txt)" >&2
  findings=$((findings + 1))
fi

echo "monkey: $sessions sessions, seeds $first_seed..$((seed - 1)), $virtual s of virtual time" \
  "($((virtual / 60)) min) in $((SECONDS - started)) s, $findings findings"
[ "$findings" = 0 ]
