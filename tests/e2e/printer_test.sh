# Printing to a command, with the magazine built with the test issue on the headless host: a
# print job never stops the magazine. The headless machine runs far ahead of real time, so a
# command that takes real seconds shows any wait for it as real time lost.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."
# The script lines past the magazine's opening, and those of its end after the root menu.
OPENING=${OPENING:-wait 1.5}
CLOSING=${CLOSING:-}

# holds_within TENTHS COMMAND...: true once COMMAND succeeds, trying for TENTHS tenths of a second.
holds_within() {
  local tries=$(($1 * 2))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  "$@"
}

# ends_within SECONDS PID: waits for the magazine started in the background; past SECONDS it
# is killed. Sets `status` to its exit status.
ends_within() {
  (sleep "$1" && kill -KILL "$2") > /dev/null 2>&1 &
  local watchdog=$!
  wait "$2"
  status=$?
  kill "$watchdog" 2> /dev/null
  [ "$status" != 137 ] || fail "the magazine had not ended $1 s later"
}

# The print command left behind: it must still run (the magazine left it to finish on its
# own); it is stopped here.
left_running() {
  local command
  command=$(cat "$1" 2> /dev/null)
  [ -n "$command" ] && kill -0 "$command" 2> /dev/null || fail "the print command of $1 is not running"
  [ -n "$command" ] && kill "$command" 2> /dev/null
}

# The three rows of item 4 go to a command that sleeps six seconds and reads nothing. Its job
# ends two seconds (virtual) after the last row: the menu answers a key at once while the
# command still runs, and SIGTERM then ends the magazine within a second, with 0 and the
# farewell.
printf '%b\n' "$OPENING" 'press Esc\nwait 1.5\npress 4\npress Enter\nwait 1.5\npress F1\nwait 1.5
press 5\npress Enter\nwait 0.3\npress Y\nwait 1\nexpect "Print Article"\npress Esc\nwait 1.5
press Esc\nwait 3\npress Down\nwait 0.3\nscreen answered.txt' > slow.script
SKARNVALE_PRINTER='|echo $$ > slow.pid; exec sleep 6' SKARNVALE_SCRIPT=slow.script \
  SKARNVALE_TIMEOUT=1000000 "$MAGAZINE_TEST" > stdout.txt 2> stderr.txt &
magazine=$!
holds_within 30 grep -q "ARTICLE OF 25 ROWS" answered.txt ||
  fail "the menu did not answer within 3 s of a print job to a sleeping command"
kill -0 "$(cat slow.pid)" 2> /dev/null || fail "the print command had already ended"
kill -TERM "$magazine"
ends_within 1 "$magazine"
[ "$status" = 0 ] || fail "SIGTERM ended the magazine with $status: $(cat stderr.txt)"
[ "$(cat stdout.txt)" = "$FAREWELL" ] || fail "standard output was: $(cat stdout.txt)"
left_running slow.pid

# A command that never reads: the 1004 rows (81 KB) are more than a pipe holds, yet the panel
# comes back without an error, the reader goes on and leaves, and the magazine ends at once
# with 0 and the farewell.
printf '%b\n' "$OPENING" 'press Esc\nwait 1.5\npress H\npress Enter\nwait 1.5\npress F1\nwait 1.5
press 5\npress Enter\nwait 0.3\npress Y\nwait 1\nexpect "Print Article"\nexpect-not "Print error"
press Esc\nwait 1.5\npress Esc\nwait 1.5\nexpect "TEST ISSUE ROOT MENU"\npress Esc' "$CLOSING" \
  > deaf.script
SKARNVALE_PRINTER='|echo $$ > deaf.pid; exec sleep 30' SKARNVALE_SCRIPT=deaf.script \
  SKARNVALE_TIMEOUT=60 "$MAGAZINE_TEST" > stdout.txt 2> stderr.txt &
ends_within 5 $!
[ "$status" = 0 ] || fail "the magazine ended with $status: $(cat stderr.txt)"
[ "$(cat stdout.txt)" = "$FAREWELL" ] || fail "standard output was: $(cat stdout.txt)"
left_running deaf.pid
finish
