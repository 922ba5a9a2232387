/*
 * Composes a fixed set of tunes from a table of specs. A Composer turns one spec into a Song: it
 * lays out channels, renders samples, draws two melody motifs, then builds one pattern per
 * distinct letter of the form. Within a pattern, drums, bass and chords go in bar by bar, then the
 * melody, and an outro gets its ending last. Parts address channels by role, and notes for a role
 * the layout lacks are dropped, so the same code serves four channels or more. All chance comes
 * from one seeded generator, so the order of draws is part of the tune.
 */
#include "tools/modgen/tunes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tools/modgen/synth.h"

namespace fw::modgen {
namespace {

// Semitones of the seven scale degrees above the tonic; Pitch adds the octaves.
constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kDorian = {0, 2, 3, 5, 7, 9, 10};

enum class Style { kChip, kGroove, kAmbient };

// What a channel plays. A layout may leave roles out; kDrums is the one channel that takes kick,
// snare and hats where they have none of their own.
enum class Role {
  kDrums,
  kKick,
  kSnare,
  kHat,
  kBass,
  kChord1,
  kChord2,
  kChord3,
  kLead,
  kEcho,
  kBell
};

// One tune as data. Each progression gives a chord for each of a pattern's four bars, and a motif
// is built over the first two of them. rhythmA_ and rhythmB_ index kRhythms without a check.
struct Spec {
  TuneInfo info_;
  Style style_;
  int tempo_;
  int tonic_;  // MIDI pitch of the key's root, 45-56
  std::array<int, 7> scale_;
  std::array<int, 4> progA_;  // scale degree of each bar's chord, 0 = tonic
  std::array<int, 4> progB_;
  std::uint32_t seed_;
  std::string form_;  // one pattern per letter: I intro, A, a (A varied), B, b, O outro
  Waveform lead_;
  int rhythmA_;  // melody rhythm templates (see kRhythms)
  int rhythmB_;
};

// Start and length of a melody note in rows. A rhythm has to fit in 32 rows: the answer is written
// from row 32 on, and Put drops what falls past the pattern's end.
struct Step {
  int row_;
  int length_;
};

// Two-bar melody rhythms, 16 rows to the bar.
const std::vector<std::vector<Step>> kRhythms = {
    {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 8}},
    {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 2}, {14, 2}, {16, 3}, {19, 3}, {22, 2}, {24, 8}},
    {{0, 4}, {6, 2}, {8, 2}, {10, 4}, {14, 2}, {16, 6}, {22, 2}, {24, 8}},
    {{2, 2}, {4, 2}, {7, 3}, {10, 2}, {12, 4}, {18, 2}, {20, 2}, {22, 2}, {24, 8}},
    {{0, 8}, {8, 4}, {12, 4}, {16, 12}, {28, 4}},
    {{0, 6}, {6, 2}, {8, 8}, {16, 4}, {20, 4}, {24, 8}},
};

const std::vector<Spec>& Specs() {
  // clang-format off
  static const std::vector<Spec> specs = {
      {{"CHIPTUNE", "pixelparade.mod", "Pixel Parade", Format::kMod}, Style::kChip, 140, 48,
       kMajor, {0, 4, 5, 3}, {5, 3, 0, 4}, 11, "IAaBbAO", Waveform::kPulse25, 0, 1},
      {{"CHIPTUNE", "neonarcade.xm", "Neon Arcade", Format::kXm}, Style::kChip, 150, 57,
       kMinor, {0, 5, 2, 6}, {3, 0, 5, 4}, 23, "IAaBbaO", Waveform::kSquare, 1, 0},
      {{"CHIPTUNE", "bytehop.s3m", "Byte Hop", Format::kS3m}, Style::kChip, 132, 50,
       kDorian, {0, 3, 0, 3}, {6, 3, 0, 4}, 37, "IAaBaO", Waveform::kPulse12, 0, 3},
      {{"GROOVES", "tidewellstrut.s3m", "Tidewell Strut", Format::kS3m}, Style::kGroove, 108, 52,
       kDorian, {0, 3, 0, 3}, {2, 3, 0, 0}, 41, "IAaBAO", Waveform::kSoftSaw, 2, 3},
      {{"GROOVES", "latetram.it", "Late Tram", Format::kIt}, Style::kGroove, 100, 55,
       kMinor, {0, 3, 6, 2}, {5, 3, 0, 4}, 53, "IABaO", Waveform::kOrgan, 3, 2},
      {{"GROOVES", "brasstacks.mod", "Brass Tacks", Format::kMod}, Style::kGroove, 116, 53,
       kMajor, {0, 5, 1, 4}, {3, 4, 2, 5}, 67, "IAaBbO", Waveform::kSaw, 2, 1},
      {{"AMBIENT", "glassharbour.it", "Glass Harbour", Format::kIt}, Style::kAmbient, 92, 50,
       kMajor, {0, 3, 5, 4}, {5, 3, 0, 4}, 71, "IABO", Waveform::kSine, 4, 5},
      {{"AMBIENT", "lowtide.xm", "Low Tide", Format::kXm}, Style::kAmbient, 84, 57,
       kMinor, {0, 5, 0, 6}, {3, 5, 6, 0}, 83, "IABO", Waveform::kTriangle, 5, 4},
      {{"AMBIENT", "fernlight.s3m", "Fernlight", Format::kS3m}, Style::kAmbient, 96, 52,
       kMajor, {0, 2, 3, 0}, {5, 3, 4, 0}, 97, "IABO", Waveform::kSine, 4, 5},
  };
  // clang-format on
  return specs;
}

