# A damaged copy of the sample magazine: bytes of its archive changed, the file cut short, bytes
# appended or inserted, each from a fixed seed. On the headless host a tour walks the menus and
# opens every kind of item. Whatever the damage, the magazine must not crash, read outside its
# buffers (the sanitizer build reports that on standard error) or hang: it ends through its
# failure path (exit 1 and the farewell lines only), or refuses and runs on, or shows wrong
# content until the tour leaves it.
#
# The short form runs a few cases of each kind (see `cases` below). The long form, more seeds:
#   cd build-asan && SKARNVALE_DAMAGE_CASES=400 ASAN_OPTIONS=detect_leaks=0 \
#     ctest -R e2e.damaged --output-on-failure
# SKARNVALE_DAMAGE_CASES counts the cases (of every eight: three with bytes changed anywhere,
# two with bytes changed at the start of an item, one each inserted, cut short and appended),
# SKARNVALE_DAMAGE_FIRST the first seed (default 1). A failing case names its seed; its damaged
# file and tour are kept in the test's work directory.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=400
# A sanitizer's report gets its own exit status, so it is never taken for the failure path.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:exitcode=87"
FAREWELL="Thank you for your interest in Skarnvale.
Send comments to editors@skarnvale.example."
# The short form: 40 cases in the sanitizer build, 16 in the plain one, where only crashes and
# hangs can show.
if [ "${SKARNVALE_SANITIZED:-0}" = 1 ]; then cases=40; else cases=16; fi
cases=${SKARNVALE_DAMAGE_CASES:-$cases}
first=${SKARNVALE_DAMAGE_FIRST:-1}
# Wall-clock limit of one run, past which the magazine is taken to hang outside virtual time.
wall=${SKARNVALE_DAMAGE_WALL:-300}

archive="$(dirname "$MAGAZINE")/generated/$(basename "$MAGAZINE")/archive.bin"
length=$(stat -c %s "$archive")
size=$(stat -c %s "$MAGAZINE")
base=$((size - length))
cmp -s -i "$base:0" "$MAGAZINE" "$archive" || { fail "the archive is not at the end of $MAGAZINE"; finish; }

