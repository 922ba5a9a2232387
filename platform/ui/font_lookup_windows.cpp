// The text layer's faces from the system's Fonts folder: Tahoma first, then faces
// that cover other scripts, as Windows itself falls back.
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/font_lookup.h"
#include "platform/windows/wide.h"

namespace fw::ui::detail {

namespace {

// In the order they are tried for a character the main faces lack.
constexpr const char* kFallbacks[] = {
    "segoeui.ttf", "arial.ttf",   "DejaVuSans.ttf", "seguisym.ttf", "msyh.ttc",
    "msgothic.ttc", "malgun.ttf", "simsun.ttc",     "mangal.ttf",   "nirmala.ttf",
    "leelawui.ttf", "gulim.ttc",  "ebrima.ttf",     "himalaya.ttf", "tahoma.ttf",
};

std::string FontsFolder() {
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  std::string folder = fw::windows::Narrow(std::wstring(windows, n > 0 && n < MAX_PATH ? n : 0));
  if (folder.empty()) folder = "C:/Windows";
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder + "/Fonts/";
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(fw::windows::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<FaceFile> InFonts(const char* file) {
  const std::string path = FontsFolder() + file;
  if (IsFile(path)) return FaceFile{path, 0};
  return std::nullopt;
}

// Whether the face's character map has c; faces are opened once each.
bool Covers(const std::string& path, char32_t c) {
  static std::mutex lock;
  static FT_Library library = nullptr;
  static std::map<std::string, FT_Face> faces;
  std::lock_guard hold(lock);
  if (library == nullptr && FT_Init_FreeType(&library) != 0) return false;
  auto it = faces.find(path);
  if (it == faces.end()) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
    it = faces.emplace(path, face).first;
  }
  return it->second != nullptr && FT_Get_Char_Index(it->second, c) != 0;
}

}  // namespace

FaceFile FindFace() {
  if (auto tahoma = InFonts("tahoma.ttf")) return *tahoma;
  throw std::runtime_error("No Tahoma font found: " + FontsFolder() + "tahoma.ttf is missing");
}

std::optional<FaceFile> FindFallbackFace() {
  for (const char* file : {"DejaVuSans.ttf", "segoeui.ttf", "arial.ttf"}) {
    if (auto face = InFonts(file)) return face;
  }
  return std::nullopt;
}

std::optional<FaceFile> FaceOfferedFor(char32_t c) {
  for (const char* file : kFallbacks) {
    const std::string path = FontsFolder() + file;
    if (IsFile(path) && Covers(path, c)) return FaceFile{path, 0};
  }
  return std::nullopt;
}

// Nothing slow to do ahead: the faces are files at known places.
void PrepareFaces() {}

}  // namespace fw::ui::detail