int Mod(int a, int n) {
  // C++ remainders take the sign of a, so adding n lifts them: Mod(-3, 7) is 4, where -3 % 7 is
  // -3.
  return ((a % n) + n) % n;
}

class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  int Below(int n) {
    // Each call moves the state on, so one draw added or left out shifts all later choices in the
    // tune. n must be above 0.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int>(state_ % static_cast<std::uint32_t>(n));
  }

 private:
  std::uint32_t state_;
};

// A sample as the parts address it. NoteFor needs root_ to turn MIDI pitches into notes; Drum
// ignores it, so the drums carry 0.
struct Voice {
  int instrument_ = 0;  // 1-based
  int root_ = 60;       // MIDI pitch that sounds on C-5
};

struct MelodyNote {
  int row_;
  int length_;
  int degree_;  // scale degree counted from the tonic an octave up
};

// Builds one song from one spec. Compose appends to the members, so an object is good for a single
// call. Setup has to come before the patterns, which look up channels in roles_ and instruments in
// the voices.
class Composer {
 public:
  explicit Composer(const Spec& spec) : spec_(spec), rng_(spec.seed_) {}

  Song Compose() {
    song_.title_ = spec_.info_.title_;
    song_.tempo_ = spec_.tempo_;
    song_.speed_ = 6;
    SetUpChannels();
    SetUpInstruments();
    // Both motifs are drawn before any pattern, A first; another order would give other melodies
    // from the same seed.
    motifA_ = MakeMotif(kRhythms[static_cast<size_t>(spec_.rhythmA_)], spec_.progA_);
    motifB_ = MakeMotif(kRhythms[static_cast<size_t>(spec_.rhythmB_)], spec_.progB_);
    std::string made;
    // A letter's place in made equals its pattern's index. The form IAaBbAO makes six patterns and
    // the orders 0, 1, 2, 3, 4, 1, 5: the second A is the same pattern again.
    for (char section : spec_.form_) {
      size_t at = made.find(section);
      if (at == std::string::npos) {
        song_.patterns_.push_back(MakePattern(section));
        at = made.size();
        made += section;
      }
      song_.orders_.push_back(static_cast<int>(at));
    }
    return song_;
  }

 private:
  void SetUpChannels() {
    const bool narrow = spec_.info_.format_ == Format::kMod;
    switch (spec_.style_) {
      case Style::kChip:
        roles_ = narrow ? std::vector<Role>{Role::kDrums, Role::kBass, Role::kChord1, Role::kLead}
                        : std::vector<Role>{Role::kKick,   Role::kSnare, Role::kHat,  Role::kBass,
                                            Role::kChord1, Role::kLead,  Role::kEcho, Role::kBell};
        break;
      case Style::kGroove:
        roles_ = narrow ? std::vector<Role>{Role::kDrums, Role::kBass, Role::kChord1, Role::kLead}
                        : std::vector<Role>{Role::kKick,   Role::kSnare,  Role::kHat,  Role::kBass,
                                            Role::kChord1, Role::kChord2, Role::kLead, Role::kEcho};
        break;
      case Style::kAmbient:
        roles_ = {Role::kKick,   Role::kHat,  Role::kBass, Role::kChord1, Role::kChord2,
                  Role::kChord3, Role::kLead, Role::kEcho, Role::kBell,   Role::kSnare};
        break;
    }
    song_.channels_ = static_cast<int>(roles_.size());
    for (size_t i = 0; i < roles_.size(); ++i) {
      int pan = 0;
      switch (roles_[i]) {
        case Role::kHat:
          pan = 24;
          break;
        case Role::kChord1:
          pan = -32;
          break;
        case Role::kChord2:
          pan = 32;
          break;
        case Role::kChord3:
          pan = -12;
          break;
        case Role::kLead:
          pan = -8;
          break;
        case Role::kEcho:
          pan = 40;
          break;
        case Role::kBell:
          pan = -40;
          break;
        case Role::kDrums:
          pan = -20;
          break;
        default:
          pan = 0;
          break;
      }
      // In a MOD the role's pan gives way to the Amiga's left, right, right, left order, eased to
      // 48 of 64.
      if (spec_.info_.format_ == Format::kMod) pan = (i % 4 == 0 || i % 4 == 3) ? -48 : 48;
      song_.channelPan_.push_back(pan);
    }
  }

