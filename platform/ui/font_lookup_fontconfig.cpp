// The text layer's faces found through fontconfig, falling back to the files of
// Debian's fonts-wine and fonts-dejavu-core where fontconfig does not know them.
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ui/font_lookup.h"

namespace fw::ui::detail {

namespace {

constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// fontconfig's configuration, loaded once per process: its scan is slow and
// the fonts do not change while the program runs. Freed at exit, because some
// of what it holds is reachable only through offsets that a leak checker does
// not follow.
FcConfig* Fontconfig() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config) FcConfigDestroy(config);
    }
  };
  static const Holder holder;
  return holder.config;
}

std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

// A face of exactly that family when fontconfig knows one (its own
// substitution answers with some other family when there is none).
std::optional<FaceFile> FindFamilyWithFontconfig(const char* familyName) {
  FcConfig* config = Fontconfig();
  if (!config) return std::nullopt;
  std::lock_guard<std::mutex> hold(FontconfigLock());
  std::optional<FaceFile> found;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(familyName))) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* family = nullptr;
      bool exact = false;
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(family), familyName) == 0) exact = true;
      }
      FcChar8* file = nullptr;
      int index = 0;
      if (exact && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FaceFile{reinterpret_cast<const char*>(file), index};
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  return found;
}

// Every scalable face fontconfig knows, in its order of preference for a
// sans-serif text; sorted once, because a sort per character costs milliseconds.
class SansSerifFaces {
 public:
  static const SansSerifFaces& Get() {
    static const SansSerifFaces faces;
    return faces;
  }

  // The first face whose character set holds c.
  std::optional<FaceFile> For(char32_t c) const {
    if (!fonts_) return std::nullopt;
    for (int i = 0; i < fonts_->nfont; ++i) {
      FcPattern* font = fonts_->fonts[i];
      FcCharSet* has = nullptr;
      FcBool scalable = FcFalse;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
          !FcCharSetHasChar(has, c))
        continue;
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      return FaceFile{reinterpret_cast<const char*>(file), index};
    }
    return std::nullopt;
  }

 private:
  SansSerifFaces() {
    FcConfig* config = Fontconfig();
    if (!config) return;
    std::lock_guard<std::mutex> hold(FontconfigLock());
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))) {
      FcConfigSubstitute(config, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      fonts_ = FcFontSort(config, pattern, FcFalse, nullptr, &result);
      FcPatternDestroy(pattern);
    }
  }
  ~SansSerifFaces() {
    if (fonts_) FcFontSetDestroy(fonts_);
  }

  FcFontSet* fonts_ = nullptr;
};

}  // namespace

// Looked up once per process: fontconfig's scan is slow and the answer fixed.
FaceFile FindFace() {
  static const std::optional<FaceFile> fromFontconfig = FindFamilyWithFontconfig("Tahoma");
  if (fromFontconfig) return *fromFontconfig;
  std::error_code ec;
  if (std::filesystem::is_regular_file(kWineTahoma, ec)) return {kWineTahoma, 0};
  throw std::runtime_error("No Tahoma-compatible font found: fontconfig knows no \"Tahoma\" and " +
                           std::string(kWineTahoma) +
                           " is missing (install the Debian package fonts-wine)");
}

// DejaVu Sans (Debian fonts-dejavu-core), or nothing when it is not installed.
std::optional<FaceFile> FindFallbackFace() {
  static const std::optional<FaceFile> found = []() -> std::optional<FaceFile> {
    if (auto face = FindFamilyWithFontconfig("DejaVu Sans")) return face;
    std::error_code ec;
    if (std::filesystem::is_regular_file(kDejaVuSans, ec)) return FaceFile{kDejaVuSans, 0};
    return std::nullopt;
  }();
  return found;
}

std::optional<FaceFile> FaceOfferedFor(char32_t c) {
  return SansSerifFaces::Get().For(c);
}

void PrepareFaces() {
  try {
    (void)FindFace();
  } catch (const std::exception&) {
    // Said again, and shown, where the text layer asks for the face.
  }
  (void)FindFallbackFace();
}

}  // namespace fw::ui::detail
