/*
 * Turns a Song held in memory into the bytes of a MOD, S3M, XM or IT file. WriteModule is the way
 * in: it runs ValidateSong first and then hands the song to the writer for the chosen format. The
 * writers index samples, patterns and period tables without checking, so they depend on that
 * validation having passed. They share one append-only byte buffer, and where a size or offset is
 * not yet known they put down zeros and patch them later. Pitch, effects and notes are converted
 * from the song's neutral form by small helpers, some of which validation uses too, so both sides
 * agree on what fits.
 */
#include "tools/modgen/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace fw::modgen {
namespace {

// LimitsOf indexes this table with the numeric value of Format, so the rows must stay in the order
// of the enumerators. MOD's note range 49 to 84 matches the 36 entries of kModPeriods one for one,
// so neither can change alone. XM and IT have 0 for the fixed row count, which ValidateSong reads
// as "any length up to the maximum".
constexpr std::array<FormatLimits, 4> kLimits = {{
    // The S3M and IT title fields end with a NUL, so they hold one character less
    // than their size.
    {"mod", 20, 128, 32, 31, 49, 84, 64, 64},
    {"s3m", 27, 256, 16, 99, 13, 108, 64, 64},
    {"xm", 20, 256, 32, 128, 13, 108, 0, 256},
    {"it", 25, 255, 64, 99, 1, 120, 0, 200},
}};

// ProTracker's periods for C-1 to B-3 at finetune 0.
constexpr std::array<std::uint16_t, 36> kModPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Multi-byte values go out low byte first, except through Put16Be. The Patch methods overwrite
// bytes that are already there and do not grow the buffer, so the space must have been written
// beforehand, usually as zeros.
class ByteWriter {
 public:
  std::vector<std::uint8_t> bytes_;

