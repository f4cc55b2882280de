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

# The sound: the same seconds recorded on the headless host are the reference. Music is there
# from the start, and the window's recording has no silence the reference does not have,
# except where the whole machine stood still (a virtual machine's host stopping it).
printf 'record reference.wav\nwait 20\nstop-record\nend\n' > reference.txt
SKARNVALE_HOST=headless SKARNVALE_SCRIPT=reference.txt expect_status 124 "$MAGAZINE"
reference_first=$("$SOUND_CHECK" gaps reference.wav | awk '$1 == "first" {print $2}')

# The title picture as the headless host shows it, once it has faded in.
printf 'wait 1.5\npress Space\nwait 3\nshot title.png\nend\n' > title.txt
SKARNVALE_HOST=headless SKARNVALE_SCRIPT=title.txt expect_status 124 "$MAGAZINE"

cell() { echo $(( ($1 * 12) - 6 )) $(( ($2 * 288 - 144) / 10 )); }  # a text cell's middle

# The magazine (a copy: the options panel saves into it) in a window with real sound (a private
# sound server, its monitor recorded):
#   a key ends the intro; the title picture shows as on the headless host (F12 and `shot`
#   alike); another key ends it, and the editorial opens by itself; full
#   screen on and off leaves it where it was (two F12 screenshots alike); Esc to the root menu;
#   a click whose press and release come together opens the item under the pointer; then Music
#   Vol down to 0 in the options panel and Down on the root menu: its effect is heard; SIGTERM
#   ends the program through its exit path with 0.
magazine_in_window() {
  rm -rf magazine && mkdir -p magazine
  cp "$MAGAZINE" skarnvale
  quieter=()
  for _ in $(seq 17); do quieter+=(Left 0.05); done  # paced: the BIOS buffer holds 15 keys
  timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" bash "$(dirname "$0")/window_session.sh" \
    "$WORK/skarnvale" "$WORK/magazine" "$SOUND_CHECK" 40 \
    1.5 space 2.5 F12 1.2 space 3 move $(cell 40 12) 0.5 F12 1.2 F11 1 F11 1 F12 1.2 Escape 1.5 \
    move $(cell 15 14) 0.5 F12 1.2 click $(cell 15 14) 1.5 F12 1.2 Escape 1.5 \
    @panel F1 0.5 "${quieter[@]}" Escape 1.5 @move Down 1 term
  status=$?
  cd "$WORK" || exit 1
  [ "$status" = 0 ] || fail "the window session did not run ($status)"
  [ "$(cat magazine/status 2>/dev/null)" = 0 ] ||
    fail "SIGTERM ended the magazine with $(cat magazine/status 2>/dev/null): $(cat magazine/program.out)"
  grep -q "Thank you for your interest in Skarnvale." magazine/program.out || fail "no farewell"
  mapfile -t shots < <(ls magazine/skarnvale-*.png 2>/dev/null)
  if [ "${#shots[@]}" = 5 ]; then
    cmp -s "${shots[0]}" title.png || fail "the window's title picture is not the headless one"
    cmp -s "${shots[1]}" "${shots[2]}" || fail "full screen on and off moved the open article"
    cmp -s "${shots[3]}" "${shots[4]}" && fail "a quick click on the first item opened nothing"
  else
    fail "F12 wrote ${#shots[@]} screenshots, wanted 5"
  fi

  window_first=$("$SOUND_CHECK" gaps magazine/monitor.raw | awk '$1 == "first" {print $2}')
  if [ -z "$window_first" ]; then
    fail "the window played no sound at the sound server"
  else
    launched=$(awk '$1 == "launched" {print $2}' magazine/times)
    first_written=$(awk -v f="$window_first" '$1 == "size" && $3 >= (f * 48000 + 1) * 4 {
                      print $2; exit }' magazine/watch.log)
    late=$(awk -v a="$first_written" -v l="$launched" -v r="$reference_first" \
             'BEGIN {print (a - l > r + 1.5) ? 1 : 0}')
    [ "$late" = 0 ] || fail "the music began $(awk -v a="$first_written" -v l="$launched" \
                            'BEGIN {print a - l}') s after the start (the reference at $reference_first s)"
    "$SOUND_CHECK" compare magazine/monitor.raw reference.wav 5 magazine/watch.log \
      "$(awk '$1 == "panel" {print $2}' magazine/times)" > compare.txt
    grep -q "^dropouts 0$" compare.txt || fail "dropouts in the window's sound: $(grep dropout compare.txt | head -5)"
    # With the music off, the menu move's effect is the first sound after Down.
    moved=$(awk '$1 == "move" {print $2}' magazine/times)
    heard=$("$SOUND_CHECK" loud magazine/monitor.raw 64 "$moved" magazine/watch.log | awk '{print $4}')
    [ -n "$heard" ] && [ "$(awk -v h="$heard" -v m="$moved" 'BEGIN {print (h - m < 0.5)}')" = 1 ] ||
      fail "no menu-move effect at the sound server after Down (heard: ${heard:-nothing})"
  fi
}

# This machine is a virtual one whose host stops it for tens of milliseconds, often: a session
# that fails is run again, up to three times in all, and only the last one counts (the failures
# of the ones before are shown).
before=$failures
for attempt in 1 2 3; do
  failures=$before
  magazine_in_window
  [ "$failures" = "$before" ] && break
  [ "$attempt" -lt 3 ] && echo "window session $attempt failed as above; running it again" >&2
done
finish
