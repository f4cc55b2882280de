# Faults on the headless host, each reaching its own end with nothing lost: every read of the
# program file failing in turn over a tour of the magazine built with the test issue, a
# printer that takes no bytes, a directory that takes no files, a full file system, and the
# devices the machine can lack.
#
# The tour's reads are enumerated from a clean run (SKARNVALE_FAULTS=readlog=FILE). By
# default the first and the last read of each place the program reads at (a run of reads
# that follow on from each other) fails in turn; the long form fails every read:
#   SKARNVALE_FAULT_READS=all ctest --test-dir build -R e2e.faults -V
KEPT=$(cd "$(dirname "$0")/forms" && pwd)
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=300
unset SKARNVALE_FAULTS BLASTER
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."
stdout_is() { [ "$(cat stdout.txt)" = "$1" ] || fail "$2: standard output was: $(cat stdout.txt)"; }
same_file() { cmp -s "$1" "$2" || fail "$3: $1 is not $2 ($(cmp "$1" "$2" 2>&1 | head -1))"; }

# Directories made for a case: unmounted, unlocked and removed at the end.
MADE=()
cleanup() {
  local dir
  for dir in "${MADE[@]}"; do
    mountpoint -q "$dir" && umount "$dir"
    chattr -i "$dir" 2> /dev/null
    chmod u+w "$dir" 2> /dev/null
    rm -rf "$dir"
  done
}
trap cleanup EXIT
# made_dir NAME: a new directory, its path in the variable NAME (not in a subshell, so that
# the cleanup knows it).
made_dir() {
  local -n into=$1
  into=$(mktemp -d)
  MADE+=("$into")
}

# ---- Every read of the program file failing ----
# The tour: an article, the 401-row article from extended memory, the menu search, the locked
# section (its password, its menu, its picture), a carried program, the game, a settings
# save, an article read from the saved file, and the closing picture.
cp "$MAGAZINE_TEST" original && chmod +x original
printf '%b\n' "$OPENING" 'expect "TEST MENU FIVE-THREE"\npress Esc\nwait 1.5
press 4\npress Enter\nwait 1.5\nexpect "end of row 1"\npress Esc\nwait 1.5
press 8\npress Enter\nwait 1.5\nhold End 9\nexpect "Row 400 of 401"\npress Esc\nwait 1.5
press E\npress Enter\nwait 1\ntype "BothMark"\npress Enter\nwait 1\nexpect "JUNE 18:"\npress Esc\nwait 1.5
press 2\npress Enter\nwait 1.5\npress 5\npress Enter\nwait 1.5\nexpect "TEST MENU VAULT TESTS"
press Enter\nwait 1.5\ntype "keeper"\npress Enter\nwait 3\nexpect "TEST MENU LOCKED INNER"
press Esc\nwait 1.5\npress 3\npress Enter\nwait 3\nexpect "TEST MENU VAULT TESTS"
press 2\npress Enter\nwait 3\npress Esc\nwait 3\nexpect "TEST MENU VAULT TESTS"
press Esc\nwait 1.5\npress Esc\nwait 1.5\nexpect "TEST ISSUE ROOT MENU"
press F1\nwait 1.5\npress Right\npress Esc\nwait 1.5
press 4\npress Enter\nwait 1.5\nexpect "end of row 1"\npress Esc\nwait 1.5\npress Esc' "$CLOSING" \
  > tour.script

cp original magazine
SKARNVALE_SCRIPT=tour.script SKARNVALE_FAULTS=readlog=reads.txt expect_status 0 ./magazine
stdout_is "$FAREWELL" "the clean tour"
cp magazine toured
cmp -s original toured && fail "the tour saved no settings"

# Where the reads should land: the layout of the test issue's archive.
layout="$(dirname "$MAGAZINE_TEST")/generated/$(basename "$MAGAZINE_TEST")/issue_data.cpp"
offset() { grep -m1 "// $1\$" "$layout" | grep -o '[0-9]\+' | head -1; }
base=$(($(stat -c %s original) - $(offset "archive length")))
intro=$((base + $(offset "intro picture")))
settings=$((base + $(offset "settings record")))
# Each read with the place it belongs to: the position where its run of reads began.
awk 'NR == 1 || $2 != next_at { start = $2 } { print $0, start; next_at = $2 + $3 }' reads.txt \
  > placed.txt
grep -q " $intro\$" placed.txt || fail "the intro picture was not read where the layout says"

# expected N POSITION COUNT PLACE: what a failure of read N must lead to.
#   ran-on   the intro picture: its decoding is not examined, the tour goes on to its end
#   161      the settings record: the run-time error of a failed read
#   101      the save's copy of the file: the run-time error of a failed write, file kept
#   1        anything else: the farewell only, at once
first_copy=$(awk '$2 == 0 { print $1; exit }' reads.txt)
last_copy=$(awk -v size="$(stat -c %s original)" -v from="$first_copy" \
  '$1 >= from && $2 + $3 == size { print $1; exit }' reads.txt)