  // The number is the list's size after the push, which makes it 1-based as Cell::instrument_
  // expects.
  Voice AddSample(Sample sample, int root) {
    song_.samples_.push_back(std::move(sample));
    return {static_cast<int>(song_.samples_.size()), root};
  }

  // The order of the AddSample calls fixes the instrument numbers, from kick 1 to lead 8.
  void SetUpInstruments() {
    const bool wide = spec_.info_.format_ == Format::kXm || spec_.info_.format_ == Format::kIt;
    kick_ = AddSample(MakeKick("kick", 64), 0);
    snare_ = AddSample(MakeSnare(spec_.style_ == Style::kAmbient ? "rim" : "snare",
                                 spec_.style_ == Style::kAmbient ? 30 : 52),
                       0);
    hat_ = AddSample(MakeHihat("closed hat", false, 36), 0);
    openHat_ = AddSample(MakeHihat("open hat", true, 30), 0);

    ToneShape bass;
    bass.cycle_ = 64;
    bass.sixteenBit_ = wide;
    ToneShape chord;
    chord.sixteenBit_ = wide;
    ToneShape lead;
    lead.wave_ = spec_.lead_;
    lead.sixteenBit_ = wide;
    switch (spec_.style_) {
      case Style::kChip:
        bass.wave_ = Waveform::kPulse25;
        bass.decayCycles_ = 10;
        bass.sustain_ = 0.35;
        bass.volume_ = 52;
        chord.wave_ = Waveform::kSquare;
        chord.sustain_ = 0.5;
        chord.volume_ = 26;
        lead.decayCycles_ = 30;
        lead.sustain_ = 0.55;
        lead.volume_ = 40;
        break;
      case Style::kGroove:
        bass.wave_ = Waveform::kSoftSaw;
        bass.decayCycles_ = 16;
        bass.sustain_ = 0.45;
        bass.level_ = 1.0;
        bass.volume_ = 60;
        chord.wave_ = Waveform::kOrgan;
        chord.decayCycles_ = 20;
        chord.sustain_ = 0.35;
        chord.volume_ = 34;
        lead.decayCycles_ = 40;
        lead.sustain_ = 0.6;
        lead.volume_ = 44;
        break;
      case Style::kAmbient:
        bass.wave_ = Waveform::kSine;
        bass.attackFrames_ = 200;
        bass.decayCycles_ = 30;
        bass.sustain_ = 0.8;
        bass.volume_ = 52;
        lead.attackFrames_ = 120;
        lead.decayCycles_ = 40;
        lead.sustain_ = 0.7;
        lead.volume_ = 36;
        break;
    }
    // Each root has to match what its sample sounds on C-5. The bass's 64 frames at 8363 Hz give
    // about 131 Hz, MIDI 48. The 32-frame tones, and the pad with 64 frames at twice the rate,
    // give 261 Hz, MIDI 60; the ambient bell gives 523 Hz, MIDI 72. A changed cycle or rate needs
    // a new root.
    bass_ = AddSample(MakeTone("bass", bass), 48);
    if (spec_.style_ == Style::kAmbient) {
      chord_ = AddSample(MakePad("pad", 64, 2 * kBaseRate, 24), 60);
      bell_ = AddSample(MakeBell("bell", 32, 2 * kBaseRate, 1.2, 30), 72);
    } else {
      chord_ = AddSample(MakeTone(spec_.style_ == Style::kChip ? "arp" : "organ", chord), 60);
      ToneShape bell;
      bell.wave_ = Waveform::kTriangle;
      bell.decayCycles_ = 40;
      // Without sustain MakeTone returns a one-shot: 40 periods that fade out, with no loop.
      bell.sustain_ = 0;
      bell.volume_ = 26;
      bell.sixteenBit_ = wide;
      bell_ = AddSample(MakeTone("blip", bell), 60);
    }
    lead_ = AddSample(MakeTone("lead", lead), 60);
  }

