// Modules with exact properties for tests: a chosen title, a chosen number of
// orders, a last order that jumps back to the first, and files that fail to load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/modgen/song.h"

namespace fw::modgen {

struct FixtureOptions {
  std::string title_ = "Fixture";
  int orders_ = 1;            // entries of the order list
  bool loopToStart_ = false;  // the last order ends with a jump to order 0 (Bxx)
  int channels_ = 4;
  int speed_ = 6;
  int tempo_ = 125;
};

// A short song that sounds on every row: a looping square lead on channel 0 and a
// bass on channel 1. Orders cycle through two patterns; with loopToStart the last
// order plays a pattern of its own whose final row holds the jump.
Song MakeFixtureSong(const FixtureOptions& options);

enum class Breakage {
  kTruncated,  // a real module of the format cut off inside its header
  kGarbage,    // text that no module loader accepts
};

std::vector<std::uint8_t> MakeBrokenModule(Format format, Breakage breakage);

// A title of `length` printable characters (for "very long title" fixtures).
std::string LongTitle(size_t length);

}  // namespace fw::modgen
