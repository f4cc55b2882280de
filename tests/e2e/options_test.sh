# The options panel of the magazine built with the test issue, on the headless host: F1 from
# a menu and from the viewer, keys and clicks, the settings kept in the program file from one
# run to the next, printing through the panel, and a program file that cannot be written.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=60

# The magazine writes its settings into its own file: every run here uses a copy.
cp "$MAGAZINE_TEST" magazine && chmod +x magazine
cp magazine original

# scene NAME LINES [PROGRAM]: runs the program (default: the copy) past its opening with the
# lines and `end`.
scene() {
  local name=$1 lines=$2 program=${3:-./magazine}
  printf "$OPENING"'\n%b\nend\n' "$lines" > "$name.script"
  SKARNVALE_SCRIPT="$name.script" expect_status 124 "$program"
}
line() { sed -n "${2}p" "$1"; }  # line N of a screen file
has() { grep -qF -- "$2" "$1" || fail "$1 lacks \"$2\": $(cat "$1")"; }
# n copies of a string
times() { local s="" i; for ((i = 0; i < $1; i++)); do s+=$2; done; printf '%s' "$s"; }
# "[" levels of blocks, the rest of `width` dots "]"
field() { printf '[%s%s]' "$(times "$1" █)" "$(times $(($2 - $1)) ·)"; }

# F1 on a menu opens the panel with the issue's first settings; Esc shows the menu again.
scene menu 'press F1\nwait 1.5\nscreen menu-panel.txt\npress Esc\nwait 1.5\nscreen menu-after.txt'
has menu-panel.txt "[  OPTIONS  ]"
has menu-panel.txt "Use Left and Right Arrow Keys"
has menu-panel.txt "Back to Main Menu"
has menu-panel.txt "Music Vol $(field 12 16)"
has menu-panel.txt "Brightness $(field 7 15)"
has menu-panel.txt "[Standard]"
has menu-panel.txt "Rotate Music [OFF/on]"
has menu-after.txt "TEST MENU FIVE-THREE"

# F1 and the right button in the viewer open the panel over the article, which comes back.
scene viewer 'press Esc\nwait 1.5\npress 4\npress Enter\nwait 1.5\npress F1\nwait 1.5
screen viewer-panel.txt\npress Esc\nwait 1.5\nscreen viewer-after.txt\nclick right 40 12\nwait 1.5
screen viewer-right.txt\npress Esc\nwait 1.5\nscreen viewer-again.txt'
has viewer-panel.txt "Print Article"
has viewer-panel.txt "[  OPTIONS  ]"
has viewer-after.txt "end of row 1"
has viewer-after.txt "Press F1 for Options"
has viewer-right.txt "[  OPTIONS  ]"
has viewer-again.txt "end of row 1"

# Keys and a click change the settings; closing writes them into the program file, and the
# next run starts with them.
scene change 'press F1\nwait 1.5\npress Right\nwait 0.2\npress 4\npress Enter\nwait 0.2
press 8\npress Left\nwait 0.2\nclick left 31 15\nwait 0.5\nscreen change-panel.txt\npress Esc\nwait 1.5'
has change-panel.txt "Music Vol $(field 13 16)"
has change-panel.txt "Rotate Music [off/ON]"
has change-panel.txt "[·Script·]"
has change-panel.txt "Brightness $(field 8 15)"
scene again 'press F1\nwait 1.5\nscreen again-panel.txt\npress Esc\nwait 1'
for text in "Music Vol $(field 13 16)" "Rotate Music [off/ON]" "[·Script·]" "Brightness $(field 8 15)"; do
  has again-panel.txt "$text"
done

# Several more saves later the copy is still the whole magazine: only the settings record
# differs from the original, and the articles still open.
scene more 'press F1\nwait 1.5\npress Esc\nwait 1.5\npress F1\nwait 1.5\npress 1\npress Left\nwait 0.2
press Esc\nwait 1.5\npress F1\nwait 1.5\npress Esc\nwait 1.5\npress Esc\nwait 1.5\npress 4\npress Enter
wait 1.5\nscreen more-article.txt'
has more-article.txt "end of row 1"
[ "$(stat -c %s magazine)" = "$(stat -c %s original)" ] || fail "the program file changed its size"
differing=$(cmp -l original magazine | wc -l)
[ "$differing" -ge 1 ] && [ "$differing" -le 7 ] || fail "$differing bytes differ from the original"
[ -x magazine ] || fail "the program file lost its permissions"

# Printing the 3-row article through the panel: three lines of 79 characters, the first
# carrying the status line.
SKARNVALE_PRINTER=printer.txt scene print 'press Esc\nwait 1.5\npress 4\npress Enter\nwait 1.5
press F1\nwait 1.5\npress 5\npress Enter\nwait 0.3\nexpect "Print - Are you sure? (Y/N)"\npress Y
wait 1\nexpect "Print Article"\npress Esc\nwait 1.5'
[ "$(wc -l < printer.txt)" = 3 ] || fail "printed $(wc -l < printer.txt) lines: $(cat printer.txt)"
awk '{ sub(/\r$/, ""); if (length($0) != 79) exit 1 }' printer.txt || fail "a printed line is not 79 characters"
head -n 1 printer.txt | grep -q '^  Press F1 for Options' || fail "first printed line: $(head -n 1 printer.txt)"

# A printer that fails says so in a box over the panel.
SKARNVALE_PRINTER=$PWD/missing/printer.txt scene print-error 'press Esc\nwait 1.5\npress 4
press Enter\nwait 1.5\npress F1\nwait 1.5\npress 5\npress Enter\nwait 0.3\npress Y\nwait 1
expect "  Print error !  "\npress Space\nwait 0.5\nexpect-not "Print error"\nexpect "Print Article"'

# A program file that cannot be written: closing the panel ends the program with the
# run-time I/O error. The copy lies in a directory that takes no new files (the new copy of
# the program file cannot be made); root needs the immutable attribute for that.
locked=$(mktemp -d)
unlock() { chattr -i "$locked" 2>/dev/null; chmod u+w "$locked"; rm -rf "$locked"; }
trap unlock EXIT
cp original "$locked/magazine"
chmod a-w "$locked"
touch "$locked/probe" 2>/dev/null && { rm -f "$locked/probe"; chattr +i "$locked" 2>/dev/null; }
if touch "$locked/probe" 2>/dev/null; then
  echo "note: no directory can be made unwritable here; the unit tests cover the write failure"
else
  printf "$OPENING"'\npress F1\nwait 1.5\npress Right\npress Esc\nwait 2\n' > locked.script
  SKARNVALE_SCRIPT=locked.script expect_status 101 "$locked/magazine"
  grep -q "^Runtime error 101" stdout.txt || fail "no run-time error: $(cat stdout.txt)"
  cmp -s original "$locked/magazine" || fail "the unwritable program file changed"
fi
finish
