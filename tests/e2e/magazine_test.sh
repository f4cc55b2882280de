# The magazine built with the test issue, on the headless host: start-up and its refusals,
# the menus walked with keys and the mouse, and every way out.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=60
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."

# run STATUS SCRIPT [machine]: runs the magazine with the script's lines, after the opening
# and followed by the closing.
run() {
  local want=$1 lines=$2 machine=${3:-}
  printf '%b\n' "$OPENING\n$lines\n$CLOSING" > script.txt
  SKARNVALE_SCRIPT=script.txt SKARNVALE_MACHINE=$machine expect_status "$want" "$MAGAZINE_TEST"
}
stdout_is() { [ "$(cat stdout.txt)" = "$1" ] || fail "standard output was: $(cat stdout.txt)"; }

# Item 1 of the root opens by itself; keys walk the five-three menu as the navigation table
# says; its back item and Esc return; Esc on the root ends the program with the farewell.
run 0 'wait 1.5
expect "TEST MENU FIVE-THREE"
expect "LEFT ONE"
press Right
wait 0.2
expect "RIGHT ONE"
expect "Left one"
press Left
press End
wait 0.2
expect "LEFT FIVE"
press 4
wait 0.2
expect "GO BACK"
press Enter
wait 1.5
expect "TEST ISSUE ROOT MENU"
expect "FIVE-THREE MENU"
press 2
press Enter
wait 1.5
expect "TEST MENU SINGLE"
press Down
wait 0.2
expect "RETURN TOO"
press Enter
wait 1.5
expect "SINGLE MENU"
press Esc
wait 1'
stdout_is "$FAREWELL"

# The mouse: a left click opens the item under it, a right click leaves, a click beside the
# items does nothing.
run 0 'wait 1.5
click right 40 20
wait 1.5
expect "TEST ISSUE ROOT MENU"
click left 60 2
wait 0.5
expect "TEST ISSUE ROOT MENU"
click left 12 15
wait 1.5
expect "TEST MENU SINGLE"
expect "GO BACK"
click left 8 7
wait 1.5
expect "TEST MENU FIVE-THREE"
press Esc
wait 1.5
expect "FIVE-THREE AGAIN"
press Esc
wait 1.5
press Esc
wait 1'
stdout_is "$FAREWELL"

# An item of a type the reader ignores shows the menu again; the exit item ends with its
# message and no farewell.
run 0 'wait 1.5
press Esc
wait 1.5
press G
press Enter
wait 2
expect "SPARE ONE"
press 3
press Enter
wait 2'
stdout_is "Vexmoor will release a fix."

# Start-up refusals and the memory limits.
run 1 '' vga=0
stdout_is "VGA Required"
run 1 '' conv=60
stdout_is "Out of memory"
run 1 'wait 1' xms=156
stdout_is "$FAREWELL
This program requires 1k more XMS."
run 1 'wait 1' xms=0
stdout_is "$FAREWELL
This program requires 157k more XMS."
# With no more than the articles' 157 KB the magazine runs without effects, after saying how
# much more the effects would need and pausing 2 s.
printf 'wait 2\n'"$OPENING"'\nexpect "TEST MENU FIVE-THREE"\nend\n' > script.txt
SKARNVALE_SCRIPT=script.txt SKARNVALE_MACHINE=xms=157 expect_status 124 "$MAGAZINE_TEST"
stdout_is "Not enough XMS for sound FX: 206K more XMS required"
run 1 '' cpu=286
stdout_is "This program requires at least a 386
$FAREWELL"

# The command line: help, and everything else ignored.
expect_status 0 "$MAGAZINE_TEST" /?
grep -q "Skarnvale │ commandline │ configuration │" stdout.txt || fail "no help banner"
[ "$(wc -l < stdout.txt)" = 7 ] || fail "the help is not seven lines"
grep -q "Thank you" stdout.txt && fail "help printed the farewell"
printf "$OPENING"'\nexpect "TEST MENU FIVE-THREE"\nend\n' > script.txt
SKARNVALE_SCRIPT=script.txt expect_status 124 "$MAGAZINE_TEST" ? /x -800 hello

# SIGTERM and SIGINT end the magazine through its exit path, as a reader leaving would. The
# signal is sent once the magazine has written its first screen, so that it has its handlers:
# a background job of this shell starts with SIGINT ignored, and a slow start (the sanitizer
# build on a busy machine) would otherwise lose the signal.
for signal in TERM INT; do
  rm -f started.txt
  printf 'wait 0.5\nscreen started.txt\n' > signal-script.txt
  SKARNVALE_TIMEOUT=1000000 SKARNVALE_SCRIPT=signal-script.txt "$MAGAZINE_TEST" > stdout.txt 2> stderr.txt &
  pid=$!
  for _ in $(seq 600); do [ -s started.txt ] && break; sleep 0.1; done
  [ -s started.txt ] || fail "the magazine wrote no screen within a minute"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "SIG$signal ended the magazine with $status"
  stdout_is "$FAREWELL"
done

# The archive is found from the end of the file: bytes inserted before it change nothing,
# bytes appended after it end the program at its first read.
archive="$(dirname "$MAGAZINE_TEST")/generated/$(basename "$MAGAZINE_TEST")/archive.bin"
length=$(stat -c %s "$archive")
size=$(stat -c %s "$MAGAZINE_TEST")
head -c $((size - length)) "$MAGAZINE_TEST" > inserted
head -c 12345 /dev/urandom >> inserted
tail -c "$length" "$MAGAZINE_TEST" >> inserted
cp "$MAGAZINE_TEST" appended
printf 'stray bytes' >> appended
chmod +x inserted appended
printf "$OPENING"'\nexpect "TEST MENU FIVE-THREE"\nend\n' > script.txt
SKARNVALE_SCRIPT=script.txt expect_status 124 ./inserted
SKARNVALE_SCRIPT=script.txt expect_status 1 ./appended
stdout_is "$FAREWELL"

# A menu record the menus cannot use is a failed read: the five-three menu, opened by itself at
# start-up, made to hold no items, or 33, ends the program at once with 1 and the farewell
# lines only, and nothing on standard error (no sanitizer report either). Its record is found
# by its scrambled counts and geometry (5 3, row 6, columns 5 30 and 48 30).
record=$(LC_ALL=C grep -obUaP '\x5e\x5b\x58\x5b\x5d\x5b\x5e\x5b\x45\x5b\x6b\x5b\x45\x5b' \
  "$MAGAZINE_TEST" | cut -d: -f1)
if [ "$(echo "$record" | wc -w)" != 1 ]; then
  fail "the five-three menu's record is not in the magazine once: \"$record\""
else
  for counts in '\x5b\x5b\x5b\x5b' '\x7a\x5b\x5b\x5b'; do  # 0 and 0, 33 and 0, scrambled
    cp "$MAGAZINE_TEST" damaged && chmod +x damaged
    printf "$counts" | dd of=damaged bs=1 seek="$record" conv=notrunc status=none
    printf "$OPENING"'\npress Down\nwait 1\nend\n' > script.txt
    SKARNVALE_SCRIPT=script.txt expect_status 1 ./damaged
    stdout_is "$FAREWELL"
    [ -s stderr.txt ] && fail "standard error: $(cat stderr.txt)"
  done
fi
finish
