// The sample issue's ten effects. They share one palette with the music, which plays on the
// FM chip: bells and brass from two operators, a little shaped noise, pitches from the scale.
// Each is short, starts and ends at silence, and is as loud as its moment asks next to the
// music at the default volumes.
#include <cmath>

#include "effects/effects.h"
#include "effects/synth.h"

namespace effects {
namespace {

// A struck bell of two operators: the modulator at a ratio that is not a whole number gives the
// clangy partials of metal, and they fade faster than the note (the index falls with time).
Signal Bell(double frequency, double ratio, double index, double decay, double length) {
  FmVoice voice(ratio);
  return Render(length, [&](double t) {
    const double brightness = index * std::exp(-t / (decay * 0.4));
    return voice.Next(frequency, brightness) * Strike(t, 0.002, decay, length, length * 0.3);
  });
}

// A brass note: the index grows with the attack and falls back, the "wah" of a horn; a slow
// vibrato comes in after the start. `glide` multiplies the pitch by the note's end.
Signal Brass(double frequency, double length, double glide = 1, double vibrato = 0) {
  FmVoice voice(1.0);
  return Render(length, [&](double t) {
    const double pitch = frequency * std::pow(glide, t / length) *
                         (1 + vibrato * Rise(t - 0.1, 0.15) * std::sin(2 * kPi * 5.5 * t));
    const double envelope = Swell(t, 0.025, length, std::min(0.12, length * 0.4));
    return voice.Next(pitch, 0.6 + 1.6 * Rise(t, 0.04) * std::exp(-t / 0.25)) * envelope;
  });
}

}  // namespace

// A little rising run of glass bells in E major and two small twinkles above it: something
// found behind the locked door.
std::vector<int8_t> VaultOpened() {
  Signal mix;
  const char* notes[] = {"E-5", "B-5", "E-6", "G#6"};
  for (int i = 0; i < 4; ++i) {
    Place(mix, Bell(Note(notes[i]), 3.5, 1.4, 0.32, 0.9), 0.075 * i, 0.55);
  }
  Place(mix, Bell(Note("B-6"), 3.0, 0.8, 0.12, 0.35), 0.42, 0.22);
  Place(mix, Bell(Note("E-7"), 3.0, 0.6, 0.10, 0.3), 0.52, 0.16);
  return Finish(mix, kMusicLoudness + 5);
}

// A short pip that drops in pitch, with a little body an octave below: soft enough to be
// heard four times a second while the player eats a row of dots.
std::vector<int8_t> DotEaten() {
  Oscillator tone, body;
  return Finish(Render(0.065,
                       [&](double t) {
                         const double pitch = 620 + 480 * std::exp(-t / 0.012);
                         return (tone.Next(pitch) + 0.35 * body.Next(pitch / 2)) *
                                Strike(t, 0.002, 0.02, 0.065, 0.02);
                       }),
                kMusicLoudness + 4);
}

// The harbour bell on the quay, struck twice as the reader leaves: the partials of a cast bell
// (hum, prime, minor third, fifth, nominal and above), the low ones ringing longest.
std::vector<int8_t> Farewell() {
  const double g = Note("G-4");
  const struct {
    double ratio, level, decay;
  } partials[] = {{0.5, 0.35, 0.9}, {1.0, 0.6, 0.7},  {1.19, 0.4, 0.45}, {1.5, 0.25, 0.35},
                  {2.0, 0.45, 0.3}, {2.52, 0.2, 0.2}, {3.0, 0.15, 0.15}, {4.07, 0.1, 0.1}};
  const auto strike = [&]() {
    Signal bell;
    for (const auto& p : partials) {
      Oscillator partial(p.ratio * 0.37);  // the partials start apart, as in a real bell
      Place(bell,
            Render(1.8,
                   [&](double t) {
                     return partial.Next(g * p.ratio) * Strike(t, 0.005, p.decay, 1.8, 0.6);
                   }),
            0, p.level);
    }
    return bell;
  };
  Signal mix;
  const Signal bell = strike();
  Place(mix, bell, 0);
  Place(mix, bell, 0.85, 0.7);
  return Finish(mix, kMusicLoudness + 6);
}

// Three falling steps of a muted horn and a last note that sags and wobbles away: a cheeky
// "wah, wah, wah, waaah".
std::vector<int8_t> LifeLost() {
  Signal mix;
  const char* notes[] = {"G-4", "F#4", "F-4"};
  for (int i = 0; i < 3; ++i) Place(mix, Brass(Note(notes[i]), 0.2), 0.24 * i);
  Place(mix, Brass(Note("E-4"), 0.62, std::pow(2.0, -3 / 12.0), 0.02), 0.72);
  return Finish(mix, kMusicLoudness + 5);
}

// A quick, soft blip that rises: the highlight moving on, and (the same number) a ghost
// swallowed in the game.
std::vector<int8_t> MenuMove() {
  Oscillator tone;
  return Finish(Render(0.05,
                       [&](double t) {
                         const double pitch = 1500 - 420 * std::exp(-t / 0.01);
                         return tone.Next(pitch) * Strike(t, 0.0015, 0.014, 0.05, 0.015);
                       }),
                kMusicLoudness + 4);
}

// A round thump that falls from a bright start, with a small click in front: an item opening,
// and (the same number) the player caught in the game.
std::vector<int8_t> Select() {
  FmVoice voice(1.0);
  Noise noise(0x5EC7);
  BandPass click;
  return Finish(Render(0.24,
                       [&](double t) {
                         const double pitch = 260 + 620 * std::exp(-t / 0.045);
                         const double thump = voice.Next(pitch, 1.4 * std::exp(-t / 0.05)) *
                                              Strike(t, 0.002, 0.07, 0.24, 0.08);
                         const double tick = click.Next(noise.Next(), 2400, 2.0) *
                                             Strike(t, 0.0005, 0.004, 0.02, 0.01);
                         return thump + 0.5 * tick;
                       }),
                kMusicLoudness + 6);
}

// A breath of rising noise opens into a bright C major chord, struck note by note: the
// magazine switching on.
std::vector<int8_t> StartUp() {
  Noise noise(0x57A7);
  BandPass sweep;
  Signal mix = Render(0.7, [&](double t) {
    const double centre = 300 * std::pow(10.0, t / 0.62);
    return sweep.Next(noise.Next(), centre, 3.0) * Swell(t, 0.45, 0.7, 0.22);
  });
  const char* chord[] = {"C-5", "E-5", "G-5", "C-6", "E-6"};
  for (int i = 0; i < 5; ++i) {
    Place(mix, Bell(Note(chord[i]), 2.0, 1.2, 0.4, 1.1), 0.45 + 0.06 * i, 0.45);
  }
  return Finish(mix, kMusicLoudness + 6);
}

// A quick run up a major arpeggio that glides on between its notes, with a fast vibrato: power
// coming on; and (the same number) the sample the options panel plays at each Sound Vol step.
std::vector<int8_t> PowerUp() {
  FmVoice voice(1.0);
  const double c = Note("C-5");
  const double steps[] = {0, 4, 7, 12, 16, 19};
  return Finish(Render(0.38,
                       [&](double t) {
                         const double step = t / 0.055;
                         const int k = std::min(5, static_cast<int>(step));
                         // each note bends up into the next over its last quarter
                         const double bend = std::max(0.0, step - k - 0.75) * 4;
                         const double next = k < 5 ? steps[k + 1] : steps[5] + 2;
                         const double semitones = steps[k] + (next - steps[k]) * bend * bend;
                         const double pitch = c * std::pow(2.0, semitones / 12) *
                                              (1 + 0.012 * std::sin(2 * kPi * 24 * t));
                         return voice.Next(pitch, 1.1) * Swell(t, 0.006, 0.38, 0.1);
                       }),
                kMusicLoudness + 5);
}

// Two soft glass notes falling a major third, like a chime at a shop door: the menu waiting.
std::vector<int8_t> IdleChime() {
  Signal mix;
  Place(mix, Bell(Note("E-5"), 2.76, 0.5, 0.45, 1.0), 0);
  Place(mix, Bell(Note("C-5"), 2.76, 0.5, 0.5, 1.1), 0.36, 0.9);
  return Finish(mix, kMusicLoudness + 5);
}

// A brass fanfare up the C major chord to a held top note. The game starts it on every frame of
// the fade-out, so eight copies sound at once, each a block or two of the mixer after the one
// before: every note belongs to the one chord, so the copies blur into it rather than against
// it. Together they are about 11 dB louder than one, so one is set that much quieter, and the
// held notes have no vibrato, which would bring the copies in and out of step in loud bursts.
std::vector<int8_t> MazeCleared() {
  Signal mix;
  const char* notes[] = {"C-5", "E-5", "G-5"};
  for (int i = 0; i < 3; ++i) Place(mix, Brass(Note(notes[i]), 0.16), 0.12 * i);
  Place(mix, Brass(Note("C-6"), 0.9), 0.36);
  Place(mix, Brass(Note("G-5"), 0.9), 0.36, 0.5);
  return Finish(mix, kMusicLoudness - 4);
}

const std::vector<SampleEffect>& SampleEffects() {
  static const std::vector<SampleEffect> effects = {
      {"1-vault.wav", VaultOpened},    {"2-dot.wav", DotEaten},  {"3-farewell.wav", Farewell},
      {"4-life-lost.wav", LifeLost},   {"5-move.wav", MenuMove}, {"6-select.wav", Select},
      {"7-start-up.wav", StartUp},     {"8-power.wav", PowerUp}, {"9-idle.wav", IdleChime},
      {"10-cleared.wav", MazeCleared},
  };
  return effects;
}

}  // namespace effects
