# Shared by the end-to-end scripts: a scratch directory and small checks.
set -u
PROGRAM=$1              # the virtual PC's test program
WORK=$2
MAGAZINE_TEST=${3:-}    # the magazine built with the test issue
MAGAZINE=${4:-}         # the magazine built with the sample issue
SOUND_CHECK=${5:-}      # looks at recordings of the sound
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
failures=0

# Script lines past a magazine's opening: a key ends the intro once it has faded in, another
# the title picture, and 1.5 s later the root menu has opened its first item by itself.
OPENING='wait 1\npress Space\nwait 2\npress Space\nwait 1.5'
# Script lines for its end: after Esc on the root menu the closing picture shows under the
# lens until a key.
CLOSING='wait 2\npress Space\nwait 1.5'

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_status WANT COMMAND...: runs COMMAND, checks its exit status.
expect_status() {
  local want=$1
  shift
  "$@" >stdout.txt 2>stderr.txt
  local got=$?
  [ "$got" = "$want" ] || fail "$* ended with $got, wanted $want: $(cat stderr.txt)"
}

# The width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}

finish() {
  [ "$failures" = 0 ] && echo "all checks passed" && exit 0
  exit 1
}
