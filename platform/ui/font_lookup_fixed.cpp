// The text layer's faces in the browser: the font files scripts/web.sh packs
// beside the issue, at fixed paths in the program's file system. There is no
// fontconfig to ask, so a character neither face has gets the missing-glyph box.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/ui/font_lookup.h"

namespace fw::ui::detail {

namespace {
constexpr const char* kTahoma = "/fonts/tahoma.ttf";
constexpr const char* kDejaVuSans = "/fonts/DejaVuSans.ttf";
}  // namespace

FaceFile FindFace() {
  std::error_code ec;
  if (std::filesystem::is_regular_file(kTahoma, ec)) return {kTahoma, 0};
  throw std::runtime_error(std::string("No Tahoma-compatible font found: ") + kTahoma +
                           " is missing from the packed site");
}

std::optional<FaceFile> FindFallbackFace() {
  std::error_code ec;
  if (std::filesystem::is_regular_file(kDejaVuSans, ec)) return FaceFile{kDejaVuSans, 0};
  return std::nullopt;
}

std::optional<FaceFile> FaceOfferedFor(char32_t) {
  return std::nullopt;
}

// Nothing slow to do ahead: the faces are files at known places.
void PrepareFaces() {}

}  // namespace fw::ui::detail
