// The decoders behind LoadPicture/DecodePicture, one per picture type, and the
// checks they share. Every decoder takes the whole file in memory, throws
// PictureError on anything it cannot show, and never reads outside `data`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/picture.h"

namespace fw::imaging::detail {

using Bytes = std::span<const std::uint8_t>;

// `parts`, when given, names what can be shown (see LoadPictureParts).
Picture DecodePng(Bytes data, const ShownParts* parts = nullptr);
Picture DecodeJpeg(Bytes data, const ShownParts* parts = nullptr);
Picture DecodeBmp(Bytes data, const ShownParts* parts = nullptr);
Picture DecodeIco(Bytes data, const ShownParts* parts = nullptr);
Picture DecodeWmf(Bytes data, const ShownParts* parts = nullptr);
Picture DecodeEmf(Bytes data, const ShownParts* parts = nullptr);

// What to store of a picture: bands in order from the top, none sharing a row.
// Every shown part lies inside one; rows no part needs are left out.
struct BandPlan {
  std::vector<PixelRect> bands;
  // The last row any band needs, plus one.
  int End() const { return bands.empty() ? 0 : bands.back().Bottom(); }
  // The columns of all bands together.
  PixelRect Columns() const;
};

// The plan for a picture of this (checked) size; without parts, or when the
// parts cover it all, one band of every row and column.
BandPlan PlanBands(int width, int height, const ShownParts* parts);
bool CoversAll(const BandPlan& plan, int width, int height);
// Widens every band to multiples of `step` rows (within the height), merging
// bands that then meet.
void AlignRows(BandPlan* plan, int step, int height);

// A picture of the true size whose bands follow the plan (no bands when it covers
// all), each word set to `fill`.
Picture NewPlannedPicture(int width, int height, const BandPlan& plan,
                          std::uint32_t fill = 0xFF000000u);

// The same picture with its words only reserved, not yet made. A decoder makes
// them with GrowPixels just before writing them, so each word is first written
// while in cache instead of in a separate pass over the whole buffer, and makes
// every word before it returns (GrowPixels to PlannedWords).
Picture ReservePlannedPicture(int width, int height, const BandPlan& plan);
std::size_t PlannedWords(const Picture& picture);
inline void GrowPixels(Picture* picture, std::size_t words) {
  if (picture->pixels.size() < words) picture->pixels.resize(words, 0xFF000000u);
}
// The same for words the decoder writes at once, every one: they are left unmade.
inline void ExtendPixels(Picture* picture, std::size_t words) {
  if (picture->pixels.size() < words) picture->pixels.resize(words);
}

// Keeps only the planned part of a whole picture, for decoders that cannot stop early.
Picture KeepPlanned(Picture whole, const ShownParts* parts);

// Refuses sizes that are not positive or exceed kMaxPixels, before anything is
// allocated for them. `type` names the format in the message ("PNG").
void CheckSize(std::int64_t width, std::int64_t height, const char* type);

// A picture of the given size (already checked) filled with `fill`. Large pictures
// are backed by huge pages where the system offers them: first touching tens of
// megabytes in 4 KB pages can cost more than decoding the picture.
Picture NewPicture(int width, int height, std::uint32_t fill = 0xFF000000u);

// "Damaged <type> file: <what>".
[[noreturn]] void ThrowDamaged(const char* type, const std::string& what);

// Little-endian field readers; the caller has checked the bounds.
inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t Le32s(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}
inline std::int16_t Le16s(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}

}  // namespace fw::imaging::detail
