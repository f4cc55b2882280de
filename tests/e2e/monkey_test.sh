# The monkey's short run: random keys, clicks, mouse motion and waits over the sample magazine
# on the headless host, from fixed seeds, the magazine restarted whenever it ends (see
# tests/monkey/run_monkey.sh). Ten minutes of virtual time in the sanitizer build, five in the
# plain one, where only crashes and hangs can show. The long run is `make monkey`.
. "$(dirname "$0")/lib.sh"
seconds=300
[ "${SKARNVALE_SANITIZED:-0}" = 1 ] && seconds=600
export SKARNVALE_MONKEY_WALL=600
"$(dirname "$0")/../monkey/run_monkey.sh" "$MAGAZINE" "$WORK/monkey" "$seconds" 1 120 ||
  fail "the monkey found faults; their scripts are in $WORK/monkey/failed"
finish
