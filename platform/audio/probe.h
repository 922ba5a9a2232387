// A cheap look at the beginning of a file: is it something libopenmpt might
// play? Lets the loader refuse an archive or a video after reading a few
// kilobytes instead of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fw::audio {

enum class ProbeResult {
  kModule,     // libopenmpt will most likely open it
  kNotModule,  // libopenmpt will not open it
  kUndecided,  // the header alone does not tell; only a full load does
};

// How many bytes of a file's beginning the probe wants (fewer for a smaller file).
std::size_t ProbeHeaderBytes();

// `header`: the first bytes of the file (ProbeHeaderBytes, or the whole file
// when it is smaller); `file_size`: the size of the whole file.
ProbeResult ProbeModuleHeader(std::span<const std::byte> header, std::uint64_t file_size);

}  // namespace fw::audio