  // Returns -1 for a role the layout lacks; Put, PutEffect and Cut then do nothing, while Drum
  // turns to the shared channel.
  int ChannelOf(Role role) const {
    for (size_t i = 0; i < roles_.size(); ++i) {
      if (roles_[i] == role) return static_cast<int>(i);
    }
    return -1;
  }

  static std::uint8_t NoteFor(const Voice& voice, int midi) {
    // MIDI 36 on the bass, root 48, becomes 36 - 48 + 61 = 49, an octave below C-5. The cast does
    // not check the range, so callers must keep the result within 1-120.
    return static_cast<std::uint8_t>(midi - voice.root_ + kNoteC5);
  }

  void Put(Pattern& p, int row, Role role, const Voice& voice, int midi, int volume = kNoVolume,
           Effect effect = Effect::kNone, int param = 0) {
    int ch = ChannelOf(role);
    // Rows outside the pattern are dropped, so callers can write tails without checking. A write
    // replaces the whole cell, including an earlier cut or effect.
    if (ch < 0 || row < 0 || row >= p.rows_) return;
    Cell& cell = p.At(row, ch);
    cell.note_ = NoteFor(voice, midi);
    cell.instrument_ = static_cast<std::uint8_t>(voice.instrument_);
    cell.volume_ = volume;
    cell.effect_ = effect;
    cell.param_ = static_cast<std::uint8_t>(param);
  }

  void PutEffect(Pattern& p, int row, Role role, Effect effect, int param) {
    int ch = ChannelOf(role);
    if (ch < 0 || row < 0 || row >= p.rows_) return;
    Cell& cell = p.At(row, ch);
    // An effect already in the cell wins, so a continuation does not overwrite the one that came
    // with a note.
    if (cell.effect_ != Effect::kNone) return;
    cell.effect_ = effect;
    cell.param_ = static_cast<std::uint8_t>(param);
  }

  void Cut(Pattern& p, int row, Role role) {
    int ch = ChannelOf(role);
    if (ch < 0 || row < 0 || row >= p.rows_) return;
    Cell& cell = p.At(row, ch);
    // A note that starts here ends the previous one by itself, and the cut must not replace it.
    if (cell.note_ != kNoNote) return;
    cell.note_ = kNoteCut;
  }

  // Drums share one channel in four-channel songs: snare over kick over hats.
  void Drum(Pattern& p, int row, Role role, const Voice& voice, int volume) {
    // The rank counts only on the shared channel. Unlike Put, Drum takes the row unchecked, so
    // callers must keep it inside the pattern.
    int priority = role == Role::kSnare ? 3 : role == Role::kKick ? 2 : 1;
    Role target = ChannelOf(role) >= 0 ? role : Role::kDrums;
    int ch = ChannelOf(target);
    if (ch < 0) return;
    if (target == Role::kDrums) {
      const Cell& existing = p.At(row, ch);
      int held = existing.instrument_ == snare_.instrument_  ? 3
                 : existing.instrument_ == kick_.instrument_ ? 2
                 : existing.instrument_ != 0                 ? 1
                                                             : 0;
      // A hit of equal rank stays too, so the first one written wins here, while a channel of its
      // own takes the last.
      if (held >= priority) return;
    }
    Cell& cell = p.At(row, ch);
    cell.note_ = kNoteC5;
    cell.instrument_ = static_cast<std::uint8_t>(voice.instrument_);
    cell.volume_ = volume;
  }

  // Scale degrees count from the tonic; degree 7 is the octave.
  int Pitch(int degree, int octaveBase) const {
    // In major, degree -3 has Mod 4 and octave (-3 - 4) / 7 = -1, so it lies 7 - 12 = -5 semitones
    // from the base. Taking off the remainder first makes the division exact; plain -3 / 7 would
    // give 0.
    return octaveBase + spec_.scale_[static_cast<size_t>(Mod(degree, 7))] +
           12 * ((degree - Mod(degree, 7)) / 7);
  }

  std::array<int, 3> ChordPitches(int chordDegree, int low) const {
    // The root moves by octaves into low to low + 11, and the scale's own steps then decide
    // whether the triad is major or minor. With tonic 48 in major, chord 5 has root 57, a third of
    // 60 - 57 = 3 and a fifth of 64 - 57 = 7.
    int root = spec_.tonic_ + spec_.scale_[static_cast<size_t>(Mod(chordDegree, 7))];
    while (root < low) root += 12;
    while (root >= low + 12) root -= 12;
    int third = Pitch(chordDegree + 2, spec_.tonic_) - Pitch(chordDegree, spec_.tonic_);
    int fifth = Pitch(chordDegree + 4, spec_.tonic_) - Pitch(chordDegree, spec_.tonic_);
    return {root, root + third, root + fifth};
  }

