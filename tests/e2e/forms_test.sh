# The sample issue's forms and quiz, on the headless host: each form filled in through the
# menus and saved, the saved file compared byte for byte with the one kept in forms/ beside
# this script; the quiz answered, its reviews and score read off the screen.
#
# The kept files follow from the drawings in issue/forms/ and the keys below: one line per
# form row, colours dropped, trailing blanks and zero bytes dropped, CR LF; a chosen box is
# code 251, a box cleared by a later choice or an emptied grid entry code 0.
EXPECTED=$(cd "$(dirname "$0")/forms" && pwd)
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=300

cp "$MAGAZINE" magazine && chmod +x magazine

# scene NAME LINES: runs the magazine past its opening to the root menu, then the lines; every
# `screen` of the lines is written where the script says.
scene() {
  local name=$1 lines=$2
  printf "$OPENING"'\npress Esc\nwait 1.5\n%b\nend\n' "$lines" > "$name.script"
  SKARNVALE_SCRIPT="$name.script" expect_status 124 ./magazine
}
# keys N KEY...: each key pressed, then a pause long enough for the page to glide.
keys() {
  local k
  for k in "$@"; do printf 'press %s\\nwait 0.4\\n' "$k"; done
}
same() {  # same FILE: the saved file is the kept one, byte for byte
  if [ ! -f "$1" ]; then
    fail "$1 was not saved: $(ls)"
  elif ! cmp -s "$1" "$EXPECTED/$1"; then
    fail "$1 differs from the kept one: $(cmp "$1" "$EXPECTED/$1"; cmp -l "$1" "$EXPECTED/$1" | head -5)"
  fi
}
line() { sed -n "${2}p" "$1"; }
on_line() {  # on_line FILE N TEXT
  line "$1" "$2" | grep -qF -- "$3" || fail "$1, line $2 is \"$(line "$1" "$2")\", not \"$3\""
}

# The voting form: one answer in each question but the fifth, a choice changed in the third
# (the first answer cleared to a zero byte); choosing in the last question opens the command
# area, F8 the save dialog with VOTING.KVD offered, Enter saves. Saved a second time, the
# name is asked about before the file is replaced.
VOTE="press 8\npress Enter\nwait 1.5\npress 1\npress Enter\nwait 2.5
$(keys Down Down Enter Enter Enter Up Up Space Down Down Enter Down Down Down Down Down Enter \
  Enter Enter Enter Enter)
wait 1\nscreen vote-command.txt\npress F8\nwait 0.5\nscreen vote-save.txt\npress Enter\nwait 2"
scene vote "$VOTE\nscreen vote-menu.txt"
grep -qF "F8-Save  F10-Abort  Esc-Resume" vote-command.txt ||
  fail "no command area after the last question: $(cat vote-command.txt)"
grep -qF "VOTING.KVD" vote-save.txt || fail "VOTING.KVD is not offered: $(cat vote-save.txt)"
grep -qF "how you voted in issue 6" vote-menu.txt || fail "the menu did not come back: $(cat vote-menu.txt)"
same VOTING.KVD
scene vote-again "$VOTE\nscreen vote-overwrite.txt\npress Y\nwait 2"
grep -qF "Overwrite VOTING.KVD? [Y/N/Abort]" vote-overwrite.txt ||
  fail "saving over VOTING.KVD asked nothing: $(cat vote-overwrite.txt)"
same VOTING.KVD

# The member form: Tab from the start to the first box, Space ticks it and skips its partner;
# the third box ticked, the fourth passed; six characters fill the short line. Tab on the last
# line scrolls to the end and opens the command area; the alias is typed in small letters and
# saved in capitals with .FRM; then the club card shows until a key.
scene member "press 9\npress Enter\nwait 1.5\npress 2\npress Enter\nwait 2.5
$(keys Tab Space Space Tab)
type \"486DX2x\"\nwait 0.3\npress Tab\nwait 0.4\ntype \"Halibut\"\npress Tab\nwait 0.4
type \"Driftnet\"\npress Tab\nwait 0.4\ntype \"Tidewater BBS, user 1234\"\npress Tab\nwait 1
screen member-end.txt\npress F8\nwait 0.5\ntype \"halibut\"\nwait 0.3\nscreen member-save.txt
press Enter\nwait 3\npress Space\nwait 2.5\nscreen member-menu.txt"
grep -qF "F8-Save  F10-Abort  Esc-Resume" member-end.txt || fail "no command bar: $(cat member-end.txt)"
grep -qF "ALIAS.FRM" member-end.txt || fail "the end of the form is not in view: $(cat member-end.txt)"
grep -qF "HALIBUT_.FRM (Please enter your alias)" member-save.txt ||
  fail "the alias is not shown in capitals: $(cat member-save.txt)"
