#!/usr/bin/env bash
# The maze game against the article viewer's scrolling in a real window under Xvfb (with the
# window session's sound server), each measured as the program's share of a core:
#   - the game: the tests' maze game program, the bot playing, over 20 s of play;
#   - the viewer: the editorial (it opens by itself) scrolled two pages down and two back up by
#     PgDn and PgUp (each a page of 400 scan lines, smoothly, in about 0.6 s) pressed every
#     0.65 s, over about 10 s, with the music playing.
# Both redraw the picture 70 times a second; in the window most of the cost is presenting it.
#
#   game_window_bench.sh MAZE_GAME_DEMO MAGAZINE SOUND_CHECK
set -u
demo=$1 magazine=$2 sound_check=$3
work=$(mktemp -d /tmp/skarnvale-game-bench.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cp "$magazine" "$work/skarnvale"

session() {  # session PROGRAM DIR STEPS...
  local program=$1 dir=$2
  shift 2
  timeout 150 xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$(dirname "$0")/../tests/e2e/window_session.sh" "$program" "$dir" "$sound_check" 90 \
    "$@" >/dev/null 2>&1 || { echo "maze game bench: a window session did not run"; exit 1; }
}
share() {  # share DIR FROM TO: percent of a core between two cpu marks
  awk -v tick="$(getconf CLK_TCK)" -v a="$2" -v b="$3" '$1 == a {t0 = $2; c0 = $3}
    $1 == b {t1 = $2; c1 = $3} END {printf "%.1f", 100 * (c1 - c0) / tick / (t1 - t0)}' "$1/times"
}

SKARNVALE_MAZE_BOT=1 SKARNVALE_MAZE_GAMES=100 session "$demo" "$work/game" 3 cpu g0 20 cpu g1 term
pages=()
for _ in $(seq 4); do pages+=(Next 0.65 Next 0.65 Prior 0.65 Prior 0.65); done
# A key ends the intro, another the title picture; then the editorial is open.
session "$work/skarnvale" "$work/viewer" 1.5 space 2 space 3 2 cpu v0 "${pages[@]}" cpu v1 \
  F12 0.5 Escape 1 term
game=$(share "$work/game" g0 g1)
viewer=$(share "$work/viewer" v0 v1)
echo "maze game in a window (Xvfb): $game % of a core at 70 frames a second," \
     "$(awk -v s="$game" 'BEGIN {printf "%.0f", s / 100 / 70 * 1e6}') us a frame"
echo "viewer scrolling in a window (Xvfb): $viewer % of a core   (goal: the game at most this)"
