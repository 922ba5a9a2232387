// Tiny ProTracker modules ("M.K.", four channels) written in the tests, each with
// one property a test needs: a title, an order list, a jump back, a steady tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fw::audio::testing {

struct ModNote {
  int pattern = 0;
  int row = 0;
  int channel = 0;
  int sample = 0;  // 0 = none, 1 = the fixture's sample
  int period = 0;  // 0 = no note; 428 = C-2
  int effect = 0;
  int param = 0;
};

struct ModSpec {
  std::string title;              // at most 20 characters
  std::vector<int> orders = {0};  // patterns in play order
  int patterns = 1;
  // Speed 1 (one tick a row): a 64-row pattern lasts 1.28 s, so tests stay short.
  bool fast = true;
  // A note of the sample at row 0 of pattern 0, channel 0.
  bool tone = true;
  // Sample 1: one period of a sine (a smooth, looping tone) or of a square.
  bool square = false;
  std::vector<ModNote> notes;
};

std::vector<std::byte> WriteMod(const ModSpec& spec);

// Seconds a module of `rows` rows at speed 1, tempo 125 lasts.
inline double FastRowsSeconds(int rows) {
  return rows * 0.02;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::byte>& data);

}  // namespace fw::audio::testing
