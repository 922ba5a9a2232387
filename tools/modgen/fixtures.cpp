#include "tools/modgen/fixtures.h"

#include <algorithm>

#include "tools/modgen/synth.h"
#include "tools/modgen/writer.h"

namespace fw::modgen {

Song MakeFixtureSong(const FixtureOptions& options) {
  Song song;
  song.title_ = options.title_;
  song.channels_ = options.channels_;
  song.speed_ = options.speed_;
  song.tempo_ = options.tempo_;
  ToneShape lead;
  lead.wave_ = Waveform::kSquare;
  lead.sustain_ = 0.6;
  song.samples_.push_back(MakeTone("square", lead));
  ToneShape bass;
  bass.wave_ = Waveform::kTriangle;
  bass.cycle_ = 64;
  bass.sustain_ = 0.7;
  song.samples_.push_back(MakeTone("bass", bass));

  // C major and A minor: every row sounds, so any stretch of the song is audible.
  const std::uint8_t melody[2][4] = {{kNoteC5, kNoteC5 + 4, kNoteC5 + 7, kNoteC5 + 4},
                                     {kNoteC5 + 9, kNoteC5 + 7, kNoteC5 + 4, kNoteC5 + 2}};
  for (int p = 0; p < 2; ++p) {
    Pattern pattern(64, options.channels_);
    for (int step = 0; step < 4; ++step) {
      pattern.At(step * 16, 0) = {melody[p][step], 1, kNoVolume, Effect::kNone, 0};
      if (options.channels_ > 1) {
        pattern.At(step * 16, 1) = {static_cast<std::uint8_t>(melody[p][0] - 12), 2, 48,
                                    Effect::kNone, 0};
      }
    }
    song.patterns_.push_back(pattern);
  }
  int orders = std::max(0, options.orders_);
  for (int i = 0; i < orders; ++i) song.orders_.push_back(i % 2);
  if (options.loopToStart_ && orders > 0) {
    Pattern last = song.patterns_[static_cast<size_t>(song.orders_.back())];
    last.At(last.rows_ - 1, 0).effect_ = Effect::kPositionJump;
    last.At(last.rows_ - 1, 0).param_ = 0;
    song.patterns_.push_back(last);
    song.orders_.back() = static_cast<int>(song.patterns_.size()) - 1;
  }
  return song;
}

std::vector<std::uint8_t> MakeBrokenModule(Format format, Breakage breakage) {
  if (breakage == Breakage::kGarbage) {
    const std::string line = "This file has a module's name but holds only these words.\n";
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < 4096) bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
  }
  FixtureOptions options;
  options.title_ = "Truncated";
  std::vector<std::uint8_t> bytes = WriteModule(MakeFixtureSong(options), format).bytes_;
  // Each cut ends before the format's signature or counts are complete: MOD before
  // the sample table ends (and before the 600 bytes of a 15-sample module), S3M
  // inside "SCRM", XM before the song length, IT before the counts.
  size_t keep = format == Format::kMod   ? 300
                : format == Format::kS3m ? 0x2E
                : format == Format::kXm  ? 0x3A
                                         : 0x20;
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

std::string LongTitle(size_t length) {
  const std::string words = "A very long title that keeps going on and on ";
  std::string title;
  while (title.size() < length) title += words[title.size() % words.size()];
  return title;
}

}  // namespace fw::modgen