[ -n "$first_copy" ] && [ -n "$last_copy" ] || { fail "the tour's save read no copy"; finish; }
expected() {
  if [ "$4" = "$intro" ]; then
    echo ran-on
  elif [ "$2" = "$settings" ] && [ "$3" = 7 ]; then
    echo 161
  elif [ "$1" -ge "$first_copy" ] && [ "$1" -le "$last_copy" ]; then
    echo 101
  else
    echo 1
  fi
}

# The reads to fail: every one, or the first and last of each place.
if [ "${SKARNVALE_FAULT_READS:-}" = all ]; then
  awk '{ print $1 }' reads.txt > chosen.txt
else
  awk 'NR > 1 && $2 != next_at { print last } NR == 1 || $2 != next_at { print $1 }
       { last = $1; next_at = $2 + $3 } END { print last }' reads.txt | sort -nu > chosen.txt
fi
places=$(awk '{ print $4 }' placed.txt | uniq | wc -l)

declare -A outcomes=()
while read -r n position count place; do
  grep -qx "$n" chosen.txt || continue
  want=$(expected "$n" "$position" "$count" "$place")
  outcomes[$want]=$((${outcomes[$want]:-0} + 1))
  what="read $n ($count bytes at $position, expected $want)"
  cp original magazine
  case $want in
    ran-on)
      SKARNVALE_SCRIPT=tour.script SKARNVALE_FAULTS=read=$n expect_status 0 ./magazine
      stdout_is "$FAREWELL" "$what"
      same_file magazine toured "$what" ;;
    161 | 101)
      SKARNVALE_SCRIPT=tour.script SKARNVALE_FAULTS=read=$n expect_status "$want" ./magazine
      stdout_is "$FAREWELL
Runtime error $want" "$what"
      same_file magazine original "$what" ;;
    1)
      SKARNVALE_SCRIPT=tour.script SKARNVALE_FAULTS=read=$n expect_status 1 ./magazine
      stdout_is "$FAREWELL" "$what"
      if [ "$n" -lt "$first_copy" ]; then
        same_file magazine original "$what"
      else
        same_file magazine toured "$what"
      fi ;;
  esac
  [ -s stderr.txt ] && fail "$what: standard error: $(cat stderr.txt)"
  [ "$(ls -A | grep -c '^magazine\.new-')" = 0 ] || fail "$what left $(ls -A | grep '^magazine\.new-')"
done < placed.txt
echo "read faults: $(wc -l < chosen.txt) of $(wc -l < reads.txt) reads at $places places failed in turn:" \
  "$(for k in "${!outcomes[@]}"; do printf '%s %s; ' "${outcomes[$k]}" "$k"; done)"
for k in 1 161 101 ran-on; do
  [ -n "${outcomes[$k]:-}" ] || fail "no read of the tour led to \"$k\""
done

# ---- The printer takes no bytes ----
# Printing to a device that is always full stops at the first line with the error box; the
# panel and the article are there after it, and the next print tries again.
printf '%b\n' "$OPENING" 'press Esc\nwait 1.5\npress 4\npress Enter\nwait 1.5\npress F1\nwait 1.5
press 5\npress Enter\nwait 0.3\npress Y\nwait 1\nexpect "  Print error !  "\npress Space\nwait 0.5
expect-not "Print error"\nexpect "Print Article"\npress 5\npress Enter\nwait 0.3\npress Y\nwait 1
expect "  Print error !  "\npress Space\nwait 0.5\npress Esc\nwait 1.5\nexpect "end of row 1"\nend' \
  > printer.script
cp original magazine
SKARNVALE_PRINTER=/dev/full SKARNVALE_SCRIPT=printer.script expect_status 124 ./magazine
[ -s stderr.txt ] && fail "printing to a full device: $(cat stderr.txt)"

# ---- A directory that takes no files, a full file system ----
# The member form of the sample issue saved over a kept HALIBUT.FRM: "I/O Error !" on the bar,
# a key ends the form (the club card follows, as after every member form), the kept file is
# untouched and nothing is left beside it.
MEMBER='press Esc\nwait 1.5\npress 9\npress Enter\nwait 1.5\npress 2\npress Enter\nwait 2.5
press Tab\nwait 0.4\npress Space\nwait 0.4\npress Space\nwait 0.4\npress Tab\nwait 0.4
type "486DX2x"\nwait 0.3\npress Tab\nwait 0.4\ntype "Halibut"\npress Tab\nwait 0.4
type "Driftnet"\npress Tab\nwait 0.4\ntype "Tidewater BBS, user 5678"\npress Tab\nwait 1
press F8\nwait 0.5\ntype "halibut"\npress Enter\nwait 0.5\nexpect "Overwrite HALIBUT.FRM?"
press Y\nwait 1\nexpect "I/O Error !"\npress Space\nwait 3\npress Space\nwait 2.5
expect "you wrote, we answered"\nend'
printf "$OPENING"'\n%b\n' "$MEMBER" > member.script
cp "$MAGAZINE" sample && chmod +x sample

