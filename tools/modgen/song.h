// A tracker song in a form that every module format we write can carry: samples,
// patterns of cells, and the order list. The writers translate it into MOD, S3M, XM
// or IT bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::modgen {

enum class Format { kMod, kS3m, kXm, kIt };

// Notes count semitones from C-0 = 1 up to B-9 = 120, as Impulse Tracker names
// them. A sample plays at its own rate (Sample::rate_) on C-5.
inline constexpr std::uint8_t kNoNote = 0;
inline constexpr std::uint8_t kNoteC5 = 61;
inline constexpr std::uint8_t kNoteCut = 254;
inline constexpr int kNoVolume = -1;

// The rate at which samples are stored in every format whose pitch needs no
// transposition: 8363 Hz plays on C-5 (and on C-2 of ProTracker's period table).
inline constexpr int kBaseRate = 8363;

enum class Effect : std::uint8_t {
  kNone,
  kArpeggio,      // param xy: semitone offsets, x and y
  kPortaUp,       // param: slide speed, below 0xE0
  kPortaDown,     // param: slide speed, below 0xE0
  kTonePorta,     // param: slide speed
  kVibrato,       // param xy: speed x, depth y
  kVolumeSlide,   // param x0 slides up by x, 0y slides down by y (x, y below 15)
  kPositionJump,  // param: order to continue at
  kPatternBreak,  // param: row of the next order to start at (0-63)
  kSetSpeed,      // param: ticks per row (1-31)
  kSetTempo,      // param: beats per minute (32-255)
  kNoteCut,       // param: tick (0-15) at which the note stops
  kNoteDelay,     // param: tick (0-15) at which the note starts
};

struct Cell {
  std::uint8_t note_ = kNoNote;
  std::uint8_t instrument_ = 0;  // 1-based sample number; 0 keeps the current one
  int volume_ = kNoVolume;       // 0-64, or kNoVolume
  Effect effect_ = Effect::kNone;
  std::uint8_t param_ = 0;

  bool Empty() const {
    return note_ == kNoNote && instrument_ == 0 && volume_ == kNoVolume && effect_ == Effect::kNone;
  }
};

struct Pattern {
  int rows_ = 64;
  int channels_ = 4;
  std::vector<Cell> cells_;  // row-major: rows_ * channels_

  Pattern() = default;
  Pattern(int rows, int channels)
      : rows_(rows), channels_(channels), cells_(static_cast<size_t>(rows * channels)) {}
  Cell& At(int row, int channel) { return cells_[static_cast<size_t>(row * channels_ + channel)]; }
  const Cell& At(int row, int channel) const {
    return cells_[static_cast<size_t>(row * channels_ + channel)];
  }
};

struct Sample {
  std::string name_;
  std::vector<std::int16_t> pcm_;  // mono
  int rate_ = kBaseRate;           // playback rate on C-5 (MOD keeps it to 1/8 semitone)
  int volume_ = 64;                // default volume 0-64
  bool loop_ = false;
  std::uint32_t loopStart_ = 0;   // in sample frames
  std::uint32_t loopLength_ = 0;  // in sample frames
  bool sixteenBit_ = false;       // stored as 16 bits where the format allows it (XM, IT)
};

struct Song {
  std::string title_;
  int channels_ = 4;
  int speed_ = 6;    // ticks per row
  int tempo_ = 125;  // beats per minute
  int globalVolume_ = 64;
  std::vector<int> channelPan_;  // -64 (left) to 64 (right) per channel; empty = defaults
  std::vector<Sample> samples_;
  std::vector<Pattern> patterns_;
  std::vector<int> orders_;  // indexes into patterns_
};

// Byte-level facts about each format, as its documented layout fixes them.
struct FormatLimits {
  const char* name_;       // "mod", also the file extension
  size_t maxTitle_;        // characters of title the header holds
  int maxOrders_;          // entries of the order list
  int maxChannels_;        //
  int maxSamples_;         //
  int minNote_, maxNote_;  // playable range of our note numbers at kBaseRate
  int fixedRows_;          // 64 when every pattern must have 64 rows, else 0
  int maxRows_;            //
};

const FormatLimits& LimitsOf(Format format);
std::optional<Format> FormatFromName(std::string_view name);
const char* ExtensionOf(Format format);

}  // namespace fw::modgen