  static bool IsChordTone(int degree, int chordDegree) {
    // Octaves do not matter: degree 0 on chord 5 gives Mod(-5, 7) = 2, the chord's third.
    int d = Mod(degree - chordDegree, 7);
    return d == 0 || d == 2 || d == 4;
  }

  // The melody's tonic: the key's root in the octave above middle C.
  int MelodyBase() const {
    int base = spec_.tonic_;
    while (base < 60) base += 12;
    return base;
  }

  // The melody keeps below A5, the highest note the lead plays in a MOD.
  int LowestDegree() const { return -3; }
  int HighestDegree() const {
    // Base 60 in major allows degree 9, pitch 76. Base 69 in minor reaches 84 at degree 9 and 83
    // at 8, so its limit falls to 7, pitch 81.
    int d = 9;
    while (Pitch(d, MelodyBase()) > 81) --d;
    return d;
  }

  // The nearest chord tone within the melody's range.
  int SnapToChord(int degree, int chordDegree) const {
    // The search widens by one degree each round and tries the lower side first: on chord 0,
    // degree 3 lies between 2 and 4 and becomes 2.
    degree = std::clamp(degree, LowestDegree(), HighestDegree());
    for (int distance = 0; distance < 4; ++distance) {
      for (int candidate : {degree - distance, degree + distance}) {
        if (candidate >= LowestDegree() && candidate <= HighestDegree() &&
            IsChordTone(candidate, chordDegree)) {
          return candidate;
        }
      }
    }
    return degree;
  }

  // A two-bar phrase over the first two chords of a progression: steps and small
  // leaps, chord tones on the strong beats, a chord tone at the end.
  std::vector<MelodyNote> MakeMotif(const std::vector<Step>& rhythm,
                                    const std::array<int, 4>& prog) {
    std::vector<MelodyNote> notes;
    // Each degree is the previous one, snapped or not, plus a random move. The motif keeps
    // degrees, not pitches, so that PlayMelody can shift it to other chords within the scale.
    int degree = SnapToChord(4, prog[0]);
    for (size_t i = 0; i < rhythm.size(); ++i) {
      const Step& step = rhythm[i];
      int chordDegree = prog[static_cast<size_t>(step.row_ / 16)];
      if (i > 0) {
        // Six of the twelve entries are single steps, which makes them the commonest moves. The
        // argument of Below must match the table's length.
        static const int kMoves[] = {-1, 1, -1, 1, -2, 2, 0, 3, -3, 1, -1, 4};
        int move = kMoves[rng_.Below(12)];
        // Near either end of the range an outward move is turned round, so the line bounces back
        // instead of sticking at the clamp's limit.
        if (degree >= std::min(7, HighestDegree() - 1) && move > 0) move = -move;
        if (degree <= -1 && move < 0) move = -move;
        degree += move;
      }
      degree = std::clamp(degree, LowestDegree(), HighestDegree());
      if (step.row_ % 8 == 0 || i + 1 == rhythm.size()) degree = SnapToChord(degree, chordDegree);
      notes.push_back({step.row_, step.length_, degree});
    }
    return notes;
  }

  void PlayMelody(Pattern& p, int firstRow, const std::vector<MelodyNote>& notes, int shift,
                  int chordA, int chordB, bool resolve) {
    for (size_t i = 0; i < notes.size(); ++i) {
      const MelodyNote& n = notes[i];
      int chordDegree = n.row_ < 16 ? chordA : chordB;
      int degree = std::clamp(n.degree_ + shift, LowestDegree(), HighestDegree());
      // The shift, or chords other than those the motif was built on, can take a strong beat off
      // its chord, so it is snapped again here.
      if (n.row_ % 8 == 0) degree = SnapToChord(degree, chordDegree);
      if (i + 1 == notes.size() && resolve) {
        // Phrases end on the chord's root or third rather than its fifth.
        degree = SnapToChord(degree, chordDegree);
        // The third lies two degrees below the fifth: on chord 0, degree 4 becomes 2.
        if (Mod(degree - chordDegree, 7) == 4) degree = SnapToChord(degree - 2, chordDegree);
      }
      int row = firstRow + n.row_;
      int midi = Pitch(degree, MelodyBase());
      Put(p, row, Role::kLead, lead_, midi);
      // Long notes start plain and gain vibrato two rows in, speed 4 and depth 2. An 8-row note
      // carries it on rows 2 to 6; by tracker convention the zero parameter keeps the values
      // already set.
      if (n.length_ >= 4) PutEffect(p, row + 2, Role::kLead, Effect::kVibrato, 0x42);
      for (int r = row + 3; r < row + n.length_ - 1 && n.length_ >= 4; ++r) {
        PutEffect(p, r, Role::kLead, Effect::kVibrato, 0);
      }
      bool last = i + 1 == notes.size();
      if (last && spec_.style_ != Style::kAmbient) Cut(p, row + n.length_ - 1, Role::kLead);
      if (ChannelOf(Role::kEcho) >= 0) {
        // The echo and its cut both trail the lead by three rows. When the lead is cut on row 63,
        // the echo's cut would fall on row 66 and is dropped.
        Put(p, row + 3, Role::kEcho, lead_, midi, 18);
        if (last && spec_.style_ != Style::kAmbient) Cut(p, row + n.length_ + 2, Role::kEcho);
      }
    }
  }

