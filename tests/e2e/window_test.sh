# Programs in a real window under Xvfb: they open, take keys, answer F12 with a screenshot and
# end with Esc through their exit path.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=sdl SDL_AUDIODRIVER=dummy

# in_window DIR PROGRAM KEYS...: runs PROGRAM in a window from DIR, sends the keys (a number
# waits that many seconds) and waits for the program to end; its exit status is returned.
in_window() {
  local dir=$1 program=$2
  shift 2
  mkdir -p "$dir" && cd "$dir" || return 99
  cat > drive.sh <<'DRIVE'
program=$1
shift
"$program" >program.out 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Skarnvale$' | head -1)
[ -n "$window" ] || { kill $pid; exit 90; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
for key in "$@"; do
  case $key in
    [0-9]*) sleep "$key" ;;
    *) xdotool key --window "$window" "$key" ;;
  esac
done
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && { kill $pid; exit 91; }
wait $pid
DRIVE
  timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash drive.sh "$program" "$@"
  local status=$?
  cd "$WORK" || return 99
  return $status
}

# The test program: a key, F12, Esc.
in_window demo "$PROGRAM" 1 p 0.3 F12 1 Escape
status=$?
[ "$status" = 0 ] || fail "the test program's window run ended with $status: $(cat demo/program.out)"
shot=$(ls demo/skarnvale-*.png 2>/dev/null | head -1)
[ -n "$shot" ] && [ "$(png_size "$shot")" = 960x720 ] || fail "F12 wrote no 960x720 screenshot"

# The magazine: the editorial opens by itself, F12 takes its picture, Esc goes back to the
# root menu and Esc again leaves through the farewell lines.
in_window magazine "$MAGAZINE" 3 F12 1 Escape 1.5 Escape
status=$?
[ "$status" = 0 ] || fail "the magazine's window run ended with $status: $(cat magazine/program.out)"
grep -q "Thank you for your interest in Skarnvale." magazine/program.out || fail "no farewell"
ls magazine/skarnvale-*.png >/dev/null 2>&1 || fail "F12 wrote no screenshot of the magazine"
finish