# A program file that cannot be saved: closing the panel ends the program with the run-time
# error, the file as it was.
printf "$OPENING"'\npress F1\nwait 1.5\npress Right\npress Esc\nwait 2\n' > settings.script

# no_room CASE DIR: the member form saved in DIR (holding the kept HALIBUT.FRM), which takes
# no more bytes.
no_room() {
  local case=$1 dir=$2 status
  (cd "$dir" && SKARNVALE_SCRIPT="$WORK/member.script" exec "$WORK/sample") > stdout.txt 2> stderr.txt
  status=$?
  [ "$status" = 124 ] || fail "$case: the form run ended with $status: $(cat stderr.txt)"
  same_file "$dir/HALIBUT.FRM" "$KEPT/HALIBUT.FRM" "$case"
  [ "$(ls -A "$dir" | grep -v -e '^HALIBUT.FRM$' -e '^magazine$' -e '^filler$')" = "" ] ||
    fail "$case: the form save left $(ls -A "$dir")"
}
no_program_room() {
  local case=$1 dir=$2
  SKARNVALE_SCRIPT=settings.script expect_status 101 "$dir/magazine"
  grep -qx "Runtime error 101" stdout.txt || fail "$case: no run-time error: $(cat stdout.txt)"
  same_file "$dir/magazine" original "$case"
  [ "$(ls -A "$dir" | grep -c '^magazine\.new-')" = 0 ] || fail "$case: the save left $(ls -A "$dir")"
}

# A directory that takes no new files (root needs the immutable attribute for that).
made_dir locked
cp original "$locked/magazine"
cp "$KEPT/HALIBUT.FRM" "$locked/"
chmod a-w "$locked"
touch "$locked/probe" 2> /dev/null && { rm -f "$locked/probe"; chattr +i "$locked" 2> /dev/null; }
if touch "$locked/probe" 2> /dev/null; then
  echo "note: no directory can be made unwritable here"
else
  no_room "an unwritable directory" "$locked"
  no_program_room "an unwritable directory" "$locked"
fi

# A full file system: a small one holds the program file with no room for its new copy, and
# a filler takes every byte left before the form is saved.
made_dir full
if mount -t tmpfs -o size=$(($(stat -c %s original) / 1024 + 256))k tmpfs "$full" 2> /dev/null; then
  cp original "$full/magazine"
  no_program_room "a full file system" "$full"
  [ "$(df --output=used -k "$full" | tail -1)" -le $(($(stat -c %s original) / 1024 + 8)) ] ||
    fail "the failed save's bytes are still taken: $(df -k "$full")"
  cp "$KEPT/HALIBUT.FRM" "$full/"
  dd if=/dev/zero of="$full/filler" bs=4k status=none 2> /dev/null
  no_room "a full file system" "$full"
else
  echo "note: no file system can be mounted here; a full disk is covered by the unit tests"
fi

# ---- Devices the machine lacks ----
# No mouse: clicks do nothing, keys still work, nothing is said.
printf '%b\n' "$OPENING" 'expect "TEST MENU FIVE-THREE"\nclick right 40 20\nwait 1.5
expect "TEST MENU FIVE-THREE"\npress Esc\nwait 1.5\nclick left 12 15\nwait 1.5
expect "TEST ISSUE ROOT MENU"\nexpect-not "TEST MENU SINGLE"\npress 2\npress Enter\nwait 1.5
expect "TEST MENU SINGLE"\npress Esc\nwait 1.5\npress Esc' "$CLOSING" > mouse.script
SKARNVALE_SCRIPT=mouse.script SKARNVALE_MACHINE=mouse=0 expect_status 0 "$MAGAZINE_TEST"
stdout_is "$FAREWELL" "no mouse"

# Every optional device missing at once (no mouse, no FM chip, no 640x480 mode, no Sound
# Blaster): the whole tour runs, silent, with the settings saved, and ends as usual.
cp original magazine
BLASTER= SKARNVALE_SCRIPT=tour.script SKARNVALE_MACHINE=mouse=0,opl=0,vesa=0 expect_status 0 ./magazine
stdout_is "$FAREWELL" "no optional device"
[ "$(cmp -l original magazine | wc -l)" -ge 1 ] && [ "$(cmp -l original magazine | wc -l)" -le 7 ] ||
  fail "without the optional devices the settings save went wrong"
finish