grep -qF "you wrote, we answered" member-menu.txt || fail "no menu after the card: $(cat member-menu.txt)"
same HALIBUT.FRM

# The application form: the pair, the digit fields (a letter refused), the grid with two rows
# left unticked (their entries emptied as the cursor passes), the last grid row's numbers, two
# lines of free text (a third added and taken away again), then Esc, F8 and the alias.
scene application "press 9\npress Enter\nwait 1.5\npress 3\npress Enter\nwait 2.5
type \"Halibut of Driftnet\"\npress Tab\nwait 0.4\ntype \"Tidewater BBS\"\npress Tab\nwait 0.4
press Space\nwait 0.4\ntype \"0x7\"\npress Tab\nwait 0.4\ntype \"12\"\npress Tab\nwait 0.4
$(keys Space Space Tab Space Tab Space Tab Space Tab Tab Space Space Tab Tab Space)
type \"10\"\npress Tab\nwait 0.4\ntype \"4\"\npress Tab\nwait 0.4\ntype \"300\"\npress Tab\nwait 0.4
type \"Slack Water, 1996\"\npress Tab\nwait 0.4\ntype \"Harbourlight 96\"\npress Tab\nwait 0.6
type \"I would like to write the next workshop.\"\npress Enter\nwait 0.6
type \"On palette fades, of course.\"\npress Enter\nwait 0.6\nscreen application-grown.txt
$(keys Up Esc)
wait 0.5\npress F8\nwait 0.5\ntype \"halibut\"\npress Enter\nwait 2\nscreen application-menu.txt"
grep -qF "you wrote, we answered" application-menu.txt || fail "the menu did not come back: $(cat application-menu.txt)"
same HALIBUT.APP
[ -f HALIBUT.FRM ] && same HALIBUT.FRM  # the member form's file is left alone

# The quiz: nine questions answered, the second wrongly (B for A), the eighth left out; ticking
# the last question's answer asks "Are you done?"; Y reviews question 2, then question 8, each
# framed around its own text (the view glides a row at a time to it), and then the score.
scene quiz "press A\npress Enter\nwait 2.5
$(keys Down Down Down Enter Down Enter Down Enter Down Down Down Enter Down Enter Down Down \
  Enter Enter Down Down Down Down Down Enter Down Down Enter)
wait 1\nscreen quiz-done.txt\npress Y\nwait 4\nscreen quiz-review-2.txt\npress Space\nwait 4
screen quiz-review-8.txt\npress Space\nwait 2\nscreen quiz-score.txt\npress Space\nwait 2
screen quiz-menu.txt"
grep -qF "Are you done? (Y/N)" quiz-done.txt || fail "no done prompt: $(cat quiz-done.txt)"
on_line quiz-review-2.txt 7 "You missed #2:"
on_line quiz-review-2.txt 9 "Paper Lanterns came second in the 64k intro competition."
on_line quiz-review-2.txt 12 "A  4,091 bytes"
on_line quiz-review-2.txt 18 "The answer you gave was \"B\""
on_line quiz-review-2.txt 19 "The correct answer was \"A\""
on_line quiz-review-8.txt 7 "You missed #8:"
on_line quiz-review-8.txt 9 "The harbour cat that slept on the compo desk's monitor"
on_line quiz-review-8.txt 18 "You didn't give an answer."
on_line quiz-review-8.txt 19 "The correct answer was \"D\""
on_line quiz-score.txt 12 "You scored 8/10."
grep -qF "Press F1 for Options" quiz-menu.txt || fail "the menu did not come back: $(cat quiz-menu.txt)"
finish
