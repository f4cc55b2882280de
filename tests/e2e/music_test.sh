# Music on the headless host: the saved tune starts with the magazine and plays on past the
# intro and the title picture, through the menus and an article; without the FM synthesiser
# the program runs silently.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=60

# The loudest sample of a WAV file's data (16-bit little-endian after the 44-byte header).
peak() { od -An -v -t d2 -j 44 "$1" | tr -s ' ' '\n' | awk '$1 != "" { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'; }

cat > play.txt <<'SCRIPT'
wait 1
press Space
wait 2
press Space
wait 1.5
record menu.wav
wait 2
stop-record
press Esc
wait 1.5
press 4
press Enter
wait 1.5
record article.wav
hold Down 1.5
stop-record
end
SCRIPT
SKARNVALE_SCRIPT=play.txt expect_status 124 "$MAGAZINE_TEST"
# The test issue has sound effects, so the music's volume is the card's mixer's: at the default
# Music Vol (step 11 of 15, -8 dB) the test tunes peak at about 2000.
for wav in menu.wav article.wav; do
  p=$(peak "$wav")
  [ "$p" -gt 300 ] || fail "$wav is silent (peak $p)"
  [ "$p" -lt 32000 ] || fail "$wav clips (peak $p)"
done

SKARNVALE_SCRIPT=play.txt SKARNVALE_MACHINE=opl=0 expect_status 124 "$MAGAZINE_TEST"
[ "$(peak menu.wav)" = 0 ] || fail "music without the FM synthesiser"
finish
