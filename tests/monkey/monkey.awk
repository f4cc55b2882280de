# Writes one session of the monkey: a headless script of random keys, clicks, mouse motion and
# waits, drawn from a seeded generator, then a way out that leaves any screen of the magazine.
#
#   awk -v seed=N -v seconds=S [-v outro=0] -f monkey.awk > script.txt   (outro=0: no way out)
#
# The random part lasts S seconds of virtual time. Every 10 s it writes the visible screen to
# progress/SECONDS.txt, so the runner knows how far a session got before the magazine ended.
# The way out repeats F10, Esc, F10, Y and Space until the magazine has ended: Esc leaves menus,
# articles, the game and the options panel and opens a form's command area, where F10 abandons
# the form (F10 first too, for a command area already open); Y leaves the quiz at its abort
# prompt; Space ends the closing picture and the quiz's review. Then `end`, which the runner
# takes for a hang.
#
# The generator is Park and Miller's: every product stays below 2^53, so any awk draws the same
# numbers from the same seed.

function draw(n) {  # a whole number 0..n-1
  state = (state * 16807) % 2147483647
  return int(state / 2147483647 * n)
}
function pick(list,    items, n) {
  n = split(list, items, " ")
  return items[draw(n) + 1]
}
function seconds_between(low, high) {  # decimal seconds with two places
  return (low * 100 + draw((high - low) * 100 + 1)) / 100
}
function emit(line, duration) {
  print line
  now += duration
  while (now >= next_mark) {
    printf "screen progress/%05d.txt\n", next_mark
    next_mark += 10
  }
}
function wait(s) { if (s > 0) emit("wait " s, s) }
function typed(text) { emit("type \"" text "\"", 0.08 * length(text)) }

# One random action, weighted toward what moves through the issue: arrows and Enter most,
# then the item keys, other keys, the mouse and pauses; Esc seldom, so sessions last.
function action(    r, key, s) {
  r = draw(1000)
  if (r < 280) {
    emit("press " pick("Up Down Left Right"), 0.05)
  } else if (r < 330) {
    s = seconds_between(0.2, 3)
    emit("hold " pick("Up Down Up Down PgUp PgDn Left Right Space") " " s, s)
  } else if (r < 390) {
    emit("press " pick("Home End PgUp PgDn"), 0.05)
  } else if (r < 500) {
    emit("press Enter", 0.05)
    if (draw(10) == 0) {  # a password, a search word or a name where Enter opened a prompt
      wait(seconds_between(0.5, 2))
      typed(draw(2) ? "LAMPLIGHTER" : pick("lamp salt tide the fm rook"))
      emit("press Enter", 0.05)
    }
  } else if (r < 515) {
    emit("press Esc", 0.05)
  } else if (r < 560) {
    emit("press Space", 0.05)
  } else if (r < 710) {
    emit("press " pick("1 2 3 4 5 6 7 8 9 0 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"), 0.05)
  } else if (r < 790) {
    key = pick("Tab Backspace Ins Del F1 F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F10 F11 F12 Pause " \
               "LShift RShift Ctrl Alt CapsLock")
    emit("press " key, 0.05)
  } else if (r < 860) {
    emit("click " (draw(8) ? "left" : "right") " " (draw(80) + 1) " " (draw(25) + 1), 0.05)
  } else if (r < 910) {
    emit("mouse " (draw(401) - 200), 0)
  } else if (r < 985) {
    wait(seconds_between(0.1, 3))
  } else if (r < 990) {  # a reader who knows the Vault's password, in whatever menu is open
    emit("press C", 0.05)
    emit("press Enter", 0.05)
    wait(1.5)
    typed("LAMPLIGHTER")
    emit("press Enter", 0.05)
  } else {
    typed(draw(2) ? "LAMPLIGHTER" : pick("lamp salt tide the fm gif ZZZZZZZZZZZZZZZZZZZZZZZZZZZZ a"))
  }
  wait(seconds_between(0.05, 0.6))
}

BEGIN {
  state = seed % 2147483646 + 1
  for (i = 0; i < 3; ++i) draw(2)  # nearby seeds part ways at once
  now = 0
  next_mark = 0
  if (outro == "") outro = 1
  print "# monkey session, seed " seed ", " seconds " s"
  while (now < seconds) action()
  if (outro) {
    print "# the way out"
    for (i = 0; i < 20; ++i) {
      emit("press F10", 0.05); wait(1.5)
      emit("press Esc", 0.05); wait(1.5)
      emit("press F10", 0.05); wait(1.5)
      emit("press Y", 0.05); wait(1)
      emit("press Space", 0.05); wait(1.5)
    }
  }
  print "end"
}
