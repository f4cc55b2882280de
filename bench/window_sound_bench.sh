#!/usr/bin/env bash
# The window's sound, measured where a reader hears it: a copy of the magazine in a window under
# Xvfb, a private PulseAudio server with a null sink, its monitor recorded.
#   - dropouts: silences in SECONDS of music on the root menu that the same seconds recorded on
#     the headless host do not have (and that no stall of the whole machine explains);
#   - the idle share of a core: the program's CPU time over 20 s on the root menu with music;
#   - key to sound: in the options panel, Left from Music Vol 2 to 1 silences the music (with a
#     Sound Blaster, 1 writes 00h to its FM volume, as 0 does without one: then from 1 to 0); the
#     time from the key's dispatch by xdotool until the monitor's recording holds the first
#     frame of that silence (so it includes the recorder's own delay), in a short session;
#   - key to effect: then, the music off, Down on the root menu plays the menu-move effect;
#     the time from the key until the recording holds its first sound.
#
#   window_sound_bench.sh MAGAZINE SOUND_CHECK [SECONDS]   (SECONDS of music, default 60)
set -u
magazine=$1 sound_check=$2 seconds=${3:-60}
[ "$seconds" -ge 30 ] || seconds=30
work=$(mktemp -d /tmp/skarnvale-sound-bench.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cp "$magazine" "$work/skarnvale"  # the panel saves its settings into the program file

session() {  # session DIR SECONDS STEPS...: the copy of the magazine in a window
  local dir=$1 limit=$2
  shift 2
  timeout $((limit + 120)) xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$(dirname "$0")/../tests/e2e/window_session.sh" "$work/skarnvale" "$dir" \
    "$sound_check" $((limit + 60)) "$@" >/dev/null 2>&1 ||
    { echo "window sound: the session did not run"; exit 1; }
}

# The long session: the root menu with music, the first 20 s of it measured for CPU.
opening=(1.5 space 2 space 3)  # a key ends the intro, another the title picture
session "$work/long" "$seconds" "${opening[@]}" Escape 1 cpu idle0 20 cpu idle1 $((seconds - 24)) term
s=$work/long
printf 'record reference.wav\nwait %s\nstop-record\nend\n' "$seconds" > "$work/reference.txt"
(cd "$work" && SKARNVALE_HOST=headless SKARNVALE_SCRIPT=reference.txt SKARNVALE_TIMEOUT=$((seconds + 30)) \
  ./skarnvale >/dev/null 2>&1)
"$sound_check" compare "$s/monitor.raw" "$work/reference.wav" 5 "$s/watch.log" \
  "$(awk '$1 == "term" {print $2}' "$s/times")" > "$work/compare.txt"
dropouts=$(awk '$1 == "dropouts" {print $2}' "$work/compare.txt")
stalled=$(awk '$1 == "stalled" && NF == 2 {print $2}' "$work/compare.txt")
stalls=$(grep -c '^stall ' "$s/watch.log")
longest=$(awk '$1 == "stall" {d = ($3 - $2) * 1000; if (d > m) m = d} END {printf "%.0f", m}' "$s/watch.log")

# The short session: the options panel, Music Vol down to 0 and up to 2 (keys paced: the BIOS
# buffer holds 15), then Left (silence) and Right (music again) eight times; then Music Vol 0
# and Down on the root menu eight times. A short recording keeps the recorder's delay small.
keys=()
for _ in $(seq 20); do keys+=(Left 0.05); done
samples=8
latency_steps=()
for i in $(seq "$samples"); do latency_steps+=(@key$i Left 0.7 Right 1.2); done
move_steps=()
for i in $(seq "$samples"); do move_steps+=(@move$i Down 1); done
session "$work/keys" 60 "${opening[@]}" Escape 1 F1 0.5 "${keys[@]}" Right 0.05 Right 1.5 \
  "${latency_steps[@]}" Left 0.05 Left 0.5 Escape 1.5 "${move_steps[@]}" Escape 1 term
# delays MOMENT LEVEL NAME: for each key NAME1.. of the short session, the milliseconds until
# the recording's first `quiet` or `loud` moment (sound_check) after it.
delays() {
  local moment=$1 level=$2 name=$3 i t w
  for i in $(seq "$samples"); do
    t=$(awk -v k="$name$i" '$1 == k {print $2}' "$work/keys/times")
    w=$("$sound_check" "$moment" "$work/keys/monitor.raw" "$level" "$t" "$work/keys/watch.log" |
        awk '{print $4}')
    [ -n "$w" ] && awk -v w="$w" -v t="$t" 'BEGIN {printf "%.1f\n", (w - t) * 1000}'
  done
}
mapfile -t lat < <(delays quiet 32 key)
mapfile -t moves < <(delays loud 64 move)
share=$(awk -v tick="$(getconf CLK_TCK)" '$1 == "idle0" {t0 = $2; c0 = $3} $1 == "idle1" {t1 = $2; c1 = $3}
  END {printf "%.1f", 100 * (c1 - c0) / tick / (t1 - t0)}' "$s/times")

echo "window sound (Xvfb, PulseAudio null sink; the magazine's own window and audio path)"
# summary LABEL WHAT VALUES...: median and worst of the delays, with the goal.
summary() {
  local label=$1 what=$2
  shift 2
  if [ "$#" -gt 0 ]; then
    printf '%s\n' "$@" | sort -n | awk -v n="$#" -v l="$label" -v w="$what" '{v[NR] = $1}
      END {printf "  %-17s median %.1f ms, max %.1f ms over %d %s   (goal: at most 30 ms)\n",
           l, v[int((n + 1) / 2)], v[n], n, w}'
  else
    printf '  %-17s not measured (nothing followed the keys)\n' "$label"
  fi
}
summary "key to sound" keys "${lat[@]}"
summary "key to effect" "menu moves" "${moves[@]}"
echo "  dropouts          $dropouts in $seconds s of music   (goal: none in 10 minutes)"
echo "                    besides $stalled silences where the whole machine stood still" \
     "($stalls stalls over 5 ms, the longest $longest ms)"
echo "  idle share        $share % of a core, root menu with music   (goal: at most 3 %)"
