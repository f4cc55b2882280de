# Saves cut short by SIGKILL, on the headless host: the settings written into the program file
# when the options panel closes (the magazine built with the test issue), and a member form
# saved over an older one (the sample issue). Each run is killed at a random moment (fixed
# seeds) around its save, which is held a little at each write (SKARNVALE_FAULTS=writedelay)
# so that many kills land inside it; afterwards the program file, and the form file, is whole
# and either the old one or the new one, and a later run works beside whatever the kill left:
# a kill inside a save leaves the new copy it was writing under a name of its own
# (NAME.new-PID-N), which no run reads or reuses.
#
# SKARNVALE_KILL_RUNS sets the runs of each kind (default 10); the long form is 100:
#   SKARNVALE_KILL_RUNS=100 ctest --test-dir build -R e2e.kill -V
# and prints how many runs ended with the old file, the new one, or inside the save.
KEPT=$(cd "$(dirname "$0")/forms" && pwd)
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=600
unset SKARNVALE_FAULTS
RUNS=${SKARNVALE_KILL_RUNS:-10}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# in_dir DIR SCRIPT PROGRAM [FAULTS]: runs PROGRAM in DIR to the script's end; sets `took` (ms).
in_dir() {
  local start
  cd "$1" || exit 1
  start=$(now_ms)
  SKARNVALE_SCRIPT="$WORK/$2" SKARNVALE_FAULTS=${4:-} expect_status 124 "$3"
  took=$(($(now_ms) - start))
  rm -f stdout.txt stderr.txt
  cd "$WORK" || exit 1
}

# kill_at MS SCRIPT DIR PROGRAM [FAULTS]: starts PROGRAM in DIR with the script and sends it
# SIGKILL MS milliseconds later; sets `status` (137 when the kill came first).
kill_at() {
  (cd "$3" && SKARNVALE_SCRIPT="$WORK/$2" SKARNVALE_FAULTS=${5:-} exec "$4" > out.txt 2>&1) &
  local pid=$!
  sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
  kill -KILL "$pid" 2> /dev/null
  { wait "$pid"; } 2> /dev/null
  status=$?
}

# between LOW HIGH: a random whole number in [LOW, HIGH].
between() { echo $(($1 + (RANDOM * 32768 + RANDOM) % ($2 - $1 + 1))); }

# leftovers DIR KEEP...: the names in DIR other than KEEP, one line.
leftovers() {
  local dir=$1
  shift
  (cd "$dir" && ls -A | grep -vxF "$(printf '%s\n' "$@" out.txt)" | tr '\n' ' ')
}

# ---- The settings ----
# Music Vol one step up, the panel closed (the save), then the menu for a while.
cp "$MAGAZINE_TEST" original && chmod +x original
printf "$OPENING"'\npress F1\nwait 1.5\npress Right\nwait 0.2\nend\n' > before-save.script
printf "$OPENING"'\npress F1\nwait 1.5\npress Right\nwait 0.2\npress Esc\nwait 30\nend\n' > save.script
# A later run opens the panel and closes it again, the settings unchanged.
printf "$OPENING"'\npress F1\nwait 1.5\npress Esc\nwait 1.5
expect "TEST MENU FIVE-THREE"\nend\n' > later.script

# The save copies the whole program file in a few milliseconds: each 64 KB of the copy is held
# 2 ms so that the kills can land inside it. The first run warms the caches.
mkdir -p ref && cp original ref/magazine
in_dir ref before-save.script ./magazine
in_dir ref before-save.script ./magazine
before=$took
in_dir ref save.script ./magazine writedelay=2
after=$took
cp ref/magazine saved
differing=$(cmp -l original saved | wc -l)
[ "$differing" -ge 1 ] && [ "$differing" -le 7 ] || fail "the clean save changed $differing bytes"