  size_t Size() const { return bytes_.size(); }
  // Only the low eight bits are kept, which lets callers pass negative numbers cast to unsigned:
  // -5 is stored as 0xFB.
  void Put8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
  void Put16(unsigned v) {
    Put8(v);
    Put8(v >> 8);
  }
  void Put32(std::uint32_t v) {
    Put16(v & 0xFFFF);
    Put16(v >> 16);
  }
  // MOD stores its 16-bit header fields high byte first, unlike the other three formats.
  void Put16Be(unsigned v) {
    Put8(v >> 8);
    Put8(v);
  }
  void PutZeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Writes `text` into a field of `size` bytes, padded with `pad`.
  void PutText(const std::string& text, size_t size, std::uint8_t pad = 0) {
    // Longer text is cut to the field, and text that fills it gets no terminating NUL. Callers
    // that need one must shorten the text first.
    size_t n = std::min(text.size(), size);
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    bytes_.insert(bytes_.end(), size - n, pad);
  }
  // Pads with zeros up to the next multiple of `to`, counted from the start of the file; S3M needs
  // this because its pointers count 16-byte units.
  void Align(size_t to) {
    while (bytes_.size() % to != 0) bytes_.push_back(0);
  }
  void Patch16(size_t at, unsigned v) {
    bytes_[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  void Patch32(size_t at, std::uint32_t v) {
    Patch16(at, v & 0xFFFF);
    Patch16(at + 2, v >> 16);
  }
};

// Cuts the title to the format's limit, so that in S3M and IT the field's last byte is left for
// the NUL that PutText's padding supplies.
std::string TitleFor(const Song& song, Format format) {
  return song.title_.substr(0, std::min(song.title_.size(), LimitsOf(format).maxTitle_));
}

// Adding 128 before the shift rounds to the nearest step instead of downwards. The clamp is needed
// at the top end: 32767 + 128 = 32895, which shifts to 128 and would wrap to -128 as a signed
// byte.
std::int8_t To8Bit(std::int16_t v) {
  int rounded = (static_cast<int>(v) + 128) >> 8;
  return static_cast<std::int8_t>(std::clamp(rounded, -128, 127));
}

// How far a sample's rate lies from kBaseRate, in 1/128 semitones, rounded.
int RateOffset128(int rate) {
  // A doubled rate is one octave, so twice kBaseRate gives 12 * 128 = 1536. The rate must be
  // positive for the logarithm; CheckSample refuses anything below 1000 before the pitch helpers
  // are called.
  double semis = 12.0 * std::log2(static_cast<double>(rate) / kBaseRate);
  return static_cast<int>(std::lround(semis * 128.0));
}

// XM keeps that offset as a relative note and a finetune of -128..127.
void XmPitch(int rate, int* relNote, int* fineTune) {
  int offset = RateOffset128(rate);
  // Division rounds towards minus infinity, so the finetune left over is 0 to 127. An offset of -1
  // gives a relative note of -1 and a finetune of 127, which adds up to -1 again.
  int rel = offset >= 0 ? offset / 128 : -((-offset + 127) / 128);
  *relNote = rel;
  *fineTune = offset - rel * 128;
}

// MOD keeps a finetune of -8..7 eighths of a semitone; whole semitones move the
// notes in the patterns instead.
void ModPitch(int rate, int* transpose, int* fineTune) {
  // One eighth of a semitone is 16 of the 1/128 steps.
  int eighths = static_cast<int>(std::lround(RateOffset128(rate) / 16.0));
  // This also rounds down for negative values: -3 eighths become a transposition of -1 and a
  // finetune of 5, since -8 + 5 = -3.
  int semis = eighths >= 0 ? (eighths + 8) / 8 - 1 : -((-eighths + 7) / 8);
  int fine = eighths - semis * 8;
  if (fine > 7) {
    semis += 1;
    fine -= 8;
  }
  *transpose = semis;
  *fineTune = fine;
}

// Packs two decimal digits into the two nibbles, so row 16 becomes 0x16. It holds for 0 to 99;
// CheckEffect keeps break rows at 63 or less.
std::uint8_t Bcd(int row) {
  return static_cast<std::uint8_t>(((row / 10) << 4) | (row % 10));
}

// Returns an empty string when the effect can be written, otherwise a phrase that ValidateSong
// appends to the cell's position. The bounds are mostly the tightest of the four formats, so one
// song can be written to several of them.
std::string CheckEffect(const Cell& cell, Format format) {
  const unsigned p = cell.param_;
  switch (cell.effect_) {
    case Effect::kNone:
      return cell.param_ == 0 ? "" : "an effect parameter without an effect";
    case Effect::kArpeggio:
      return p == 0 ? "an arpeggio with parameter 00" : "";
    // In S3M and IT, slide parameters from E0 upwards select fine and extra fine slides, so the
    // same number would sound different there.
    case Effect::kPortaUp:
    case Effect::kPortaDown:
      return p == 0 || p >= 0xE0 ? "a portamento speed outside 01-DF" : "";
    case Effect::kTonePorta:
    case Effect::kVibrato:
      return "";
    // The high nibble slides up and the low nibble down, so just one may be set. A nibble of 15 is
    // refused because S3M and IT read it as the mark of a fine slide.
    case Effect::kVolumeSlide:
      if ((p & 0x0F) != 0 && (p & 0xF0) != 0) return "a volume slide both up and down";
      return p == 0 || (p & 0x0F) == 0x0F || (p & 0xF0) == 0xF0 ? "a volume slide of 0 or 15" : "";
    case Effect::kPositionJump:
      return p >= static_cast<unsigned>(LimitsOf(format).maxOrders_) ? "a jump past the order list"
                                                                     : "";
    case Effect::kPatternBreak:
      return p > 63 ? "a pattern break to a row past 63" : "";
    // MOD and XM use one command for speed and tempo and tell them apart by value: below 32 is a
    // speed, 32 and above a tempo. The limits here and in the tempo case keep the two from being
    // mistaken for each other.
    case Effect::kSetSpeed:
      return p == 0 || p > 31 ? "a speed outside 1-31" : "";
    case Effect::kSetTempo:
      return p < 32 ? "a tempo below 32" : "";
    // The tick shares its byte with the sub-command number, which leaves it four bits.
    case Effect::kNoteCut:
    case Effect::kNoteDelay:
      return p > 15 ? "a note cut or delay past tick 15" : "";
  }
  return "an unknown effect";
}

// MOD and XM share ProTracker's effect numbers.
void ProTrackerEffect(const Cell& cell, unsigned* fx, unsigned* param) {
  *param = cell.param_;
  switch (cell.effect_) {
    case Effect::kNone:
      *fx = 0;
      *param = 0;
      return;
    case Effect::kArpeggio:
      *fx = 0x0;
      return;
    case Effect::kPortaUp:
      *fx = 0x1;
      return;
    case Effect::kPortaDown:
      *fx = 0x2;
      return;
    case Effect::kTonePorta:
      *fx = 0x3;
      return;
    case Effect::kVibrato:
      *fx = 0x4;
      return;
    case Effect::kVolumeSlide:
      *fx = 0xA;
      return;
    case Effect::kPositionJump:
      *fx = 0xB;
      return;
    // The row is written in decimal digits, so a break to row 16 carries 0x16.
    case Effect::kPatternBreak:
      *fx = 0xD;
      *param = Bcd(cell.param_);
      return;
    case Effect::kSetSpeed:
      *fx = 0xF;
      return;
    // Same command number as the speed; the parameter's value, 32 or more, is what marks it as a
    // tempo.
    case Effect::kSetTempo:
      *fx = 0xF;
      return;
    // An extended command: the high nibble of the parameter picks the cut (C) or the delay (D),
    // and the low nibble holds the tick.
    case Effect::kNoteCut:
      *fx = 0xE;
      *param = 0xC0 | (cell.param_ & 0x0F);
      return;
    case Effect::kNoteDelay:
      *fx = 0xE;
      *param = 0xD0 | (cell.param_ & 0x0F);
      return;
  }
}

// S3M and IT name effects by letter: A = 1.
void LetterEffect(const Cell& cell, Format format, unsigned* fx, unsigned* param) {
  // 'A' gives 1 and 'T' gives 20, which leaves 0 free to mean no effect.
  auto letter = [](char c) { return static_cast<unsigned>(c - 'A' + 1); };
  *param = cell.param_;
  switch (cell.effect_) {
    case Effect::kNone:
      *fx = 0;
      *param = 0;
      return;
    case Effect::kArpeggio:
      *fx = letter('J');
      return;
    case Effect::kPortaUp:
      *fx = letter('F');
      return;
    case Effect::kPortaDown:
      *fx = letter('E');
      return;
    case Effect::kTonePorta:
      *fx = letter('G');
      return;
    case Effect::kVibrato:
      *fx = letter('H');
      return;
    case Effect::kVolumeSlide:
      *fx = letter('D');
      return;
    case Effect::kPositionJump:
      *fx = letter('B');
      return;
    case Effect::kPatternBreak:
      *fx = letter('C');
      // S3M wants the row as decimal digits, IT as a plain number: a break to row 16 is 0x16 in
      // S3M and 0x10 in IT.
      if (format == Format::kS3m) *param = Bcd(cell.param_);
      return;
    case Effect::kSetSpeed:
      *fx = letter('A');
      return;
    case Effect::kSetTempo:
      *fx = letter('T');
      return;
    case Effect::kNoteCut:
      *fx = letter('S');
      *param = 0xC0 | (cell.param_ & 0x0F);
      return;
    case Effect::kNoteDelay:
      *fx = letter('S');
      *param = 0xD0 | (cell.param_ & 0x0F);
      return;
  }
}

// The playable-note check, with MOD's per-sample transposition.
bool NoteFits(const Song& song, Format format, int note, int instrument) {
  // Instruments are numbered from 1, and 0 means that none has been named yet, in which case the
  // note is tested unshifted. WriteMod applies the same rule, so a note accepted here lands inside
  // kModPeriods. The instrument must already be known to exist, since it is used as an index.
  const FormatLimits& limits = LimitsOf(format);
  int shifted = note;
  if (format == Format::kMod && instrument > 0) {
    int transpose = 0;
    int fine = 0;
    ModPitch(song.samples_[static_cast<size_t>(instrument - 1)].rate_, &transpose, &fine);
    shifted += transpose;
  }
  return shifted >= limits.minNote_ && shifted <= limits.maxNote_;
}

// Returns an empty string for a usable sample, otherwise a full message with the sample numbered
// from 1, as the cells number them.
std::string CheckSample(const Sample& s, Format format, int index) {
  std::string where = "sample " + std::to_string(index + 1) + " ";
  if (s.volume_ < 0 || s.volume_ > 64) return where + "has a volume outside 0-64";
  if (s.rate_ < 1000 || s.rate_ > 192000) return where + "has a rate outside 1000-192000 Hz";
  size_t frames = s.pcm_.size();
  // MOD stores the length as a 16-bit count of two-byte words, so 65535 * 2 = 131070 frames is the
  // most it can express.
  size_t maxFrames = format == Format::kMod ? 131070 : format == Format::kS3m ? 64000 : (1u << 24);
  if (frames > maxFrames) return where + "is too long for the format";
  if (s.loop_) {
    // A loop may end exactly at the last frame, so start plus length equal to the frame count
    // passes.
    if (s.loopLength_ < 2 || s.loopStart_ + static_cast<size_t>(s.loopLength_) > frames) {
      return where + "has a loop outside its data";
    }
    // MOD stores loop start and length halved, so an odd value would lose a frame.
    if (format == Format::kMod && (s.loopStart_ % 2 != 0 || s.loopLength_ % 2 != 0)) {
      return where + "has a loop at an odd offset, which MOD cannot hold";
    }
  }
  // The upper rates are what this catches: 48 semitones are four octaves, and 16 * 8363 Hz is
  // about 133800 Hz, well below the general limit of 192000 Hz.
  if (format == Format::kMod || format == Format::kXm) {
    int transpose = 0;
    int fine = 0;
    ModPitch(s.rate_, &transpose, &fine);
    if (transpose < -48 || transpose > 48) return where + "has a rate too far from 8363 Hz";
  }
  return "";
}

}  // namespace

// The reference points into a constant table, so it stays valid for the whole run.
const FormatLimits& LimitsOf(Format format) {
  return kLimits[static_cast<size_t>(format)];
}

// The extension comes without a dot, and is the same text that FormatFromName accepts.
const char* ExtensionOf(Format format) {
  return LimitsOf(format).name_;
}

// The comparison is exact, so "xm" is found while "XM" or ".xm" gives no value.
std::optional<Format> FormatFromName(std::string_view name) {
  for (Format f : {Format::kMod, Format::kS3m, Format::kXm, Format::kIt}) {
    if (name == LimitsOf(f).name_) return f;
  }
  return std::nullopt;
}

// Returns the first problem found, or an empty string when the song can be written. The order of
// the checks matters: samples come before patterns because the note test converts their rates, and
// the orders are checked before the MOD test at the end, which looks up the first one.
std::string ValidateSong(const Song& song, Format format) {
  const FormatLimits& limits = LimitsOf(format);
  if (song.channels_ < 1 || song.channels_ > limits.maxChannels_) {
    return "the song has " + std::to_string(song.channels_) + " channels; " + limits.name_ +
           " holds 1 to " + std::to_string(limits.maxChannels_);
  }
  // Speed and tempo are held to the ranges of the MOD and XM command, because WriteMod has to
  // express them as effects in a pattern.
  if (song.speed_ < 1 || song.speed_ > 31) return "the initial speed is outside 1-31";
  if (song.tempo_ < 32 || song.tempo_ > 255) return "the initial tempo is outside 32-255";
  if (song.globalVolume_ < 0 || song.globalVolume_ > 64) return "the global volume is outside 0-64";
  // An empty list is allowed and selects the default placement in PanOf; otherwise there must be
  // one entry for each channel, as PanOf indexes it directly.
  if (!song.channelPan_.empty() && song.channelPan_.size() != static_cast<size_t>(song.channels_)) {
    return "the channel panning list does not match the channel count";
  }
  for (int pan : song.channelPan_) {
    if (pan < -64 || pan > 64) return "a channel panning is outside -64..64";
  }
  if (song.samples_.size() > static_cast<size_t>(limits.maxSamples_)) {
    return std::string("the song has more samples than ") + limits.name_ + " holds";
  }
  for (size_t i = 0; i < song.samples_.size(); ++i) {
    std::string error = CheckSample(song.samples_[i], format, static_cast<int>(i));
    if (!error.empty()) return error;
  }
  if (song.orders_.empty()) return "the order list is empty";
  if (song.orders_.size() > static_cast<size_t>(limits.maxOrders_)) {
    return "the order list has " + std::to_string(song.orders_.size()) + " entries; " +
           limits.name_ + " holds " + std::to_string(limits.maxOrders_);
  }
  if (song.patterns_.empty()) return "the song has no patterns";
  // Orders are stored as single bytes, and S3M and IT use 254 and 255 as markers, so pattern
  // numbers have to stay below those.
  size_t maxPatterns = format == Format::kMod ? 128 : format == Format::kS3m ? 100 : 240;
  if (song.patterns_.size() > maxPatterns) return "the song has too many patterns";
  for (int order : song.orders_) {
    if (order < 0 || static_cast<size_t>(order) >= song.patterns_.size()) {
      return "the order list names pattern " + std::to_string(order) + ", which does not exist";
    }
  }
  for (size_t p = 0; p < song.patterns_.size(); ++p) {
    const Pattern& pattern = song.patterns_[p];
    std::string where = "pattern " + std::to_string(p) + " ";
    if (pattern.channels_ != song.channels_) return where + "has the wrong channel count";
    // Tested before the cells are read below, so that row and channel lookups stay inside the cell
    // array.
    if (pattern.cells_.size() != static_cast<size_t>(pattern.rows_ * pattern.channels_)) {
      return where + "has the wrong number of cells";
    }
    if (limits.fixedRows_ != 0 && pattern.rows_ != limits.fixedRows_) {
      return where + "must have 64 rows in " + limits.name_;
    }
    if (pattern.rows_ < 1 || pattern.rows_ > limits.maxRows_) return where + "has too many rows";
    for (int ch = 0; ch < pattern.channels_; ++ch) {
      // The walk goes down one channel at a time in order to remember the last instrument named
      // there, since MOD's transposition depends on it. It starts again at 0 in each pattern, just
      // as WriteMod's backward search stops at the pattern's first row.
      int current = 0;
      for (int row = 0; row < pattern.rows_; ++row) {
        const Cell& cell = pattern.At(row, ch);
        std::string at =
            where + "row " + std::to_string(row) + " channel " + std::to_string(ch) + " has ";
        // This has to come before the note test, which uses the instrument number as an index into
        // the samples.
        if (cell.instrument_ > song.samples_.size()) return at + "a sample that does not exist";
        if (cell.instrument_ != 0) current = cell.instrument_;
        if (cell.note_ != kNoNote && cell.note_ != kNoteCut) {
          if (cell.note_ > 120 || !NoteFits(song, format, cell.note_, current)) {
            return at + "a note outside the range " + limits.name_ + " plays";
          }
        }
        if (cell.volume_ < kNoVolume || cell.volume_ > 64) return at + "a volume outside 0-64";
        std::string fx = CheckEffect(cell, format);
        if (!fx.empty()) return at + fx;
      }
    }
  }
  // A MOD header has no fields for speed and tempo, so WriteMod places them as effects in free
  // cells of the first row played. Speed 5 with tempo 140 needs two free cells, speed 6 with tempo
  // 125 none. A note alone leaves a cell free, but a volume or a note cut does not, as both go
  // into the effect column. The test must match the one in WriteMod.
  if (format == Format::kMod) {
    int needed = (song.speed_ != 6 ? 1 : 0) + (song.tempo_ != 125 ? 1 : 0);
    const Pattern& first = song.patterns_[static_cast<size_t>(song.orders_[0])];
    for (int ch = 0; ch < first.channels_ && ch < song.channels_ && needed > 0; ++ch) {
      const Cell& cell = first.At(0, ch);
      if (cell.effect_ == Effect::kNone && cell.volume_ == kNoVolume && cell.note_ != kNoteCut) {
        --needed;
      }
    }
    if (needed > 0) return "MOD needs free effect slots on the first row for speed and tempo";
  }
  return "";
}

namespace {

// The default stereo placement: Amiga-style left, right, right, left.
int PanOf(const Song& song, int channel) {
  // Panning runs from -64 (left) to 64 (right); each writer scales it to its own range.
  if (!song.channelPan_.empty()) return song.channelPan_[static_cast<size_t>(channel)];
  return (channel % 4 == 0 || channel % 4 == 3) ? -32 : 32;
}

std::vector<std::uint8_t> WriteMod(const Song& song) {
  ByteWriter w;
  w.PutText(TitleFor(song, Format::kMod), 20);
  std::vector<int> transpose(song.samples_.size(), 0);
  // The header has room for exactly 31 samples, so unused slots must be written too, or everything
  // after them would shift.
  for (size_t i = 0; i < 31; ++i) {
    if (i >= song.samples_.size()) {
      w.PutZeros(22);
      w.Put16Be(0);
      w.Put8(0);
      w.Put8(0);
      w.Put16Be(0);
      w.Put16Be(1);
      continue;
    }
    const Sample& s = song.samples_[i];
    int fine = 0;
    ModPitch(s.rate_, &transpose[i], &fine);
    w.PutText(s.name_, 22);
    // Rounds up to whole words: 5 frames count as 3 words, and the padding byte written after the
    // sample data supplies the sixth byte.
    w.Put16Be(static_cast<unsigned>((s.pcm_.size() + 1) / 2));
    // The finetune is a signed nibble, so -1 would be stored as 0x0F.
    w.Put8(static_cast<unsigned>(fine) & 0x0F);
    w.Put8(static_cast<unsigned>(s.volume_));
    w.Put16Be(s.loop_ ? s.loopStart_ / 2 : 0);
    // A repeat length of one word is MOD's way of saying that the sample does not loop.
    w.Put16Be(s.loop_ ? s.loopLength_ / 2 : 1);
  }
  w.Put8(static_cast<unsigned>(song.orders_.size()));
  w.Put8(127);
  // A MOD does not state how many patterns it holds; readers take the highest number in the
  // 128-entry order table. The writer therefore stores patterns 0 to `highest`, and patterns above
  // it that no order names are left out.
  int highest = 0;
  for (size_t i = 0; i < 128; ++i) {
    int pattern = i < song.orders_.size() ? song.orders_[i] : 0;
    highest = std::max(highest, pattern);
    w.Put8(static_cast<unsigned>(pattern));
  }
  // The four-byte tag tells readers the channel count: "6CHN" for 6 channels, "12CH" for 12. With
  // four channels, "M!K!" replaces "M.K." once there are more than 64 patterns.
  std::string magic;
  if (song.channels_ == 4) {
    magic = highest >= 64 ? "M!K!" : "M.K.";
  } else if (song.channels_ < 10) {
    magic = std::to_string(song.channels_) + "CHN";
  } else {
    magic = std::to_string(song.channels_) + "CH";
  }
  w.PutText(magic, 4);

  for (int p = 0; p <= highest; ++p) {
    // A copy, because the speed and tempo effects are added to it while the song itself is const.
    Pattern pattern = song.patterns_[static_cast<size_t>(p)];
    if (p == song.orders_[0]) {
      // MOD starts at speed 6 and 125 BPM; anything else is set on the first row.
      std::vector<Cell> needed;
      if (song.speed_ != 6)
        needed.push_back(
            {kNoNote, 0, kNoVolume, Effect::kSetSpeed, static_cast<std::uint8_t>(song.speed_)});
      if (song.tempo_ != 125)
        needed.push_back(
            {kNoNote, 0, kNoVolume, Effect::kSetTempo, static_cast<std::uint8_t>(song.tempo_)});
      for (int ch = 0; ch < song.channels_ && !needed.empty(); ++ch) {
        Cell& cell = pattern.At(0, ch);
        if (cell.effect_ == Effect::kNone && cell.volume_ == kNoVolume && cell.note_ != kNoteCut) {
          // Entries are taken from the back, so when both are needed the tempo goes into the first
          // free channel and the speed into the next.
          cell.effect_ = needed.back().effect_;
          cell.param_ = needed.back().param_;
          needed.pop_back();
        }
      }
    }
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < song.channels_; ++ch) {
        const Cell& cell = pattern.At(row, ch);
        unsigned period = 0;
        unsigned fx = 0;
        unsigned param = 0;
        ProTrackerEffect(cell, &fx, &param);
        // MOD has no note-cut note, so the cut becomes command C with volume 0. That takes the
        // cell's only effect column, which is why it is done just for cells without an effect.
        if (cell.note_ == kNoteCut) {
          if (cell.effect_ == Effect::kNone) {
            fx = 0xC;
            param = 0;
          }
        } else if (cell.note_ != kNoNote) {
          int current = cell.instrument_;
          // A note without an instrument plays the channel's previous one, so the search goes
          // upwards for the sample whose transposition applies.
          for (int back = row - 1; current == 0 && back >= 0; --back) {
            current = pattern.At(back, ch).instrument_;
          }
          int shift = current > 0 ? transpose[static_cast<size_t>(current - 1)] : 0;
          // Note 49 is the first table entry, period 856, and note 61 with no shift is entry 12,
          // period 428. NoteFits has already ensured that the index lies within 0 to 35.
          period = kModPeriods[static_cast<size_t>(cell.note_ + shift - 49)];
        }
        // There is no volume column either, so the volume becomes command C when the effect column
        // is free.
        if (cell.volume_ != kNoVolume && cell.effect_ == Effect::kNone && cell.note_ != kNoteCut) {
          fx = 0xC;
          param = static_cast<unsigned>(cell.volume_);
        }
        // The sample number is split over two bytes around a 12-bit period. Sample 17 (0x11) with
        // period 856 (0x358) and command C gives 0x13, 0x58, 0x1C and then the parameter.
        unsigned ins = cell.instrument_;
        w.Put8((ins & 0xF0) | (period >> 8));
        w.Put8(period & 0xFF);
        w.Put8(((ins & 0x0F) << 4) | fx);
        w.Put8(param);
      }
    }
  }
  for (const Sample& s : song.samples_) {
    for (std::int16_t v : s.pcm_) w.Put8(static_cast<std::uint8_t>(To8Bit(v)));
    if (s.pcm_.size() % 2 != 0) w.Put8(0);
  }
  // The explicit move is needed because a member of a local object is not moved automatically on
  // return, and the buffer would be copied.
  return std::move(w.bytes_);
}

std::vector<std::uint8_t> WriteS3m(const Song& song) {
  ByteWriter w;
  // The order count is kept even: 5 orders are stored as 6, the last being 255, the end marker.
  size_t orderCount = song.orders_.size() + (song.orders_.size() % 2);
  w.PutText(TitleFor(song, Format::kS3m), 28);
  w.Put8(0x1A);
  w.Put8(16);  // ScreamTracker 3 module
  w.Put16(0);
  w.Put16(static_cast<unsigned>(orderCount));
  w.Put16(static_cast<unsigned>(song.samples_.size()));
  w.Put16(static_cast<unsigned>(song.patterns_.size()));
  w.Put16(0);       // flags
  w.Put16(0x1320);  // ScreamTracker 3.20
  w.Put16(2);       // unsigned samples
  w.PutText("SCRM", 4);
  w.Put8(static_cast<unsigned>(song.globalVolume_));
  w.Put8(static_cast<unsigned>(song.speed_));
  w.Put8(static_cast<unsigned>(song.tempo_));
  w.Put8(0x80 | 48);  // stereo, master volume 48
  w.Put8(16);         // ultra click removal
  w.Put8(0xFC);       // the channel panning table follows the pointers
  w.PutZeros(8);
  w.Put16(0);  // no special data
  // Channels 0-7 of the mixer are left, 8-15 right; each may be used once.
  int nextLeft = 0;
  int nextRight = 8;
  for (int ch = 0; ch < 32; ++ch) {
    if (ch >= song.channels_) {
      w.Put8(255);
      continue;
    }
    bool left = PanOf(song, ch) < 0;
    // When one side's eight slots are used up, the channel takes a slot on the other side. With at
    // most 16 channels there is always one left, and the panning table further down still gives
    // the channel its real position.
    if ((left && nextLeft > 7) || (!left && nextRight > 15)) left = !left;
    w.Put8(static_cast<unsigned>(left ? nextLeft++ : nextRight++));
  }
  for (size_t i = 0; i < orderCount; ++i) {
    w.Put8(i < song.orders_.size() ? static_cast<unsigned>(song.orders_[i]) : 255);
  }
  // The offsets are not known yet, so both pointer tables are reserved here and filled in as each
  // header and pattern is written.
  size_t samplePointers = w.Size();
  w.PutZeros(2 * song.samples_.size());
  size_t patternPointers = w.Size();
  w.PutZeros(2 * song.patterns_.size());
  for (int ch = 0; ch < 32; ++ch) {
    // Maps -64..64 to 0..15: the default -32 becomes 3 and 32 becomes 11. Bit 0x20 marks the entry
    // as valid.
    int pan = ch < song.channels_ ? (PanOf(song, ch) + 64) * 15 / 128 : 0;
    w.Put8(ch < song.channels_ ? static_cast<unsigned>(0x20 | pan) : 0);
  }

  std::vector<size_t> headerAt;
  for (size_t i = 0; i < song.samples_.size(); ++i) {
    // Alignment must come before the position is recorded, because the pointer stores the offset
    // divided by 16 and would otherwise drop the remainder.
    w.Align(16);
    headerAt.push_back(w.Size());
    w.Patch16(samplePointers + 2 * i, static_cast<unsigned>(w.Size() / 16));
    const Sample& s = song.samples_[i];
    w.Put8(1);  // a sample, not an AdLib instrument
    w.PutZeros(12);
    w.PutZeros(3);  // data pointer, patched below
    w.Put32(static_cast<std::uint32_t>(s.pcm_.size()));
    w.Put32(s.loop_ ? s.loopStart_ : 0);
    // S3M stores where the loop ends, as the frame after its last one, whereas MOD and XM store
    // its length.
    w.Put32(s.loop_ ? s.loopStart_ + s.loopLength_ : 0);
    w.Put8(static_cast<unsigned>(s.volume_));
    w.Put8(0);
    w.Put8(0);  // not packed
    w.Put8(s.loop_ ? 1 : 0);
    // The rate is stored as it is, so S3M and IT need no transposition or finetune.
    w.Put32(static_cast<std::uint32_t>(s.rate_));
    w.PutZeros(12);
    w.PutText(s.name_.substr(0, std::min<size_t>(s.name_.size(), 27)), 28);
    w.PutText("SCRS", 4);
  }

  for (size_t p = 0; p < song.patterns_.size(); ++p) {
    w.Align(16);
    w.Patch16(patternPointers + 2 * p, static_cast<unsigned>(w.Size() / 16));
    size_t start = w.Size();
    w.Put16(0);
    const Pattern& pattern = song.patterns_[p];
    for (int row = 0; row < pattern.rows_; ++row) {
      for (int ch = 0; ch < pattern.channels_; ++ch) {
        const Cell& cell = pattern.At(row, ch);
        // Empty cells take no space, because the cells that are written carry their channel number
        // in the low five bits. The upper bits say which parts follow: 32 note and instrument, 64
        // volume, 128 effect.
        if (cell.Empty()) continue;
        unsigned what = static_cast<unsigned>(ch);
        bool noteOrIns = cell.note_ != kNoNote || cell.instrument_ != 0;
        if (noteOrIns) what |= 32;
        if (cell.volume_ != kNoVolume) what |= 64;
        if (cell.effect_ != Effect::kNone) what |= 128;
        w.Put8(what);
        if (noteOrIns) {
          // Note and instrument are written together, so 255 stands for "no note" when only an
          // instrument is given.
          unsigned note = 255;
          if (cell.note_ == kNoteCut) {
            note = 254;
          } else if (cell.note_ != kNoNote) {
            // The octave goes in the high nibble and the semitone in the low one. Note 61 gives n
            // = 60, so octave 60 / 12 - 1 = 4 and semitone 0, stored as 0x40. The lowest allowed
            // note, 13, becomes 0x00.
            int n = cell.note_ - 1;
            note = static_cast<unsigned>(((n / 12 - 1) << 4) | (n % 12));
          }
          w.Put8(note);
          w.Put8(cell.instrument_);
        }
        if (cell.volume_ != kNoVolume) w.Put8(static_cast<unsigned>(cell.volume_));
        if (cell.effect_ != Effect::kNone) {
          unsigned fx = 0;
          unsigned param = 0;
          LetterEffect(cell, Format::kS3m, &fx, &param);
          w.Put8(fx);
          w.Put8(param);
        }
      }
      w.Put8(0);
    }
    // The stored length includes its own two bytes, unlike XM and IT, where the pattern's header
    // is not counted.
    w.Patch16(start, static_cast<unsigned>(w.Size() - start));
  }

  for (size_t i = 0; i < song.samples_.size(); ++i) {
    w.Align(16);
    // The pointer has 24 bits, with the top byte first and then the low 16 bits in the usual
    // order. Data at 0x123450 is segment 0x12345, stored as 0x01, 0x45, 0x23 from byte 13 of the
    // sample header.
    std::uint32_t segment = static_cast<std::uint32_t>(w.Size() / 16);
    w.bytes_[headerAt[i] + 13] = static_cast<std::uint8_t>(segment >> 16);
    w.Patch16(headerAt[i] + 14, segment & 0xFFFF);
    for (std::int16_t v : song.samples_[i].pcm_) {
      // Flipping the top bit turns signed into unsigned values: -128 becomes 0 and 0 becomes 128,
      // as the header's sample format field announces.
      w.Put8(static_cast<std::uint8_t>(To8Bit(v)) ^ 0x80);
    }
  }
  return std::move(w.bytes_);
}

std::vector<std::uint8_t> WriteXm(const Song& song) {
  ByteWriter w;
  // An odd channel count is rounded up, so 5 channels become 6 and the last column is filled with
  // empty cells in the patterns.
  int channels = song.channels_ + (song.channels_ % 2);
  w.PutText("Extended Module: ", 17);
  w.PutText(TitleFor(song, Format::kXm), 20);
  w.Put8(0x1A);
  w.PutText("Fernwick modgen", 20, ' ');
  w.Put16(0x0104);
  // The header size counts from this field: 4 bytes for itself, eight 16-bit fields and the
  // 256-byte order table make 276.
  w.Put32(276);
  w.Put16(static_cast<unsigned>(song.orders_.size()));
  w.Put16(0);  // restart position
  w.Put16(static_cast<unsigned>(channels));
  w.Put16(static_cast<unsigned>(song.patterns_.size()));
  w.Put16(static_cast<unsigned>(song.samples_.size()));
  w.Put16(1);  // linear frequency table
  w.Put16(static_cast<unsigned>(song.speed_));
  w.Put16(static_cast<unsigned>(song.tempo_));
  for (size_t i = 0; i < 256; ++i) {
    w.Put8(i < song.orders_.size() ? static_cast<unsigned>(song.orders_[i]) : 0);
  }

  for (const Pattern& pattern : song.patterns_) {
    // The pattern header's length: 4 for this field, 1 for the packing type, 2 for the rows and 2
    // for the data size.
    w.Put32(9);
    w.Put8(0);
    w.Put16(static_cast<unsigned>(pattern.rows_));
    size_t sizeAt = w.Size();
    w.Put16(0);
    size_t start = w.Size();
    for (int row = 0; row < pattern.rows_; ++row) {
      for (int ch = 0; ch < channels; ++ch) {
        // Cells carry no channel number in XM, so empty ones must be written as well to keep the
        // columns in step. 0x80 alone is a packed cell with nothing following.
        if (ch >= pattern.channels_ || pattern.At(row, ch).Empty()) {
          w.Put8(0x80);
          continue;
        }
        const Cell& cell = pattern.At(row, ch);
        unsigned fx = 0;
        unsigned param = 0;
        ProTrackerEffect(cell, &fx, &param);
        unsigned mask = 0x80;
        if (cell.note_ != kNoNote) mask |= 0x01;
        if (cell.instrument_ != 0) mask |= 0x02;
        if (cell.volume_ != kNoVolume) mask |= 0x04;
        // Sets two bits, since the effect number and its parameter are flagged separately.
        if (cell.effect_ != Effect::kNone) mask |= 0x18;
        w.Put8(mask);
        if (cell.note_ == kNoteCut) {
          w.Put8(97);  // key off; with no volume envelope it silences the note
        } else if (cell.note_ != kNoNote) {
          // XM counts notes from 1, so note 13 becomes 1, 61 becomes 49 and 108 becomes 96, just
          // below the key-off value.
          w.Put8(cell.note_ - 12u);
        }
        if (cell.instrument_ != 0) w.Put8(cell.instrument_);
        // The volume column holds set-volume values from 0x10 to 0x50, so volume 64 is 0x50.
        if (cell.volume_ != kNoVolume) w.Put8(0x10 + static_cast<unsigned>(cell.volume_));
        if (cell.effect_ != Effect::kNone) {
          w.Put8(fx);
          w.Put8(param);
        }
      }
    }
    w.Patch16(sizeAt, static_cast<unsigned>(w.Size() - start));
  }

  // Each sample gets an instrument of its own, so the instrument numbers in the cells carry over
  // unchanged.
  for (const Sample& s : song.samples_) {
    size_t start = w.Size();
    w.Put32(263);
    w.PutText(s.name_, 22);
    w.Put8(0);
    w.Put16(1);  // one sample per instrument
    w.Put32(40);
    w.PutZeros(96);       // every note plays sample 1
    w.PutZeros(48 + 48);  // no envelopes
    w.PutZeros(8);
    w.Put8(0);      // volume envelope off
    w.Put8(0);      // panning envelope off
    w.PutZeros(4);  // no auto-vibrato
    w.Put16(0);     // fade-out
    // Fills the header up to its declared 263 bytes. The fields above take 241, so 22 zeros
    // follow; a field added above shrinks this padding by itself.
    w.PutZeros(263 - (w.Size() - start));
    int relNote = 0;
    int fineTune = 0;
    XmPitch(s.rate_, &relNote, &fineTune);
    // XM gives length and loop in bytes rather than frames: 1000 frames of 16-bit data are stored
    // as 2000.
    std::uint32_t bytesPerFrame = s.sixteenBit_ ? 2 : 1;
    w.Put32(static_cast<std::uint32_t>(s.pcm_.size()) * bytesPerFrame);
    w.Put32(s.loop_ ? s.loopStart_ * bytesPerFrame : 0);
    w.Put32(s.loop_ ? s.loopLength_ * bytesPerFrame : 0);
    w.Put8(static_cast<unsigned>(s.volume_));
    w.Put8(static_cast<unsigned>(fineTune));
    w.Put8((s.loop_ ? 1 : 0) | (s.sixteenBit_ ? 0x10 : 0));
    w.Put8(128);  // centre
    w.Put8(static_cast<unsigned>(relNote));
    w.Put8(0);
    w.PutText(s.name_, 22);
    // Sample data is stored as differences from the previous value.
    if (s.sixteenBit_) {
      std::int16_t previous = 0;
      for (std::int16_t v : s.pcm_) {
        // The difference may overflow 16 bits and is kept modulo 65536. Going from -30000 to 30000
        // stores 60000, and a reader adding it with the same wrap gets 30000 back.
        w.Put16(static_cast<std::uint16_t>(v - previous));
        previous = v;
      }
    } else {
      std::int8_t previous = 0;
      for (std::int16_t v : s.pcm_) {
        // Differences are taken between the converted 8-bit values, so rounding errors do not
        // build up along the sample.
        std::int8_t b = To8Bit(v);
        w.Put8(static_cast<std::uint8_t>(b - previous));
        previous = b;
      }
    }
  }
  return std::move(w.bytes_);
}

std::vector<std::uint8_t> WriteIt(const Song& song) {
  ByteWriter w;
  w.PutText("IMPM", 4);
  w.PutText(TitleFor(song, Format::kIt), 26);
  w.Put8(4);   // rows per beat highlight
  w.Put8(16);  // rows per measure highlight
  // The extra entry is the 255 that ends the order list below.
  w.Put16(static_cast<unsigned>(song.orders_.size() + 1));
  w.Put16(0);  // no instruments: the song plays samples directly
  w.Put16(static_cast<unsigned>(song.samples_.size()));
  w.Put16(static_cast<unsigned>(song.patterns_.size()));
  w.Put16(0x0214);       // created with Impulse Tracker 2.14
  w.Put16(0x0214);       // compatible with 2.14
  w.Put16(0x01 | 0x08);  // stereo, linear slides
  w.Put16(0);
  // IT's global volume runs to 128, twice the song's scale of 0 to 64.
  w.Put8(static_cast<unsigned>(song.globalVolume_ * 2));
  w.Put8(48);  // mixing volume
  w.Put8(static_cast<unsigned>(song.speed_));
  w.Put8(static_cast<unsigned>(song.tempo_));
  w.Put8(128);  // panning separation
  w.Put8(0);
  w.Put16(0);  // no message
  w.Put32(0);
  w.Put32(0);
  for (int ch = 0; ch < 64; ++ch) {
    // Maps -64..64 to 0..64, so the default -32 becomes 16 and 32 becomes 48. Adding 128 disables
    // the channels the song does not use.
    w.Put8(ch < song.channels_ ? static_cast<unsigned>(32 + PanOf(song, ch) / 2) : 32 | 128);
  }
  for (int ch = 0; ch < 64; ++ch) w.Put8(64);
  for (int order : song.orders_) w.Put8(static_cast<unsigned>(order));
  w.Put8(255);  // end of song
  size_t samplePointers = w.Size();
  w.PutZeros(4 * song.samples_.size());
  size_t patternPointers = w.Size();
  w.PutZeros(4 * song.patterns_.size());

  std::vector<size_t> headerAt;
  for (size_t i = 0; i < song.samples_.size(); ++i) {
    const Sample& s = song.samples_[i];
    headerAt.push_back(w.Size());
    // IT pointers are plain 32-bit byte offsets, so no alignment is needed here.
    w.Patch32(samplePointers + 4 * i, static_cast<std::uint32_t>(w.Size()));
    w.PutText("IMPS", 4);
    w.PutZeros(12);
    w.Put8(0);
    w.Put8(64);  // sample global volume
    // Bit 0x01 says that the sample has data, 0x02 that it is 16-bit and 0x10 that it loops.
    w.Put8(0x01 | (s.sixteenBit_ ? 0x02 : 0) | (s.loop_ ? 0x10 : 0));
    w.Put8(static_cast<unsigned>(s.volume_));
    w.PutText(s.name_.substr(0, std::min<size_t>(s.name_.size(), 25)), 26);
    w.Put8(0x01);  // signed samples
    w.Put8(32);    // default panning, not enabled
    // Length and loop points are in frames even for 16-bit samples, unlike XM.
    w.Put32(static_cast<std::uint32_t>(s.pcm_.size()));
    w.Put32(s.loop_ ? s.loopStart_ : 0);
    w.Put32(s.loop_ ? s.loopStart_ + s.loopLength_ : 0);
    w.Put32(static_cast<std::uint32_t>(s.rate_));
    w.Put32(0);  // no sustain loop
    w.Put32(0);
    w.Put32(0);     // data pointer, patched below
    w.PutZeros(4);  // no auto-vibrato
  }

  for (size_t p = 0; p < song.patterns_.size(); ++p) {
    const Pattern& pattern = song.patterns_[p];
    w.Patch32(patternPointers + 4 * p, static_cast<std::uint32_t>(w.Size()));
    size_t lengthAt = w.Size();
    w.Put16(0);
    w.Put16(static_cast<unsigned>(pattern.rows_));
    w.PutZeros(4);
    size_t start = w.Size();
    for (int row = 0; row < pattern.rows_; ++row) {
      for (int ch = 0; ch < pattern.channels_; ++ch) {
        const Cell& cell = pattern.At(row, ch);
        if (cell.Empty()) continue;
        unsigned mask = 0;
        if (cell.note_ != kNoNote) mask |= 1;
        if (cell.instrument_ != 0) mask |= 2;
        if (cell.volume_ != kNoVolume) mask |= 4;
        if (cell.effect_ != Effect::kNone) mask |= 8;
        // Channels count from 1 here because a 0 byte ends the row. The added 128 tells the reader
        // that a mask byte follows; it is written for each cell, so no mask is reused from an
        // earlier one.
        w.Put8(static_cast<unsigned>(ch + 1) | 128);
        w.Put8(mask);
        if (cell.note_ == kNoteCut) {
          w.Put8(254);
        } else if (cell.note_ != kNoNote) {
          // IT notes start at 0, so note 61 is stored as 60 and the highest, 120, as 119.
          w.Put8(cell.note_ - 1u);
        }
        if (cell.instrument_ != 0) w.Put8(cell.instrument_);
        if (cell.volume_ != kNoVolume) w.Put8(static_cast<unsigned>(cell.volume_));
        if (cell.effect_ != Effect::kNone) {
          unsigned fx = 0;
          unsigned param = 0;
          LetterEffect(cell, Format::kIt, &fx, &param);
          w.Put8(fx);
          w.Put8(param);
        }
      }
      w.Put8(0);
    }
    // The length covers only the packed data; the eight header bytes before it are not counted.
    w.Patch16(lengthAt, static_cast<unsigned>(w.Size() - start));
  }

  for (size_t i = 0; i < song.samples_.size(); ++i) {
    const Sample& s = song.samples_[i];
    // 0x48 is the place of the data pointer in the sample header: 72 bytes come before it. It must
    // be changed if the fields written above are rearranged.
    w.Patch32(headerAt[i] + 0x48, static_cast<std::uint32_t>(w.Size()));
    for (std::int16_t v : s.pcm_) {
      if (s.sixteenBit_) {
        w.Put16(static_cast<std::uint16_t>(v));
      } else {
        w.Put8(static_cast<std::uint8_t>(To8Bit(v)));
      }
    }
  }
  return std::move(w.bytes_);
}

}  // namespace

// On failure the result carries the message in error_ and no bytes are written to it, so callers
// should look at error_ first. A new format needs a case here, a row in kLimits and an entry in
// FormatFromName's list.
WriteResult WriteModule(const Song& song, Format format) {
  WriteResult result;
  result.error_ = ValidateSong(song, format);
  if (!result.error_.empty()) return result;
  switch (format) {
    case Format::kMod:
      result.bytes_ = WriteMod(song);
      break;
    case Format::kS3m:
      result.bytes_ = WriteS3m(song);
      break;
    case Format::kXm:
      result.bytes_ = WriteXm(song);
      break;
    case Format::kIt:
      result.bytes_ = WriteIt(song);
      break;
  }
  return result;
}

}  // namespace fw::modgen
