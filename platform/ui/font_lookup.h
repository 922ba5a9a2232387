// Where the text layer's faces come from: fontconfig on the desktop
// (font_lookup_fontconfig.cpp), a fixed list of the fonts packed with the issue
// in the browser (font_lookup_fixed.cpp). CMake builds one of the two.
#pragma once

#include <optional>
#include <string>

namespace fw::ui::detail {

struct FaceFile {
  std::string path;
  int index = 0;
  bool operator==(const FaceFile&) const = default;
};

// The Tahoma-compatible face; throws std::runtime_error, saying what to
// install, when there is none.
FaceFile FindFace();
// DejaVu Sans, or nothing when it is not there.
std::optional<FaceFile> FindFallbackFace();
// A face that has c, for characters neither of the two above has.
std::optional<FaceFile> FaceOfferedFor(char32_t c);

// Does the slow part of the first two lookups now (fontconfig reads its
// configuration and font cache), so a thread started early can take it off the
// way to the first frame. Any thread; the lookups wait for it where they need it.
void PrepareFaces();

}  // namespace fw::ui::detail
