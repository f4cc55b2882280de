# The test program in a real window under Xvfb: it opens, takes keys, answers F12 with a
# screenshot and ends with Esc through its exit path.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=sdl SDL_AUDIODRIVER=dummy
cat > drive.sh <<'DRIVE'
"$1" >program.out 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Skarnvale$' | head -1)
[ -n "$window" ] || { kill $pid; exit 90; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1
xdotool key --window "$window" p
sleep 0.3
xdotool key --window "$window" F12
sleep 1
xdotool key --window "$window" Escape
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && { kill $pid; exit 91; }
wait $pid
DRIVE
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash drive.sh "$PROGRAM"
status=$?
[ "$status" = 0 ] || fail "the window run ended with $status: $(cat program.out 2>/dev/null)"
shot=$(ls skarnvale-*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "F12 wrote no screenshot"
[ -n "$shot" ] && [ "$(png_size "$shot")" = 960x720 ] || fail "the screenshot is not 960x720"

# The magazine in the window: the editorial opens by itself, F12 takes its picture, Esc goes
# back to the root menu and Esc again leaves through the farewell lines.
mkdir magazine && cd magazine || exit 1
cat > drive.sh <<'DRIVE'
"$1" >program.out 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Skarnvale$' | head -1)
[ -n "$window" ] || { kill $pid; exit 90; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 3
xdotool key --window "$window" F12
sleep 1
xdotool key --window "$window" Escape
sleep 1.5
xdotool key --window "$window" Escape
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
kill -0 $pid 2>/dev/null && { kill $pid; exit 91; }
wait $pid
DRIVE
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash drive.sh "$MAGAZINE"
status=$?
[ "$status" = 0 ] || fail "the magazine's window run ended with $status: $(cat program.out 2>/dev/null)"
grep -q "Thank you for your interest in Skarnvale." program.out || fail "no farewell after Esc"
ls skarnvale-*.png >/dev/null 2>&1 || fail "F12 wrote no screenshot of the magazine"
finish
