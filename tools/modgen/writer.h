// Module writers: a Song becomes the bytes of a MOD, S3M, XM or IT file.
//
// The same Song gives the same bytes on every run. Titles longer than the format
// holds are cut to LimitsOf(format).maxTitle_ characters. MOD has no volume column:
// a cell's volume becomes a Cxx effect when the cell has no other effect and is
// dropped otherwise; MOD also has no header speed and tempo, so values other than
// 6 and 125 are set by Fxx effects on the first row of the first order. MOD and S3M
// store samples as 8 bits; XM and IT keep 16 bits where a sample asks for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/modgen/song.h"

namespace fw::modgen {

struct WriteResult {
  std::vector<std::uint8_t> bytes_;
  std::string error_;  // empty on success

  bool Ok() const { return error_.empty(); }
};

WriteResult WriteModule(const Song& song, Format format);

// Checks everything the writer for `format` needs; returns an empty string when
// the song can be written, else a sentence naming the first problem.
std::string ValidateSong(const Song& song, Format format);

}  // namespace fw::modgen
