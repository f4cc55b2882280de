# The sound effects of the magazine built with the test issue, on the headless host. Effect n of
# the test issue is a steady tone of 400 n Hz lasting 0.2 s (the 800 Hz one 9 ms), so a
# recording tells which effect sounded and when. The FM synthesiser is left out (opl=0) so that
# only the effects are heard. Also every BLASTER and memory setting that leaves the magazine
# without effects, and Sound Vol in the options panel, live and kept.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=60
unset BLASTER

# The magazine writes its settings into its own file: every run here uses a copy.
cp "$MAGAZINE_TEST" magazine && chmod +x magazine

# scene NAME LINES [MACHINE]: runs the copy past its opening with the lines and `end`, without
# the FM synthesiser.
scene() {
  local name=$1 lines=$2 machine=${3:-}
  printf "$OPENING"'\n%b\nend\n' "$lines" > "$name.script"
  SKARNVALE_SCRIPT="$name.script" SKARNVALE_MACHINE="opl=0${machine:+,$machine}" \
    expect_status 124 ./magazine
}

# tone FILE: "start S length L pitch P" of the sound in a recording (its left channel): when it
# starts and how long it lasts, in seconds, and its pitch to 100 Hz from its zero crossings; or
# "silent".
tone() {
  od -An -v -t d2 -j 44 "$1" | tr -s ' ' '\n' | awk '
    NF { if (n++ % 2) next; i = (n - 1) / 2; s = $1 > 300 ? 1 : $1 < -300 ? -1 : 0
         if (s != 0) { if (first == "") first = i; last = i; if (prev != 0 && s != prev) c++; prev = s } }
    END { if (first == "") { print "silent"; exit }
          d = (last - first) / 48000
          printf "start %.3f length %.2f pitch %d\n", first / 48000, d, int(c / 2 / d / 100 + 0.5) * 100 }'
}
# heard FILE PITCH [WITHIN]: the recording holds one 0.2 s tone of PITCH, starting within
# WITHIN seconds of its beginning (default 0.03).
heard() {
  local t
  t=$(tone "$1")
  set -- "$1" "$2" "${3:-0.03}" $t
  [ "$4" = start ] && [ "${9}" = "$2" ] && awk "BEGIN { exit !($5 <= $3 && $7 >= 0.18 && $7 <= 0.21) }" ||
    fail "$1: wanted effect of $2 Hz within $3 s, heard: $t"
}
silent() { [ "$(tone "$1")" = silent ] || fail "$1 is not silent: $(tone "$1")"; }

# The start-up sound (7) sounds once the saved tune has started, before the intro.
printf 'record start.wav\nwait 1.5\nstop-record\nend\n' > start.script
SKARNVALE_SCRIPT=start.script SKARNVALE_MACHINE=opl=0 expect_status 124 ./magazine
heard start.wav 2800 1

# A highlight move (5), Enter on an item (6) and, after 5 s without a key, the idle chime (9),
# once per showing of a menu; the closing picture plays 3 before the lens.
scene menu 'record move.wav\npress Down\nwait 0.4\nstop-record
record enter.wav\npress Enter\nwait 0.4\nstop-record\nwait 2
record idle.wav\nwait 5.5\nstop-record\nrecord idle-again.wav\nwait 6\nstop-record
press Esc\nwait 1.5\nrecord closing.wav\npress Esc\nwait 3\nstop-record'
heard move.wav 2000
heard enter.wav 2400
heard idle.wav 3600 5.5
silent idle-again.wav
heard closing.wav 1200 3

# The 2.00 DSP (single-cycle transfers) and a BLASTER in lower case with an unknown field play
# the same.
for machine in dsp=2.00 ""; do
  [ -z "$machine" ] && export BLASTER="a220 i5 d1 q7"
  scene "dsp$machine" 'record move2.wav\npress Down\nwait 0.4\nstop-record' "$machine"
  heard move2.wav 2000
  unset BLASTER
done

# Sound Vol: Right in the panel plays the Sound Vol sound (8) at the new level, which reaches the
# mixer chip's voice volume at once (level 13: DDh -> EEh) and is there at the next start.
scene panel 'press F1\nwait 1.5\npress 2\nwait 0.3\nportlog mixer.log 224-225
record vol.wav\npress Right\nwait 0.4\nstop-record\nstop-portlog\nscreen panel.txt\npress Esc\nwait 1.5'
heard vol.wav 3200
awk '{ print $2, $3 }' mixer.log | tr '\n' ' ' | grep -q "^548 38 549 187 548 4 549 238 $" ||
  fail "the mixer chip got: $(cat mixer.log)"
scene panel-again 'press F1\nwait 1.5\nscreen panel-again.txt\npress Esc\nwait 1.5'
grep -qF "Sound Vol [$(printf '█%.0s' $(seq 13))···]" panel-again.txt ||
  fail "Sound Vol not kept: $(cat panel-again.txt)"

# Sound Vol 0 silences every effect, though the card is ready.
cp "$MAGAZINE_TEST" magazine
scene quiet "press F1\nwait 1.5\npress 2\nwait 0.2\n$(printf 'press Left\\nwait 0.2\\n%.0s' $(seq 12))
press Esc\nwait 1.5\nrecord quiet.wav\npress Down\nwait 0.4\nstop-record"
silent quiet.wav

# Without a card to use the magazine runs on silently: BLASTER empty or without D say nothing;
# a base where no card answers, and too little extended memory for the samples, say so for 2 s
# (on the screen and on standard output) before the intro.
cp "$MAGAZINE_TEST" magazine
while IFS='|' read -r blaster machine message; do
  export BLASTER=$blaster
  printf 'wait 1.5\nscreen message.txt\nwait 0.5\n'"$OPENING"'\nexpect "TEST MENU FIVE-THREE"
record none.wav\npress Down\nwait 0.4\nstop-record\nend\n' > none.script
  SKARNVALE_SCRIPT=none.script SKARNVALE_MACHINE="opl=0${machine:+,$machine}" \
    expect_status 124 ./magazine
  silent none.wav
  [ "$(cat stdout.txt)" = "$message" ] || fail "BLASTER=$blaster $machine said: $(cat stdout.txt)"
  [ -z "$message" ] || grep -qF "$message" message.txt || fail "not on the screen: $message"
done <<'CASES'
||
A220 I5 T4||
A300 I5 D1||Error initializing sound card
A220 I5 D1|xms=300|Not enough XMS for sound FX: 63K more XMS required
CASES
unset BLASTER
finish
