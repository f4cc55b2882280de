# The pictures of the magazine built with the test issue, on the headless host: the intro and
# the title picture at start-up, the pictures flashed before items open in each of the three
# modes, none without the VESA mode for the 640x480 one, and the closing picture under its
# lens until a key.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=60
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."

# run LINES [machine]: runs the magazine with the script's lines; it must end with 0 and the
# farewell lines.
run() {
  printf '%b\n' "$1" > script.txt
  SKARNVALE_SCRIPT=script.txt SKARNVALE_MACHINE=${2:-} expect_status 0 "$MAGAZINE_TEST"
  [ "$(cat stdout.txt)" = "$FAREWELL" ] || fail "standard output was: $(cat stdout.txt)"
}
size_is() { [ "$(png_size "$1")" = "$2" ] || fail "$1 is $(png_size "$1"), wanted $2"; }

# The intro until a key, the title picture until another, then the root menu opens the
# five-three menu by itself. Items 1 to 3 flash their pictures (a second after Enter the menu
# has faded out and the picture is up), then show the menu again. Esc twice: the closing
# picture, its lens moving, until a key.
run 'wait 1
frame intro.png
press Space
wait 2
frame title.png
shot title-shot.png
press Space
wait 1.5
expect "TEST MENU FIVE-THREE"
press 1
press Enter
wait 1
frame item-320x200.png
wait 1.5
expect "TEST MENU FIVE-THREE"
press 2
press Enter
wait 1
frame item-320x240.png
shot item-320x240-shot.png
wait 1.5
press 3
press Enter
wait 1
frame item-640x480.png
shot item-640x480-shot.png
wait 1.5
expect "TEST MENU FIVE-THREE"
press Esc
wait 1.5
press Esc
wait 2
frame closing-1.png
wait 0.5
frame closing-2.png
press Space
wait 1.5'
size_is intro.png 320x200
size_is title.png 320x200
size_is item-320x200.png 320x200
size_is item-320x240.png 320x240
size_is item-640x480.png 640x480
for shot in title-shot.png item-320x240-shot.png item-640x480-shot.png; do size_is "$shot" 960x720; done
size_is closing-1.png 320x200
cmp -s closing-1.png closing-2.png && fail "the lens did not move over the closing picture"

# Without the VESA mode the 640x480 picture is skipped: the screen stays in text mode and the
# menu comes back as after any other item.
run 'wait 1
press Space
wait 2
press Space
wait 1.5
press 3
press Enter
wait 1
frame skipped.png
wait 1
expect "TEST MENU FIVE-THREE"
expect "LEFT THREE"
press Esc
wait 1.5
press Esc
wait 2
press Space
wait 1.5' vesa=0
size_is skipped.png 720x400
finish