  void PlayDrums(Pattern& p, int bar, int chordIndex, bool fill, bool sparse) {
    const int b = bar * 16;
    switch (spec_.style_) {
      case Style::kChip:
        for (int r = 0; r < 16; r += 2) Drum(p, b + r, Role::kHat, hat_, r % 4 == 2 ? 40 : 24);
        Drum(p, b + 0, Role::kKick, kick_, 64);
        Drum(p, b + 8, Role::kKick, kick_, 64);
        if (!sparse) Drum(p, b + 10, Role::kKick, kick_, 48);
        Drum(p, b + 4, Role::kSnare, snare_, 56);
        Drum(p, b + 12, Role::kSnare, snare_, 56);
        break;
      case Style::kGroove:
        for (int r = 0; r < 16; ++r) Drum(p, b + r, Role::kHat, hat_, r % 2 == 0 ? 36 : 16);
        Drum(p, b + 14, Role::kHat, openHat_, 28);
        Drum(p, b + 0, Role::kKick, kick_, 64);
        Drum(p, b + 7, Role::kKick, kick_, 44);
        Drum(p, b + 10, Role::kKick, kick_, 56);
        Drum(p, b + 4, Role::kSnare, snare_, 56);
        Drum(p, b + 12, Role::kSnare, snare_, 56);
        if (!sparse) Drum(p, b + 9, Role::kSnare, snare_, 14);
        break;
      case Style::kAmbient:
        if (chordIndex % 2 == 0) Drum(p, b, Role::kKick, kick_, 36);
        if (!sparse) {
          // Rows 2, 6, 10 and 14 get volumes 18, 26, 18 and 26.
          for (int r = 2; r < 16; r += 4) Drum(p, b + r, Role::kHat, hat_, 14 + (r % 8) * 2);
          if (chordIndex % 2 == 1) Drum(p, b + 12, Role::kSnare, snare_, 28);
        }
        break;
    }
    if (fill && spec_.style_ != Style::kAmbient) {
      // A snare roll over the last beat, at 32, 42, 52 and 62. On a snare channel of its own it
      // replaces the hit already on row 12.
      for (int r = 12; r < 16; ++r) Drum(p, b + r, Role::kSnare, snare_, 32 + (r - 12) * 10);
    }
  }

  void PlayBass(Pattern& p, int bar, int chordDegree, int nextChord) {
    const int b = bar * 16;
    // Both roots are folded into MIDI 36-47, so the bass keeps to one low octave and may fall
    // where the chord rises.
    int root = 36 + Mod(spec_.tonic_ + spec_.scale_[static_cast<size_t>(Mod(chordDegree, 7))], 12);
    int fifth = root + Pitch(chordDegree + 4, 0) - Pitch(chordDegree, 0);
    int next = 36 + Mod(spec_.tonic_ + spec_.scale_[static_cast<size_t>(Mod(nextChord, 7))], 12);
    switch (spec_.style_) {
      case Style::kChip:
        for (int r = 0; r < 16; r += 2)
          Put(p, b + r, Role::kBass, bass_, r % 4 == 0 ? root : root + 12);
        break;
      case Style::kGroove: {
        Put(p, b + 0, Role::kBass, bass_, root);
        Cut(p, b + 2, Role::kBass);
        Put(p, b + 3, Role::kBass, bass_, root);
        Put(p, b + 6, Role::kBass, bass_, root + 12);
        Cut(p, b + 7, Role::kBass);
        Put(p, b + 10, Role::kBass, bass_, root);
        Put(p, b + 12, Role::kBass, bass_, fifth);
        Cut(p, b + 13, Role::kBass);
        // A chromatic step into the next chord's root.
        int approach = next > root ? next - 1 : next + 1;
        // From root 36 to 43 the approach is 42; from 43 down to 36 it is 37. If the root stays,
        // the fifth takes the place of the chromatic step.
        if (next == root) approach = fifth;
        Put(p, b + 14, Role::kBass, bass_, std::max(36, approach));
        break;
      }
      case Style::kAmbient:
        Put(p, b + 0, Role::kBass, bass_, root);
        // Over a held chord the root rings on; before a change a softer fifth leads out of the
        // bar.
        if (chordDegree != nextChord) Put(p, b + 12, Role::kBass, bass_, fifth, 40);
        break;
    }
  }

