# The test program on the headless host: a script drives it, and its screens, pictures, port
# log and exit statuses show what it did.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless

cat > drive.txt <<'SCRIPT'
# draw, read keys, change the palette, click, switch to mode 13h and back
wait 0.5
screen start.txt
shot start.png
frame start-frame.png
press Up
wait 0.2
expect "Extended key: 0, 72"
type "Hi"
wait 0.3
expect "Key: 105 'i'"
portlog ports.txt 3C8-3C9
press P
wait 0.1
stop-portlog
click left 10 5
wait 0.2
expect "Click at column 10, row 5"
expect-not "Waiting for a key"
press G
wait 0.3
frame mode13.png
press Space
wait 0.3
expect "Virtual PC test program"
press Esc
SCRIPT
SKARNVALE_SCRIPT=drive.txt expect_status 0 "$PROGRAM"
grep -q "Virtual PC test program" start.txt || fail "the text screen lacks the title"
[ "$(wc -l < start.txt)" = 25 ] || fail "the text screen has $(wc -l < start.txt) lines"
head -1 start.txt | grep -q "^╔═*╗$" || fail "the frame's top line is wrong: $(head -1 start.txt)"
[ "$(png_size start.png)" = 960x720 ] || fail "the shot is $(png_size start.png)"
[ "$(png_size start-frame.png)" = 720x400 ] || fail "the text frame is $(png_size start-frame.png)"
[ "$(png_size mode13.png)" = 320x200 ] || fail "the mode 13h frame is $(png_size mode13.png)"
# P writes colour 1 as 63, 32, 0 through the DAC's ports.
[ "$(awk '{print $2, $3}' ports.txt | tr '\n' ' ')" = "968 1 969 63 969 32 969 0 " ] ||
  fail "the port log is $(cat ports.txt)"

# A failed expectation ends the run with 3, `end` and the time limit with 124.
printf 'wait 0.3\nexpect "No such text"\n' > expect.txt
SKARNVALE_SCRIPT=expect.txt expect_status 3 "$PROGRAM"
grep -q 'No such text' stderr.txt || fail "a failed expectation does not say what it missed"
printf 'wait 0.3\nend\n' > end.txt
SKARNVALE_SCRIPT=end.txt expect_status 124 "$PROGRAM"
SKARNVALE_TIMEOUT=2 expect_status 124 "$PROGRAM"
printf 'jump 3\n' > bad.txt
SKARNVALE_SCRIPT=bad.txt expect_status 2 "$PROGRAM"
grep -q 'bad.txt:1' stderr.txt || fail "a bad script line is not named"

# Without a display the window host says how to run headless and ends with 1.
expect_status 1 env -u DISPLAY -u WAYLAND_DISPLAY SKARNVALE_HOST=sdl "$PROGRAM"
grep -q 'SKARNVALE_HOST=headless' stderr.txt || fail "no hint at the headless host"
[ "$(wc -l < stderr.txt)" = 1 ] || fail "more than one line without a display"
finish
