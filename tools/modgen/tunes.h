// The sample issue's music: a catalogue of short tunes, each composed from a few
// choices (style, key, chords, tempo, a seed for the melody) and written in one of
// the four formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/modgen/song.h"

namespace fw::modgen {

struct TuneInfo {
  std::string category_;  // folder name under MAG/MUSIC/, letters A-Z only
  std::string fileName_;  // with the format's extension
  std::string title_;
  Format format_;
};

const std::vector<TuneInfo>& SampleTunes();

// Composes the catalogue's tune named by its file name; false when there is none.
bool ComposeSampleTune(const std::string& fileName, Song* song);

}  // namespace fw::modgen
