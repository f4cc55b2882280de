# Locked sections, the game item and carried programs, on the headless host: the magazine built
# with the test issue (its single menu's item 5 opens the vault tests) and the sample issue's
# Vault and bonus program.
. "$(dirname "$0")/lib.sh"
export SKARNVALE_HOST=headless SKARNVALE_TIMEOUT=120

# The options panel writes the settings into the program file: the runs here use copies.
cp "$MAGAZINE_TEST" magazine && chmod +x magazine
cp "$MAGAZINE" sample && chmod +x sample

# The test issue's way to the vault tests, from the root menu.
TO_VAULT_TESTS='press Esc\nwait 1.5\npress 2\npress Enter\nwait 1.5\npress 5\npress Enter\nwait 1.5'

# scene NAME LINES [PROGRAM]: runs the magazine past its opening with the lines and `end`.
scene() {
  local name=$1 lines=$2 program=${3:-./magazine}
  printf "$OPENING"'\n%b\nend\n' "$lines" > "$name.script"
  SKARNVALE_SCRIPT="$name.script" expect_status 124 "$program"
}

# The password typed in small letters opens the section, whose picture flashes first; every
# entry asks again; Enter on nothing and a second Esc are wrong passwords; Esc after typing
# clears the field; the field takes 24 characters.
scene locked "$TO_VAULT_TESTS
expect \"TEST MENU VAULT TESTS\"
press Enter\nwait 1.5
expect \"Enter Password\"
expect \"( Hint : Beat 1 Level of Super Pacman )\"
type \"keeper\"\nwait 0.2
expect \"KEEPER\"
press Enter\nwait 3
expect \"TEST MENU LOCKED INNER\"
press Esc\nwait 1.5
expect \"TEST MENU VAULT TESTS\"
press Enter\nwait 1.5
expect \"Enter Password\"
press Enter\nwait 1.5
expect \"TEST MENU VAULT TESTS\"
expect-not \"Enter Password\"
press Enter\nwait 1.5
type \"kee\"\npress Esc\nwait 0.3
expect \"Enter Password\"
expect-not \"KEE\"
type \"abcdefghijklmnopqrstuvwxyz\"\nwait 0.2
expect \"ABCDEFGHIJKLMNOPQRSTUVWX\"
expect-not \"WXY\"
press Esc\nwait 0.3
expect \"Enter Password\"
press Esc\nwait 1.5
expect \"TEST MENU VAULT TESTS\"
expect-not \"Enter Password\"
press Enter\nwait 1.5
type \"KeEpEr\"\npress Enter\nwait 3
expect \"TEST MENU LOCKED INNER\""

# The game item starts the game; Esc ends it without the reward and the menu comes back.
scene game "$TO_VAULT_TESTS\npress 2\npress Enter\nwait 3\npress Esc\nwait 3
expect \"TEST MENU VAULT TESTS\""

# ran_check WHAT: the carried program ran once, with no arguments, from a file only its owner
# may use, and the file is gone.
ran_check() {
  [ "$(cat ran.txt 2>/dev/null)" = "$(printf 'arguments 0\nmode 700')" ] ||
    fail "$1: the program's report is \"$(cat ran.txt 2>/dev/null)\""
  [ -e kvd-temp.exe ] || [ -L kvd-temp.exe ] && fail "$1: kvd-temp.exe is still there"
  rm -f ran.txt
}

# The program runs from the menu, which comes back in text mode looking exactly as before,
# in the font chosen in the options panel (Script, not the issue's Standard).
PROGRAM_RUN="$TO_VAULT_TESTS\npress F1\nwait 1.5\npress 8\npress Left\nwait 0.2\npress Esc\nwait 1.5
press 3\nwait 0.5\nframe before.png\npress Enter\nwait 3
expect \"TEST MENU VAULT TESTS\"\nframe after.png"
cp magazine pristine && chmod +x pristine
scene standard "$TO_VAULT_TESTS\npress 3\nwait 0.5\nframe standard.png" ./pristine
scene program "$PROGRAM_RUN"
ran_check "a program"
[ "$(png_size after.png)" = "720x400" ] ||
  fail "after the program the screen is $(png_size after.png), not text mode"
cmp -s before.png after.png || fail "the menu looks different after the program"
cmp -s before.png standard.png && fail "the options panel did not change the font"

# A read-only kvd-temp.exe of ours is replaced.
printf 'an old program' > kvd-temp.exe && chmod 444 kvd-temp.exe
scene read-only "$TO_VAULT_TESTS\npress 3\npress Enter\nwait 3\nexpect \"TEST MENU VAULT TESTS\""
ran_check "a read-only kvd-temp.exe"

# A symbolic link planted at the name is not followed: its target is unchanged, the link
# stays, nothing runs and the menu comes back.
printf 'precious' > target.txt
ln -s target.txt kvd-temp.exe
scene link "$TO_VAULT_TESTS\npress 3\npress Enter\nwait 3\nexpect \"TEST MENU VAULT TESTS\""
[ "$(cat target.txt)" = "precious" ] || fail "the link's target was changed: $(cat target.txt)"
[ "$(readlink kvd-temp.exe)" = "target.txt" ] || fail "the planted link is gone"
[ -e ran.txt ] && fail "a program ran through the planted link"
rm -f kvd-temp.exe ran.txt

# The sample issue: the bonus program (root item D) ends at once on the headless host and the
# root menu comes back; the Vault (C) opens with the password typed in small letters, and holds
# the bonus program too.
bonus=$(dirname "$MAGAZINE")/programs/bonus_program
size=$(stat -c %s "$bonus")
[ "$size" -le 64000 ] || fail "the bonus program has $size bytes"
scene sample 'press Esc\nwait 1.5\npress D\npress Enter\nwait 3
expect "the magazine"\nexpect "BONUS PROGRAM"
press C\npress Enter\nwait 1.5\nexpect "Enter Password"\ntype "lamplighter"\npress Enter\nwait 3
expect "the strongroom"\nexpect "Making Lamp at the Mole"
press 1\npress Enter\nwait 1.5\nexpect "by Marrow"\npress Esc\nwait 1.5
press 4\npress Enter\nwait 3\nexpect "the strongroom"\nexpect "LAMP AT THE MOLE"' ./sample
[ -e kvd-temp.exe ] && fail "the bonus program's kvd-temp.exe is still there"
finish
