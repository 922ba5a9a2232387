// Text drawing on SDL_ttf, one glyph at a time.
//
// SDL_ttf would shape a whole string with kerning; the classic label advances
// glyph by glyph by each glyph's own advance, so glyphs are rendered singly
// (TTF_RenderGlyph32_Blended), kept as coverage masks and blended here. At 11
// pixels the Tahoma-compatible face has hand-made 1-bit bitmaps, so text comes
// out in exactly two colours.
#include "platform/ui/text.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fw::ui {

namespace {

constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

struct FaceFile {
  std::string path;
  int index = 0;
};

// A real Tahoma when fontconfig knows one under exactly that family name (its
// own substitution answers with some other family when there is none).
std::optional<FaceFile> FindTahomaWithFontconfig() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<FaceFile> found;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma"))) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* family = nullptr;
      bool isTahoma = false;
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(family), "Tahoma") == 0) isTahoma = true;
      }
      FcChar8* file = nullptr;
      int index = 0;
      if (isTahoma && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FaceFile{reinterpret_cast<const char*>(file), index};
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

// Looked up once per process: fontconfig's scan is slow and the answer fixed.
FaceFile FindFace() {
  static const std::optional<FaceFile> fromFontconfig = FindTahomaWithFontconfig();
  if (fromFontconfig) return *fromFontconfig;
  std::error_code ec;
  if (std::filesystem::is_regular_file(kWineTahoma, ec)) return {kWineTahoma, 0};
  throw std::runtime_error("No Tahoma-compatible font found: fontconfig knows no \"Tahoma\" and " +
                           std::string(kWineTahoma) +
                           " is missing (install the Debian package fonts-wine)");
}

std::uint16_t ReadU16(const std::vector<unsigned char>& d, std::size_t at) {
  return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}
std::uint32_t ReadU32(const std::vector<unsigned char>& d, std::size_t at) {
  return at + 4 <= d.size() ? std::uint32_t{ReadU16(d, at)} << 16 | ReadU16(d, at + 2) : 0;
}

// The OS/2 average character width and the units per em of a plain TrueType
// file; zeros when the file is a collection or the tables are missing.
std::pair<int, int> ReadAverageWidth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  int avg = 0, upem = 0;
  const std::uint16_t tables = ReadU16(d, 4);
  for (std::uint16_t i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + 16 * std::size_t{i};
    if (rec + 16 > d.size()) break;
    const std::string tag(d.begin() + rec, d.begin() + rec + 4);
    const std::uint32_t offset = ReadU32(d, rec + 8);
    if (tag == "OS/2") avg = static_cast<std::int16_t>(ReadU16(d, offset + 2));
    if (tag == "head") upem = ReadU16(d, offset + 18);
  }
  return {avg, upem};
}

