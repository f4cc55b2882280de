# The article viewer and the search of the magazine built with the test issue, on the headless
# host: scroll limits, the 200-row window, extended memory, held keys, clicks and searches.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=120

# scene NAME LINES: runs the magazine (past its opening, its first menu left with Esc) with
# the lines; every `screen` of the lines is written as NAME-N.txt.
scene() {
  local name=$1 lines=$2
  printf "$OPENING"'\npress Esc\nwait 1.5\n%b\nend\n' "$lines" > "$name.script"
  SKARNVALE_SCRIPT="$name.script" expect_status 124 "$MAGAZINE_TEST"
}
line() { sed -n "${2}p" "$1"; }  # line N of a screen file
has() { grep -q -- "$2" "$1" || fail "$1 lacks \"$2\": $(cat "$1")"; }

# 25 rows do not scroll; 26 rows scroll by exactly one row; PgDn then moves one row, not 25.
scene short 'press 5\npress Enter\nwait 1.5\nhold Down 2\nscreen short-25.txt\npress Esc\nwait 1.5
press 6\npress Enter\nwait 1.5\npress PgDn\nwait 1.5\nscreen short-26.txt\nhold Up 2\nscreen short-26-top.txt'
line short-25.txt 2 | grep -q "Row 1 of 25" || fail "a 25-row article scrolled: $(line short-25.txt 2)"
line short-26.txt 1 | grep -q "Row 1 of 26" || fail "26 rows: top is $(line short-26.txt 1)"
line short-26.txt 25 | grep -q "Row 25 of 26" || fail "26 rows: bottom is $(line short-26.txt 25)"
has short-26-top.txt "Press F1 for Options"

# 250 rows: held Down crosses row 100 with the text intact, End reaches the last 25 rows,
# Home goes back to the top through the window moves.
scene long 'press 7\npress Enter\nwait 1.5\nhold Down 6.5\nscreen long-down.txt\nhold End 8\nscreen long-end.txt
hold Home 8\nscreen long-home.txt'
first=$(line long-down.txt 1 | grep -o 'Row [0-9]*' | grep -o '[0-9]*')
[ -n "$first" ] && [ "$first" -gt 100 ] || fail "holding Down 6.5 s did not pass row 100: $(line long-down.txt 1)"
for n in $(seq 1 25); do
  want="Row $((first + n - 1)) of 250"
  line long-down.txt "$n" | grep -q "$want" || fail "after the window moved, line $n is not \"$want\""
done
line long-end.txt 25 | grep -q "Row 249 of 250" || fail "End: bottom is $(line long-end.txt 25)"
line long-end.txt 1 | grep -q "Row 225 of 250" || fail "End: top is $(line long-end.txt 1)"
has long-home.txt "Press F1 for Options"
line long-home.txt 2 | grep -q "Row 1 of 250" || fail "Home: second line is $(line long-home.txt 2)"

# 401 rows live in extended memory: the last row is reached and row 0 shows the status line
# when the window comes back to the top. A left click leaves the viewer.
scene xms 'press 8\npress Enter\nwait 1.5\nhold End 9\nscreen xms-end.txt\nhold Home 9\nscreen xms-home.txt
click left 40 12\nwait 1.5\nscreen xms-menu.txt'
line xms-end.txt 25 | grep -q "Row 400 of 401" || fail "401 rows: bottom is $(line xms-end.txt 25)"
has xms-home.txt "Press F1 for Options"
has xms-menu.txt "TEST ISSUE ROOT MENU"

# 1004 rows, the most extended memory holds: End, PgDn and Down held to the end each show the
# article's own last 25 rows, 979 to 1003, though the window's last half reaches within a few
# rows of the end of extended memory.
for way in End:25 PgDn:35 Down:60; do
  key=${way%%:*}
  scene "longest-$key" "press H\npress Enter\nwait 1.5\nhold $key ${way##*:}\nscreen longest-$key.txt"
  for n in $(seq 1 25); do
    want="Row $((978 + n)) of 1004"
    line "longest-$key.txt" "$n" | grep -q "$want" ||
      { fail "1004 rows, $key: line $n is \"$(line "longest-$key.txt" "$n")\", not \"$want\""; break; }
  done
done

# Menu search: typed in any case, a match is shown on its own screen with its section's label;
# N goes on into the next article; Esc stops the whole search.
scene menu-search 'press E\npress Enter\nwait 1\ntype "BothMark"\npress Enter\nwait 1\nscreen search-1.txt
press N\nwait 1\nscreen search-2.txt\npress Esc\nwait 1.5\nscreen search-menu.txt'
has search-1.txt "JUNE 18:   N - Next   Esc - Abort"
has search-2.txt "JUNE 22:   N - Next   Esc - Abort"
has search-menu.txt "TEST ISSUE ROOT MENU"
grep -q "Search:" search-menu.txt && fail "the search prompt stayed on the menu"
scene lower 'press E\npress Enter\nwait 1\ntype "KELPMARKER"\npress Enter\nwait 1\nscreen lower.txt'
has lower.txt "JUNE 16:"
line lower.txt 12 | grep -qi "kelpmarker" || fail "the match is not on screen row 12: $(cat lower.txt)"

# Viewer search: S on a diary, a match, and back to the article.
scene viewer-search 'press A\npress Enter\nwait 1.5\npress S\nwait 0.3\ntype "twinmark"\npress Enter\nwait 1
screen viewer-1.txt\npress N\nwait 1.5\nscreen viewer-2.txt'
has viewer-1.txt "JUNE 14:"
has viewer-2.txt 'Press "S" to Search'
grep -q "N - Next" viewer-2.txt && fail "the second match on a row was shown"
finish
