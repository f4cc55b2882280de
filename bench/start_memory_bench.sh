#!/usr/bin/env bash
# The magazine's start-up time and memory in a real window, each against a bare SDL window
# (bench/bare_window.cpp: the same window, renderer and audio device, one frame, nothing more),
# under Xvfb with the window session's sound server (a private PulseAudio with a null sink) and
# window manager:
#   - start to first frame: from just before the program is executed (the script's realtime
#     clock, $EPOCHREALTIME, so that no other process starts in between) until its first frame
#     is presented, by the program's own report of the realtime clock after that
#     SDL_RenderPresent (the magazine's with SKARNVALE_REPORT_FIRST_FRAME=1); the two take
#     turns, RUNS starts each (default 20), after one unmeasured start of each;
#   - memory: VmRSS and VmHWM (/proc/PID/status) and PSS (/proc/PID/smaps_rollup) of the
#     magazine idle on its root menu with music (the intro and the title picture ended by keys,
#     the editorial left; about 10 s after the start), and of the bare window 3 s after its
#     frame, SESSIONS of each in turn (default 5).
# The medians are printed, and the magazine's figure above the bare window's.
#
#   start_memory_bench.sh MAGAZINE BARE_WINDOW [RUNS [SESSIONS]]
set -u
if [ -z "${START_BENCH_DISPLAY:-}" ]; then
  START_BENCH_DISPLAY=1 timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@" ||
    echo "start and memory bench: the session did not run"
  exit 0
fi
magazine=$1 bare=$(realpath "$2") runs=${3:-20} sessions=${4:-5}
work=$(mktemp -d /tmp/skarnvale-start-bench.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cp "$magazine" "$work/skarnvale"  # the panel saves its settings into the program file
cd "$work" || exit 1

# The sound server and window manager as tests/e2e/window_session.sh starts them.
mkdir -p run
export XDG_RUNTIME_DIR=$work/run HOME=$work PULSE_SERVER=unix:$work/run/pulse.sock
export SDL_AUDIODRIVER=pulseaudio SKARNVALE_HOST=sdl SKARNVALE_REPORT_FIRST_FRAME=1
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/run/pulse.sock" \
  -L "module-null-sink sink_name=session rate=48000 channels=2" >pulse.log 2>&1 &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
manager=$!
sleep 0.5

# launch NAME PROGRAM: starts it in the background ($pid), then "NAME start MS" once its first
# frame is presented: the milliseconds from just before its execution.
launch() {
  local start frame
  : > err
  start=$EPOCHREALTIME
  "$2" >/dev/null 2>err &
  pid=$!
  for _ in $(seq 250); do grep -q '^first frame' err && break; sleep 0.02; done
  frame=$(awk '$1 == "first" {print $3}' err)
  [ -z "$frame" ] ||
    awk -v n="$1" -v f="$frame" -v s="$start" 'BEGIN {printf "%s start %.1f\n", n, f / 1e6 - s * 1e3}'
}
stop() { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
# memory NAME: "NAME memory RSS HWM PSS" (kB) of the running program.
memory() {
  kill -0 "$pid" 2>/dev/null || return
  echo "$1 memory $(awk '$1 == "VmRSS:" {r = $2} $1 == "VmHWM:" {h = $2} END {print r, h}' \
    /proc/"$pid"/status) $(awk '$1 == "Pss:" {print $2}' /proc/"$pid"/smaps_rollup)"
}
# root_menu: from the magazine's first frame to its root menu, about 10 s after the start (a
# key ends the intro, another the title picture; Escape leaves the editorial).
root_menu() {
  local window step
  window=$(timeout 20 xdotool search --sync --name '^Skarnvale$' | head -1)
  xdotool windowfocus --sync "$window" 2>/dev/null
  for step in 1.5 space 2 space 3 Escape 3; do
    case $step in
      [0-9]*) sleep "$step" ;;
      *) xdotool key --window "$window" "$step" ;;
    esac
  done
}

# One start of each first, unmeasured: it reads the programs and libraries from disk.
launch magazine ./skarnvale >/dev/null; stop
launch bare "$bare" >/dev/null; stop
for _ in $(seq "$runs"); do
  launch magazine ./skarnvale; stop
  launch bare "$bare"; stop
done > figures
for _ in $(seq "$sessions"); do
  launch magazine ./skarnvale >/dev/null; root_menu; memory magazine; stop
  launch bare "$bare" >/dev/null; sleep 3; memory bare; stop
done >> figures
kill $server $manager 2>/dev/null
wait 2>/dev/null

# median NAME WHAT FIELD: the median of a column of the figures.
median() {
  awk -v n="$1" -v w="$2" -v f="$3" '$1 == n && $2 == w {print $f}' figures | sort -n |
    awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
# line LABEL WHAT FIELD UNIT SCALE GOAL: the medians of both and their difference.
line() {
  local m b
  m=$(median magazine "$2" "$3") b=$(median bare "$2" "$3")
  if [ -z "$m" ] || [ -z "$b" ]; then
    printf '  %-20s not measured (a program did not start)\n' "$1"
    return
  fi
  awk -v l="$1" -v m="$m" -v b="$b" -v u="$4" -v k="$5" -v g="$6" 'BEGIN {
    printf "  %-20s magazine %.1f %s, bare window %.1f %s, %+.1f %s%s\n",
           l, m / k, u, b / k, u, (m - b) / k, u, g}'
}
echo "start and memory in a window (Xvfb, Mesa software rendering, PulseAudio null sink)," \
     "medians of $runs starts and $sessions sessions of each"
line "start to first frame" start 3 ms 1 "   (goal: at most +20 ms)"
line "resident (VmRSS)" memory 3 MB 1024 "   (goal: at most +16 MB)"
line "peak (VmHWM)" memory 4 MB 1024 ""
line "proportional (PSS)" memory 5 MB 1024 ""
