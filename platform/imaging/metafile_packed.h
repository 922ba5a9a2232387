// Metafiles for the browser build. librsvg cannot be built for the browser, so
// scripts/web.sh has the native decoders turn each WMF and EMF of an issue into
// this form, stored under the original name; the browser build reads it in their
// place and shows the same pixels, or the same error, as the desktop.
//
//   "FWMETA1\n" 'P' width:u32le height:u32le zlib(words as u32le)   decoded pixels
//   "FWMETA1\n" 'E' message (UTF-8, to the end)                      the decoder's refusal
#pragma once

#include <string_view>

namespace fw::imaging {

inline constexpr std::string_view kPackedMetafileMagic = "FWMETA1\n";

}  // namespace fw::imaging