# Where items start: the offsets the compiled root menu record names (its items, their
# pictures) and the table of layout offsets (pictures, samples, settings, the search articles).
starts=($(awk '
  function hex(s,    v, i) {
    v = 0
    for (i = 3; i <= length(s); ++i) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
    return v
  }
  /kRootMenuRecord\[/ { record = 1; next }
  /LayoutOffsets\[/ { layout = 1; next }
  /^};/ { record = layout = 0 }
  record { for (i = 1; i <= NF; ++i) { sub(/,/, "", $i); bytes[n++] = hex($i) } }
  layout { sub(/,/, "", $1); at[$1] = 1 }
  END {
    for (k = 0; k < 66; ++k) {  # ItemOffset and ItemPicture, 32-bit each from byte 14
      o = 14 + 4 * k
      at[bytes[o] + 256 * (bytes[o + 1] + 256 * (bytes[o + 2] + 256 * bytes[o + 3]))] = 1
    }
    for (s in at) if (s + 0 > 0 && s + 0 < archive + 0) print s
  }' archive="$length" "$(dirname "$archive")/issue_data.cpp" | sort -n))
[ "${#starts[@]}" -ge 20 ] || fail "found only ${#starts[@]} items in the issue's data"

# The seeded generator (Park and Miller's): draw N sets `drawn` to a whole number 0..N-1.
state=1
seed_generator() { state=$(($1 % 2147483646 + 1)); draw 2; draw 2; }
draw() {
  state=$((state * 16807 % 2147483647))
  drawn=$((state * $1 / 2147483647))
}
# random_bytes COUNT: COUNT bytes from the generator on standard output.
random_bytes() {
  local i octal=""
  for ((i = 0; i < $1; ++i)); do
    draw 256
    octal+=$(printf '\\%03o' "$drawn")
  done
  printf "$octal"
}

# The tour, after the opening: the editorial (open by itself) scrolled, then every item of the
# first menu by its key, into each submenu and one item there, the diary's search, the forms
# and the quiz left through their prompts, the game, the Vault with its password, the bonus
# program, the options panel, and out through the closing picture.
TOUR="$OPENING
hold Down 1.5
press End
wait 0.5
press Esc
wait 1.5"
for item in 2 4 5 6 9; do  # submenus: the first item, and back
  TOUR+="
press $item
press Enter
wait 1.5
press Enter
wait 3
press PgDn
wait 0.5
press Esc
wait 1.5
press Esc
wait 1.5"
done
for item in 3 E F; do  # articles and texts, the party report with its picture
  TOUR+="
press $item
press Enter
wait 3
press PgDn
wait 0.5
press Esc
wait 1.5"
done
TOUR+="
press 7
press Enter
wait 1.5
press Enter
wait 1.5
press S
wait 0.5
type \"lamp\"
press Enter
wait 1
press N
wait 1
press Esc
wait 1
press Esc
wait 1.5
press G
press Enter
wait 1.5
type \"salt\"
press Enter
wait 3
press Esc
wait 1.5
press 8
press Enter
wait 1.5
press Enter
wait 1.5
press Space
press Down
press Esc
wait 0.5
press F10
wait 1.5
press Esc
wait 1.5
press 9
press Enter
wait 1.5
press 3
press Enter
wait 1.5
type \"rook\"
press Esc
wait 0.5
press F10
wait 1.5
press Esc
wait 1.5
press A
press Enter
wait 1.5
press Down
press Space
press Esc
wait 0.5
press Y
wait 1.5
press B
press Enter
wait 3
hold Left 1
press Esc
wait 2
press C
press Enter
wait 1.5
type \"LAMPLIGHTER\"
press Enter
wait 3
press Enter
wait 1.5
press Esc
wait 1.5
press 4
press Enter
wait 2
press Esc
wait 1.5
press D
press Enter
wait 2
press H
press Enter
wait 1.5
press F1
wait 1
press Right
press Down
press Right
wait 0.5
press Esc
wait 1.5
press Esc
$CLOSING"
# Then the way out of any screen (the monkey's): F10 leaves a form's command area, Esc menus,
# articles, the game and the panel, Y the quiz, Space the closing picture. A magazine still
# running after it hangs.
for ((i = 0; i < 20; ++i)); do
  TOUR+="
press F10
wait 1.5
press Esc
wait 1.5
press F10
wait 1.5
press Y
wait 1
press Space
wait 1.5"
done
TOUR+="
end"

# change_byte POSITION: gives the damaged copy's byte there another value, and notes where.
change_byte() {
  local old new
  draw 255
  old=$(od -An -tu1 -j "$1" -N1 "$MAGAZINE")
  new=$(((old + drawn + 1) % 256))
  printf "$(printf '\\%03o' "$new")" | dd of=damaged bs=1 seek="$1" conv=notrunc status=none
  what+=" $(($1 - base))"
}

# run_case SEED KIND: damages a copy of the magazine as KIND says and tours it.
run_case() {
  local seed=$1 kind=$2 what count at i
  seed_generator "$seed"
  cp "$MAGAZINE" damaged && chmod +x damaged
  case $kind in
    change)  # 1 to 24 bytes anywhere in the archive
      draw 24
      count=$((drawn + 1))
      what="changed $count bytes at"
      for ((i = 0; i < count; ++i)); do
        draw "$length"
        change_byte $((base + drawn))
      done
      ;;
    header)  # 1 to 8 bytes among the first 512 of an item: headers, records, counts, sizes
      draw "${#starts[@]}"
      at=$((base + starts[drawn]))
      draw 8
      count=$((drawn + 1))
      what="changed $count bytes at"
      for ((i = 0; i < count; ++i)); do
        draw 512
        [ $((at + drawn)) -lt "$size" ] && change_byte $((at + drawn))
      done
      ;;
    truncate)  # cut anywhere in the archive
      draw "$length"
      truncate -s $((base + drawn)) damaged
      what="cut $((length - drawn)) bytes short"
      ;;
    append)  # 1 to 4096 bytes after the archive
      draw 4096
      random_bytes $((drawn + 1)) >> damaged
      what="$((drawn + 1)) bytes appended"
      ;;
    insert)  # 1 to 512 bytes inside the archive
      draw "$length"
      at=$((base + drawn))
      draw 512
      { head -c "$at" "$MAGAZINE"; random_bytes $((drawn + 1)); tail -c +$((at + 1)) "$MAGAZINE"; } > damaged
      what="$((drawn + 1)) bytes inserted at $((at - base))"
      ;;
  esac
  printf '%s\n' "$TOUR" > tour.txt
  SKARNVALE_SCRIPT=tour.txt timeout -s KILL "$wall" ./damaged > stdout.txt 2> stderr.txt
  local status=$? out
  out=$(cat stdout.txt)
  local verdict=""
  if [ -s stderr.txt ]; then
    verdict="wrote to standard error"
  else
    case $status in
      0) [ "$out" = "$FAREWELL" ] || [ "$out" = "Vexmoor will release a fix." ] ||
           verdict="ended normally with \"$out\"" ;;
      1) [ "$out" = "$FAREWELL" ] || verdict="failed with \"$out\"" ;;
      10[0-9]) [ "$out" = "$FAREWELL
Runtime error $status" ] || verdict="a run-time error with \"$out\"" ;;
      124) verdict="still running after the way out" ;;
      137) verdict="still running after $wall s of wall-clock time" ;;
      *) verdict="ended with status $status" ;;
    esac
  fi
  echo "seed $seed, $kind, $what: status $status"
  if [ -n "$verdict" ]; then
    fail "seed $seed ($kind, $what): $verdict; $(head -c 4000 stderr.txt)"
    mkdir -p "failed-$seed" && mv damaged tour.txt stdout.txt stderr.txt "failed-$seed/"
  fi
  outcomes+=" $status"
}

outcomes=""
kinds=(change header insert truncate change append header change)
for ((seed = first; seed < first + cases; ++seed)); do
  run_case "$seed" "${kinds[(seed - 1) % ${#kinds[@]}]}"
done
echo "outcomes (status: cases):$(echo $outcomes | tr " " "\n" | sort -n | uniq -c | awk '{ printf " %s: %s", $2, $1 }')"
finish