struct Glyph {
  int advance = 0;
  int originX = 0;      // column of the pen position in the mask
  int baselineRow = 0;  // first mask row below the baseline
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

struct LaidGlyph {
  unsigned char byte;
  int x;
  bool underline;
};

struct Line {
  std::vector<LaidGlyph> glyphs;
  int width = 0;
};

// x / 255 rounded to nearest, exact for x up to 255 * 255.
inline unsigned Div255(unsigned x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
  if (a >= 255) return src;
  const unsigned na = 255 - a;
  const unsigned r = Div255(((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * na);
  const unsigned g = Div255(((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * na);
  const unsigned b = Div255((src & 0xFF) * a + (dst & 0xFF) * na);
  return r << 16 | g << 8 | b;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  static constexpr std::array<char16_t, 32> k80 = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (byte >= 0x80 && byte <= 0x9F) return k80[byte - 0x80];
  return byte;
}

struct TextRenderer::Impl {
  struct Size {
    TTF_Font* font = nullptr;
    int pixelHeight = 0;
    int ascent = 0;
    int tabWidth = 0;
    std::array<std::optional<Glyph>, 256> glyphs;
  };

  FaceFile face;
  int avgUnits = 0, unitsPerEm = 0;
  std::map<int, Size> sizes;

  ~Impl() {
    for (auto& [height, size] : sizes) TTF_CloseFont(size.font);
    TTF_Quit();
  }

  Size& SizeFor(const Font& f) {
    const int px = std::clamp(f.pixelHeight, 1, 255);
    auto it = sizes.find(px);
    if (it != sizes.end()) return it->second;
    // SDL_ttf sizes in points at 72 dpi, so the point size is the em in pixels:
    // the classic font height -11 asks for exactly that em.
    TTF_Font* font = TTF_OpenFontIndexDPI(face.path.c_str(), px, face.index, 72, 72);
    if (!font) {
      throw std::runtime_error("Cannot open font " + face.path + ": " + TTF_GetError());
    }
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    Size& s = sizes[px];
    s.font = font;
    s.pixelHeight = px;
    s.ascent = TTF_FontAscent(font);
    int avg = unitsPerEm > 0 ? (avgUnits * px + unitsPerEm / 2) / unitsPerEm : 0;
    if (avg <= 0) avg = Get(s, 'x').advance;
    s.tabWidth = 8 * std::max(avg, 1);
    return s;
  }

  const Glyph& Get(Size& s, unsigned char byte) {
    std::optional<Glyph>& slot = s.glyphs[byte];
    if (slot) return *slot;
    Glyph g;
    const Uint32 cp = Cp1252ToUnicode(byte);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(s.font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0) {
      g.advance = advance;
      g.originX = std::max(0, -minx);
      g.baselineRow = std::max(s.ascent, maxy);
      SDL_Surface* surface = TTF_RenderGlyph32_Blended(s.font, cp, SDL_Color{255, 255, 255, 255});
      if (surface) {
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
          g.width = argb->w;
          g.height = argb->h;
          g.alpha.resize(static_cast<std::size_t>(g.width) * g.height);
          SDL_LockSurface(argb);
          for (int y = 0; y < g.height; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const char*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < g.width; ++x) {
              g.alpha[static_cast<std::size_t>(y) * g.width + x] =
                  static_cast<std::uint8_t>(row[x] >> 24);
            }
          }
          SDL_UnlockSurface(argb);
          if (argb != surface) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(surface);
      }
    }
    slot = std::move(g);
    return *slot;
  }

  std::vector<Line> LayOut(std::string_view text, Size& s, bool prefix) {
    std::vector<Line> lines(1);
    bool underlineNext = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      Line& line = lines.back();
      if (c == '\r' || c == '\n') {
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        underlineNext = false;
        // A break at the very end adds no line.
        if (i + 1 < text.size()) lines.emplace_back();
        continue;
      }
      if (c == '\t') {
        line.width = (line.width / s.tabWidth + 1) * s.tabWidth;
        underlineNext = false;
        continue;
      }
      if (prefix && c == '&' && !underlineNext) {
        if (i + 1 < text.size() && text[i + 1] == '&') {
          ++i;  // "&&" draws one "&", not underlined
        } else {
          underlineNext = true;
          continue;
        }
      }
      line.glyphs.push_back({c, line.width, underlineNext});
      underlineNext = false;
      line.width += Get(s, c).advance;
    }
    return lines;
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {
  if (TTF_Init() != 0) {
    throw std::runtime_error(std::string("Cannot start the font engine: ") + TTF_GetError());
  }
  try {
    impl_->face = FindFace();
  } catch (...) {
    TTF_Quit();
    impl_.reset();
    throw;
  }
  std::tie(impl_->avgUnits, impl_->unitsPerEm) = ReadAverageWidth(impl_->face.path);
  // Open the usual size now so that a damaged face fails here, clearly.
  impl_->SizeFor(Font{});
}

TextRenderer::~TextRenderer() = default;

const std::string& TextRenderer::FacePath() const {
  return impl_->face.path;
}

TextSize TextRenderer::Measure(std::string_view text, const Font& font, bool prefix) {
  Impl::Size& s = impl_->SizeFor(font);
  const std::vector<Line> lines = impl_->LayOut(text, s, prefix);
  TextSize size;
  for (const Line& line : lines) size.width = std::max(size.width, line.width);
  size.height = LinePitch(font) * static_cast<int>(lines.size());
  return size;
}

void TextRenderer::Draw(std::string_view text, const Font& font, std::uint32_t colour,
                        std::uint32_t* frame, int stride, const Rect& clip, int x, int y,
                        bool prefix, Alignment align, int boxWidth) {
  if (clip.Empty()) return;
  Impl::Size& s = impl_->SizeFor(font);
  const std::vector<Line> lines = impl_->LayOut(text, s, prefix);
  colour &= 0xFFFFFF;
  const int pitch = LinePitch(font);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    const int top = y + static_cast<int>(n) * pitch;
    if (top >= clip.Bottom()) break;
    if (top + pitch <= clip.top) continue;
    int left = x;
    if (align == Alignment::Right) left = x + boxWidth - line.width;
    if (align == Alignment::Center) left = x + (boxWidth - line.width) / 2;
    for (const LaidGlyph& lg : line.glyphs) {
      const Glyph& g = impl_->Get(s, lg.byte);
      const int gx = left + lg.x - g.originX;
      const int gy = top + s.pixelHeight - g.baselineRow;
      const Rect area = clip.Intersect({gx, gy, g.width, g.height});
      for (int py = area.top; py < area.Bottom(); ++py) {
        const std::uint8_t* src = &g.alpha[static_cast<std::size_t>(py - gy) * g.width];
        std::uint32_t* dst = frame + static_cast<std::size_t>(py) * stride;
        for (int px = area.left; px < area.Right(); ++px) {
          const unsigned a = src[px - gx];
          if (a) dst[px] = Blend(dst[px], colour, a);
        }
      }
      if (lg.underline) {
        // One pixel row just below the baseline, as wide as the glyph's advance.
        const Rect bar = clip.Intersect({left + lg.x, top + s.pixelHeight, g.advance, 1});
        for (int px = bar.left; px < bar.Right(); ++px) {
          frame[static_cast<std::size_t>(bar.top) * stride + px] = colour;
        }
      }
    }
  }
}

}  // namespace fw::ui