RANDOM=1414
old=0 new=0 inside=0 finished=0
for ((run = 1; run <= RUNS; run++)); do
  rm -rf run && mkdir run && cp original run/magazine
  kill_at "$(between $((before * 9 / 10)) $((after * 11 / 10)))" save.script run ./magazine \
    writedelay=2
  [ "$status" = 137 ] || finished=$((finished + 1))
  if cmp -s run/magazine original; then
    old=$((old + 1))
  elif cmp -s run/magazine saved; then
    new=$((new + 1))
  else
    fail "settings run $run (status $status): the program file is neither old nor new" \
      "($(stat -c %s run/magazine) bytes, $(cmp -l original run/magazine | wc -l) differ)"
    continue
  fi
  [ -x run/magazine ] || fail "settings run $run: the program file lost its permissions"
  left=$(leftovers run magazine)
  if [ -n "$left" ]; then
    inside=$((inside + 1))
    # Only the new copy the save was writing is left, under a name no run reuses.
    for name in $left; do
      [[ $name == magazine.new-* ]] || fail "settings run $run left $name"
    done
  fi
  # Every few runs, and after every kill inside the save, a later run starts, shows the
  # settings it finds and saves them again beside what was left.
  if [ -n "$left" ] || [ $((run % 5)) = 0 ]; then
    kept=$(cat run/magazine | md5sum)
    in_dir run later.script ./magazine
    [ "$(cat run/magazine | md5sum)" = "$kept" ] || fail "settings run $run: the later run changed the file"
    [ "$(leftovers run magazine)" = "$left" ] || fail "settings run $run: the later run left $(leftovers run magazine)"
  fi
done
echo "settings: $RUNS runs ($before ms to the open panel, $after ms to the end), $finished ended" \
  "before the kill; $old ended with the old file, $new the new; $inside were killed inside the save"
[ $((old + new)) = "$RUNS" ] || fail "settings: $((RUNS - old - new)) runs ended with a mixed file"

# ---- A member form ----
# The member form of the forms test, its last line changed, saved over the kept HALIBUT.FRM.
# Each line of the form is held 10 ms so that the kills can land inside the save.
cp "$MAGAZINE" sample && chmod +x sample
MEMBER='press Esc\nwait 1.5\npress 9\npress Enter\nwait 1.5\npress 2\npress Enter\nwait 2.5
press Tab\nwait 0.4\npress Space\nwait 0.4\npress Space\nwait 0.4\npress Tab\nwait 0.4
type "486DX2x"\nwait 0.3\npress Tab\nwait 0.4\ntype "Halibut"\npress Tab\nwait 0.4
type "Driftnet"\npress Tab\nwait 0.4\ntype "Tidewater BBS, user 5678"\npress Tab\nwait 1
press F8\nwait 0.5\ntype "halibut"\npress Enter\nwait 0.5\nexpect "Overwrite HALIBUT.FRM?"'
printf "$OPENING"'\n%b\nend\n' "$MEMBER" > before-form.script
printf "$OPENING"'\n%b\npress Y\nwait 30\nend\n' "$MEMBER" > form.script

rm -rf ref && mkdir ref && cp "$KEPT/HALIBUT.FRM" ref/
in_dir ref before-form.script ../sample
in_dir ref before-form.script ../sample
before=$took
in_dir ref form.script ../sample
cmp -s ref/HALIBUT.FRM "$KEPT/HALIBUT.FRM" && fail "the clean form save did not change HALIBUT.FRM"
cp ref/HALIBUT.FRM new.FRM
rm -rf ref && mkdir ref && cp "$KEPT/HALIBUT.FRM" ref/
in_dir ref form.script ../sample writedelay=10
after=$took
cmp -s ref/HALIBUT.FRM new.FRM || fail "the held form save wrote another file"

RANDOM=1415
old=0 new=0 inside=0 finished=0
for ((run = 1; run <= RUNS; run++)); do
  rm -rf run && mkdir run && cp "$KEPT/HALIBUT.FRM" run/
  kill_at "$(between $((before * 9 / 10)) $((after * 11 / 10)))" form.script run ../sample \
    writedelay=10
  [ "$status" = 137 ] || finished=$((finished + 1))
  if cmp -s run/HALIBUT.FRM "$KEPT/HALIBUT.FRM"; then
    old=$((old + 1))
  elif cmp -s run/HALIBUT.FRM new.FRM; then
    new=$((new + 1))
  else
    fail "form run $run (status $status): HALIBUT.FRM is neither old nor new: $(cmp run/HALIBUT.FRM new.FRM)"
    continue
  fi
  left=$(leftovers run HALIBUT.FRM)
  if [ -n "$left" ]; then
    inside=$((inside + 1))
    for name in $left; do
      [[ $name == HALIBUT.FRM.new-* ]] || fail "form run $run left $name"
    done
    # A later save of the same form goes through beside it.
    in_dir run form.script ../sample
    cmp -s run/HALIBUT.FRM new.FRM || fail "form run $run: a later save beside the leftover failed"
  fi
done
echo "member form: $RUNS runs ($before ms to the overwrite prompt, $after ms to the end), $finished" \
  "ended before the kill; $old ended with the old file, $new the new; $inside were killed inside" \
  "the save"
[ $((old + new)) = "$RUNS" ] || fail "form: $((RUNS - old - new)) runs ended with a mixed file"
finish