  void PlayChords(Pattern& p, int bar, int chordDegree, bool changed) {
    const int b = bar * 16;
    auto tones = ChordPitches(chordDegree, 48);
    switch (spec_.style_) {
      case Style::kChip: {
        // The offsets take four bits each: a major triad packs to 0x47, a minor one to 0x37. A
        // tracker effect lasts for its own row, so each of the 16 rows carries it, while the note
        // is struck every fourth row.
        int param = ((tones[1] - tones[0]) << 4) | (tones[2] - tones[0]);
        for (int r = 0; r < 16; ++r) {
          if (r % 4 == 0) {
            Put(p, b + r, Role::kChord1, chord_, tones[0] + 12, kNoVolume, Effect::kArpeggio,
                param);
          } else {
            PutEffect(p, b + r, Role::kChord1, Effect::kArpeggio, param);
          }
        }
        if (ChannelOf(Role::kBell) >= 0 && bar % 2 == 1) {
          Put(p, b + 6, Role::kBell, bell_, tones[2] + 12);
          Put(p, b + 14, Role::kBell, bell_, tones[1] + 12);
        }
        break;
      }
      case Style::kGroove: {
        if (ChannelOf(Role::kChord2) < 0) {
          // One channel: the chord as a fast arpeggio on each stab.
          int param = ((tones[1] - tones[0]) << 4) | (tones[2] - tones[0]);
          for (int r : {2, 6, 10}) {
            Put(p, b + r, Role::kChord1, chord_, tones[0] + 12, kNoVolume, Effect::kArpeggio,
                param);
            PutEffect(p, b + r + 1, Role::kChord1, Effect::kArpeggio, param);
            Cut(p, b + r + 2, Role::kChord1);
          }
          break;
        }
        // The two channels carry only third and fifth; the bass supplies the root.
        for (int r : {2, 6, 11}) {
          Put(p, b + r, Role::kChord1, chord_, tones[1]);
          Put(p, b + r, Role::kChord2, chord_, tones[2]);
          Cut(p, b + r + 2, Role::kChord1);
          Cut(p, b + r + 2, Role::kChord2);
        }
        break;
      }
      case Style::kAmbient:
        // A chord that stays is not struck again: the looped pad rings on from the bar before.
        if (changed) {
          Put(p, b, Role::kChord1, chord_, tones[0]);
          Put(p, b, Role::kChord2, chord_, tones[1]);
          Put(p, b, Role::kChord3, chord_, tones[2]);
        }
        // Each ambient bar takes three draws from rng_, so the bell line depends on the order in
        // which patterns and bars are built.
        for (int r : {0, 6, 10}) {
          int tone = tones[static_cast<size_t>(rng_.Below(3))] + 24;
          Put(p, b + r, Role::kBell, bell_, std::min(tone, 83), r == 0 ? 30 : 20);
        }
        break;
    }
  }

