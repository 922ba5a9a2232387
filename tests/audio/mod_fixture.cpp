/*
 * Builds a four-channel module image in memory, byte by byte. WriteMod allocates header, patterns
 * and one 64-byte sample back to back, zero-filled, then sets the fields and cells the spec asks
 * for. PutCell finds a cell's offset from pattern, row and channel, so a note's pattern must be
 * below spec.patterns. WriteFile stores such an image on disk unchanged.
 */
#include "tests/audio/mod_fixture.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace fw::audio::testing {
namespace {

// 20 title bytes, 31 sample headers of 30 bytes, two single bytes, 128 orders and the four-byte
// tag: 20 + 930 + 2 + 128 + 4 = 1084.
constexpr std::size_t kHeaderBytes = 1084;
constexpr std::size_t kPatternBytes = 64 * 4 * 4;
constexpr int kSampleBytes = 64;

void PutWord(std::vector<std::byte>& out, std::size_t at, int value) {
  out[at] = static_cast<std::byte>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<std::byte>(value & 0xFF);
}

// The sample number is split over two bytes and the period takes 12 bits: sample 1 with period 428
// (0x1AC) becomes 01 AC 10 00.
void PutCell(std::vector<std::byte>& out, const ModNote& note) {
  const std::size_t at =
      kHeaderBytes + note.pattern * kPatternBytes + (note.row * 4 + note.channel) * 4;
  out[at] = static_cast<std::byte>((note.sample & 0xF0) | ((note.period >> 8) & 0x0F));
  out[at + 1] = static_cast<std::byte>(note.period & 0xFF);
  out[at + 2] = static_cast<std::byte>(((note.sample & 0x0F) << 4) | (note.effect & 0x0F));
  out[at + 3] = static_cast<std::byte>(note.param & 0xFF);
}

}  // namespace

std::vector<std::byte> WriteMod(const ModSpec& spec) {
  std::vector<std::byte> out(kHeaderBytes + spec.patterns * kPatternBytes + kSampleBytes);
  for (std::size_t i = 0; i < spec.title.size() && i < 20; ++i) {
    out[i] = static_cast<std::byte>(spec.title[i]);
  }
  // Sample 1: 64 bytes, full volume, looping over the whole sample.
  const std::size_t sample = 20;
  const char name[] = "tone";
  for (std::size_t i = 0; i + 1 < sizeof name; ++i)
    out[sample + i] = static_cast<std::byte>(name[i]);
  // Lengths are stored in 16-bit words, high byte first, so 64 bytes are written as 32.
  PutWord(out, sample + 22, kSampleBytes / 2);
  out[sample + 25] = std::byte{64};
  PutWord(out, sample + 26, 0);
  PutWord(out, sample + 28, kSampleBytes / 2);
  for (int s = 1; s < 31; ++s) PutWord(out, 20 + s * 30 + 28, 1);  // empty samples: loop length 1

  out[950] = static_cast<std::byte>(spec.orders.size());
  out[951] = std::byte{127};
  for (std::size_t i = 0; i < spec.orders.size() && i < 128; ++i) {
    out[952 + i] = static_cast<std::byte>(spec.orders[i]);
  }
  out[1080] = std::byte{'M'};
  out[1081] = std::byte{'.'};
  out[1082] = std::byte{'K'};
  out[1083] = std::byte{'.'};

  if (spec.fast) {
    for (int p = 0; p < spec.patterns; ++p) {
      PutCell(out, {.pattern = p, .row = 0, .channel = 3, .effect = 0xF, .param = 1});
    }
  }
  // A later cell replaces an earlier one whole, so a note in spec.notes at row 0, channel 3 drops
  // that pattern's speed command.
  if (spec.tone) PutCell(out, {.sample = 1, .period = 428});
  for (const ModNote& note : spec.notes) PutCell(out, note);

  const std::size_t data = kHeaderBytes + spec.patterns * kPatternBytes;
  for (int i = 0; i < kSampleBytes; ++i) {
    const double phase = 2 * std::numbers::pi * i / kSampleBytes;
    const double value = spec.square ? (i < kSampleBytes / 2 ? 100 : -100) : 100 * std::sin(phase);
    out[data + i] = static_cast<std::byte>(static_cast<std::int8_t>(std::lround(value)));
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::byte>& data) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace fw::audio::testing
