# A session of a program in a real window with real sound, run inside an X display (xvfb-run)
# with a window manager (so that full screen is a real change of the window): a private
# PulseAudio server with a null sink in DIR/run, its monitor recorded to
# DIR/monitor.raw (16-bit stereo, 48 kHz) with a watch log of the recording and of stalls of the
# machine in DIR/watch.log, and the program driven with xdotool.
#
#   bash window_session.sh PROGRAM DIR SOUND_CHECK SECONDS STEP...
#
# SECONDS bounds the whole session. Steps, in order:
#   N            sleep N seconds
#   KEY          a key pressed and released (xdotool's names: Escape, F1, Left ...)
#   @NAME KEY    the key, and "NAME T" in DIR/times: when it had been sent (monotonic clock)
#   move X Y     the pointer to (X, Y) of the window
#   click X Y    the pointer to (X, Y) and a left click whose press and release come together
#   cpu NAME     "NAME T TICKS WAKES" in DIR/times: the clock, the program's CPU time in ticks
#                and how often its threads have gone to sleep and woken up
#   term         SIGTERM to the program, and "term T" in DIR/times
# The program runs in DIR; its output goes to DIR/program.out, its exit status to DIR/status;
# "launched T" in DIR/times says when it was started.
program=$(realpath "$1") dir=$2 sound_check=$(realpath "$3") seconds=$4
shift 4
mkdir -p "$dir/run" && cd "$dir" || exit 99
: > times
export XDG_RUNTIME_DIR=$dir/run HOME=$dir PULSE_SERVER=unix:$dir/run/pulse.sock
export SDL_AUDIODRIVER=pulseaudio SKARNVALE_HOST=sdl
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no ${SESSION_PULSE_LOG:+-vvvv --log-time=1} \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/run/pulse.sock" \
  -L "module-null-sink sink_name=session rate=48000 channels=2" >pulse.log 2>&1 &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "no sound server: $(tail -3 pulse.log)" >&2; exit 92; }

: > monitor.raw
"$sound_check" watch "$seconds" monitor.raw > watch.log &
watcher=$!
parec -d session.monitor --format=s16le --rate=48000 --channels=2 --latency-msec=${SESSION_CAPTURE_MS:-5} \
  > monitor.raw 2>parec.log &
recorder=$!
sleep 0.3

openbox >/dev/null 2>&1 &
manager=$!
sleep 0.3

echo "launched $("$sound_check" now)" >> times
"$program" >program.out 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Skarnvale$' | head -1)
[ -n "$window" ] || { kill $pid; exit 90; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

while [ $# -gt 0 ]; do
  step=$1
  shift
  case $step in
    [0-9]*) sleep "$step" ;;
    @*) xdotool key --window "$window" "$1"
        echo "${step#@} $("$sound_check" now)" >> times
        shift ;;
    move) xdotool mousemove --window "$window" "$1" "$2"; shift 2 ;;
    click) xdotool mousemove --window "$window" "$1" "$2" click 1; shift 2 ;;
    cpu) echo "$1 $("$sound_check" now) $(awk '{print $14 + $15}' /proc/$pid/stat)" \
           "$(cat /proc/$pid/task/*/status | awk '$1 == "voluntary_ctxt_switches:" {n += $2} END {print n}')" >> times
         shift ;;
    term) echo "term $("$sound_check" now)" >> times
          kill -TERM $pid ;;
    *) xdotool key --window "$window" "$step" ;;
  esac
done
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && { kill -9 $pid; echo 91 > status; }
wait $pid
code=$?
[ -s status ] || echo $code > status
sleep 0.2
kill $recorder $watcher $server $manager 2>/dev/null
wait
exit 0