  Pattern MakePattern(char section) {
    Pattern p(64, song_.channels_);
    const bool intro = section == 'I';
    const bool outro = section == 'O';
    const bool sectionB = section == 'B' || section == 'b';
    std::array<int, 4> prog = sectionB ? spec_.progB_ : spec_.progA_;
    // The bass of bar 2 looks ahead to this chord, so the tonic here leads into the last bar,
    // which Ending writes alone.
    if (outro) prog[3] = 0;
    for (int bar = 0; bar < 4; ++bar) {
      // The last bar leads back to its own section's first chord, whichever pattern the order list
      // plays next.
      int next = bar < 3 ? prog[static_cast<size_t>(bar + 1)] : prog[0];
      bool finalBar = outro && bar == 3;
      if (!finalBar) {
        PlayDrums(p, bar, bar, (bar == 3 && (intro || section == 'b' || section == 'a')),
                  intro && bar < 2);
        PlayBass(p, bar, prog[static_cast<size_t>(bar)], next);
        // Bar 0 counts as a change because different patterns can come before it; testing it first
        // also keeps bar - 1 from reaching -1.
        PlayChords(
            p, bar, prog[static_cast<size_t>(bar)],
            bar == 0 || prog[static_cast<size_t>(bar)] != prog[static_cast<size_t>(bar - 1)]);
      }
    }
    if (!intro) {
      const auto& motif = sectionB ? motifB_ : motifA_;
      PlayMelody(p, 0, motif, 0, prog[0], prog[1], false);
      // An outro plays the phrase once and leaves the rest to Ending. For the others the shift
      // takes the shorter way, -3 to 3 degrees: from chord 0 to chord 5 it is Mod(8, 7) - 3 = -2,
      // down two instead of up five.
      if (!outro) {
        // The answer repeats the phrase moved to the third bar's chord, and a varied
        // section changes how it ends.
        int shift = Mod(prog[2] - prog[0] + 3, 7) - 3;
        std::vector<MelodyNote> answer = motif;
        if (section == 'a' || section == 'b') {
          // Only the copy changes, so the motif stays whole for other sections. Of ten notes the
          // last five move a degree up or down, though PlayMelody may snap strong beats back to a
          // chord tone.
          for (size_t i = answer.size() / 2; i < answer.size(); ++i) {
            answer[i].degree_ += (rng_.Below(2) == 0 ? 1 : -1);
          }
        }
        PlayMelody(p, 32, answer, shift, prog[2], prog[3], true);
      }
    }
    if (outro) Ending(p);
    return p;
  }

  // The outro's last bar: the tonic chord rings and fades.
  void Ending(Pattern& p) {
    const int b = 48;
    Drum(p, b, Role::kKick, kick_, 56);
    Drum(p, b, Role::kHat, openHat_, 40);
    int tonicBass = 36 + Mod(spec_.tonic_, 12);
    // The lead rests on the third for two beats, then falls to the tonic as the last bar starts.
    Put(p, b - 8, Role::kLead, lead_, Pitch(2, MelodyBase()));
    Put(p, b, Role::kLead, lead_, Pitch(0, MelodyBase()), kNoVolume, Effect::kVibrato, 0x32);
    Put(p, b, Role::kBass, bass_, tonicBass);
    auto tones = ChordPitches(0, 48);
    // Depending on the layout this is the full triad, third and fifth over the bass's root, or the
    // root alone an octave up.
    if (ChannelOf(Role::kChord3) >= 0) {
      Put(p, b, Role::kChord1, chord_, tones[0]);
      Put(p, b, Role::kChord2, chord_, tones[1]);
      Put(p, b, Role::kChord3, chord_, tones[2]);
    } else if (ChannelOf(Role::kChord2) >= 0) {
      Put(p, b, Role::kChord1, chord_, tones[1]);
      Put(p, b, Role::kChord2, chord_, tones[2]);
    } else {
      Put(p, b, Role::kChord1, chord_, tones[0] + 12);
    }
    if (ChannelOf(Role::kEcho) >= 0) Put(p, b + 3, Role::kEcho, lead_, Pitch(0, MelodyBase()), 18);
    // In usual tracker playback the slide takes 1 on each tick after a row's first. At speed 6
    // that is 5 a row and 60 over these twelve rows, enough to silence even the groove bass, which
    // starts at 60.
    for (int r = b + 4; r < 64; ++r) {
      for (Role role :
           {Role::kLead, Role::kBass, Role::kChord1, Role::kChord2, Role::kChord3, Role::kEcho}) {
        PutEffect(p, r, role, Effect::kVolumeSlide, 0x01);
      }
    }
  }

  // The spec must outlive the Composer; the entries of Specs() do, being static.
  const Spec& spec_;
  Rng rng_;
  Song song_;
  std::vector<Role> roles_;
  Voice kick_, snare_, hat_, openHat_, bass_, chord_, bell_, lead_;
  std::vector<MelodyNote> motifA_, motifB_;
};

}  // namespace

// Lists the tunes in the order of Specs(), copied once on the first call.
const std::vector<TuneInfo>& SampleTunes() {
  static const std::vector<TuneInfo> tunes = [] {
    std::vector<TuneInfo> list;
    for (const Spec& spec : Specs()) list.push_back(spec.info_);
    return list;
  }();
  return tunes;
}

// The name must match exactly; on a miss the result is false and *song stays as it was. Each call
// starts a new Composer from the spec's seed, so the same name gives the same song.
bool ComposeSampleTune(const std::string& fileName, Song* song) {
  for (const Spec& spec : Specs()) {
    if (spec.info_.fileName_ == fileName) {
      *song = Composer(spec).Compose();
      return true;
    }
  }
  return false;
}

}  // namespace fw::modgen
