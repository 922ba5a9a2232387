// Text drawing on SDL_ttf, one glyph at a time.
//
// SDL_ttf would shape a whole string with kerning; the classic label advances
// glyph by glyph by each glyph's own advance, so glyphs are rendered singly
// (TTF_RenderGlyph32_Blended), kept as coverage masks and blended here. At 11
// pixels the Tahoma-compatible face has hand-made 1-bit bitmaps, so text comes
// out in exactly two colours; glyphs of fallback faces are hinted and
// rasterised for monochrome, so they match.
//
// Each character is looked up once: the face, then DejaVu Sans, then the first
// scalable face fontconfig sorts for it whose character set has it; failing all
// three, the face's own glyph 0 (the missing-glyph box) stands for it.
#include "platform/ui/text.h"

#include "platform/ui/font_lookup.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace fw::ui {

namespace {

using detail::FaceFile;
using detail::FaceOfferedFor;
using detail::FindFace;
using detail::FindFallbackFace;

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
  GlyphSource source = GlyphSource::Face;
  int advance = 0;
  int originX = 0;      // column of the pen position in the mask
  int baselineRow = 0;  // first mask row below the baseline
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

struct LaidGlyph {
  char32_t character;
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
std::size_t CharacterLength(std::string_view text, std::size_t at, char32_t* character) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // Length and the smallest code point of that length (to refuse overlong forms).
  std::size_t length = 1;
  char32_t c = lead, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  bool valid = lead < 0x80 || (length > 1 && at + length <= text.size());
  for (std::size_t k = 1; valid && k < length; ++k) {
    const unsigned char next = byte(at + k);
    valid = (next & 0xC0) == 0x80;
    c = c << 6 | (next & 0x3F);
  }
  valid = valid && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  if (!valid) {
    length = 1;
    c = Cp1252ToUnicode(lead);
  }
  if (character) *character = c;
  return length;
}

std::u32string DecodeUtf8OrCp1252(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += CharacterLength(text, i, &c);
    out.push_back(c);
  }
  return out;
}

struct TextRenderer::Impl {
  // Where a character's glyph comes from: an index into faces, or none.
  static constexpr int kNoFace = -1;

  struct Size {
    int pixelHeight = 0;
    int tabWidth = 0;
    std::vector<TTF_Font*> fonts;  // by face index, opened when first needed
    std::unordered_map<char32_t, Glyph> glyphs;
  };

  // faces[0] is the Tahoma-compatible face; the others are fallbacks, added as
  // characters need them.
  std::vector<FaceFile> faces;
  std::unordered_map<char32_t, int> faceOf;
  int avgUnits = 0, unitsPerEm = 0;
  std::map<int, Size> sizes;

  ~Impl() {
    for (auto& [height, size] : sizes) {
      for (TTF_Font* font : size.fonts) {
        if (font) TTF_CloseFont(font);
      }
    }
    TTF_Quit();
  }

  // The face's font at this size, or nullptr when the file cannot be opened
  // (only a fallback may fail: the main face is opened at start).
  TTF_Font* FontFor(Size& s, int face) {
    if (s.fonts.size() < faces.size()) s.fonts.resize(faces.size(), nullptr);
    TTF_Font*& font = s.fonts[face];
    if (font) return font;
    // SDL_ttf sizes in points at 72 dpi, so the point size is the em in pixels:
    // the classic font height -11 asks for exactly that em.
    font = TTF_OpenFontIndexDPI(faces[face].path.c_str(), s.pixelHeight, faces[face].index, 72, 72);
    if (!font) {
      if (face == 0) {
        throw std::runtime_error("Cannot open font " + faces[0].path + ": " + TTF_GetError());
      }
      return nullptr;
    }
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, face == 0 ? TTF_HINTING_NORMAL : TTF_HINTING_MONO);
    return font;
  }

  Size& SizeFor(const Font& f) {
    const int px = std::clamp(f.pixelHeight, 1, 255);
    auto it = sizes.find(px);
    if (it != sizes.end()) return it->second;
    Size& s = sizes[px];
    s.pixelHeight = px;
    try {
      FontFor(s, 0);
    } catch (...) {
      sizes.erase(px);
      throw;
    }
    int avg = unitsPerEm > 0 ? (avgUnits * px + unitsPerEm / 2) / unitsPerEm : 0;
    if (avg <= 0) avg = Get(s, 'x').advance;
    s.tabWidth = 8 * std::max(avg, 1);
    return s;
  }

  int AddFace(const FaceFile& file) {
    auto it = std::find(faces.begin(), faces.end(), file);
    if (it != faces.end()) return static_cast<int>(it - faces.begin());
    faces.push_back(file);
    return static_cast<int>(faces.size()) - 1;
  }

  // Whether the face, opened at this size, has a glyph of its own for c.
  bool Provides(Size& s, int face, char32_t c) {
    TTF_Font* font = FontFor(s, face);
    return font && TTF_GlyphIsProvided32(font, c) != 0;
  }

  int FaceOf(Size& s, char32_t c) {
    auto it = faceOf.find(c);
    if (it != faceOf.end()) return it->second;
    int face = kNoFace;
    if (Provides(s, 0, c)) {
      face = 0;
    } else {
      // Control characters are in no face; asking fontconfig about them is wasted time.
      const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
      if (!control) {
        if (auto fallback = FindFallbackFace()) {
          const int f = AddFace(*fallback);
          if (Provides(s, f, c)) face = f;
        }
        if (face == kNoFace) {
          if (auto offered = FaceOfferedFor(c)) {
            const int f = AddFace(*offered);
            if (Provides(s, f, c)) face = f;
          }
        }
      }
    }
    faceOf.emplace(c, face);
    return face;
  }

  const Glyph& Get(Size& s, char32_t c) {
    auto it = s.glyphs.find(c);
    if (it != s.glyphs.end()) return it->second;
    const int face = FaceOf(s, c);
    // A fallback that opened at another size may fail at this one.
    TTF_Font* fallback = face > 0 ? FontFor(s, face) : nullptr;
    Glyph g;
    g.source = face == 0  ? GlyphSource::Face
               : fallback ? GlyphSource::Fallback
                          : GlyphSource::Missing;
    // The main face draws its missing-glyph box (glyph 0) for a character it lacks.
    Render(fallback ? fallback : FontFor(s, 0), c, fallback != nullptr, g);
    return s.glyphs.emplace(c, std::move(g)).first->second;
  }

  static void Render(TTF_Font* font, char32_t c, bool mono, Glyph& g) {
    const Uint32 cp = c;
    const int ascent = TTF_FontAscent(font);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.advance = advance;
    g.originX = std::max(0, -minx);
    g.baselineRow = std::max(ascent, maxy);
    // The main face's 11-pixel bitmaps come out of the blended renderer in two
    // colours already; a fallback face is rasterised for monochrome, which keeps
    // thin strokes that cutting anti-aliased coverage would drop.
    SDL_Surface* surface = mono
                               ? TTF_RenderGlyph32_Solid(font, cp, SDL_Color{255, 255, 255, 255})
                               : TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (!surface) return;
    g.width = surface->w;
    g.height = surface->h;
    g.alpha.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    SDL_LockSurface(surface);
    for (int y = 0; y < g.height; ++y) {
      const char* row = static_cast<const char*>(surface->pixels) + y * surface->pitch;
      for (int x = 0; x < g.width; ++x) {
        std::uint8_t alpha = 0;
        if (surface->format->BytesPerPixel == 1) {
          // Palette entry 0 is the background.
          alpha = reinterpret_cast<const Uint8*>(row)[x] != 0 ? 255 : 0;
        } else if (surface->format->BytesPerPixel == 4) {
          Uint8 r, gr, b;
          SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &gr, &b,
                      &alpha);
        }
        g.alpha[static_cast<std::size_t>(y) * g.width + x] = alpha;
      }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
  }

  std::vector<Line> LayOut(std::string_view bytes, Size& s, bool prefix) {
    const std::u32string text = DecodeUtf8OrCp1252(bytes);
    std::vector<Line> lines(1);
    bool underlineNext = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char32_t c = text[i];
      Line& line = lines.back();
      if (c == U'\r' || c == U'\n') {
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        underlineNext = false;
        // A break at the very end adds no line.
        if (i + 1 < text.size()) lines.emplace_back();
        continue;
      }
      if (c == U'\t') {
        line.width = (line.width / s.tabWidth + 1) * s.tabWidth;
        underlineNext = false;
        continue;
      }
      if (prefix && c == U'&' && !underlineNext) {
        if (i + 1 < text.size() && text[i + 1] == U'&') {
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
    impl_->faces.push_back(FindFace());
  } catch (...) {
    TTF_Quit();
    impl_.reset();
    throw;
  }
  std::tie(impl_->avgUnits, impl_->unitsPerEm) = ReadAverageWidth(impl_->faces[0].path);
  // Open the usual size now so that a damaged face fails here, clearly.
  impl_->SizeFor(Font{});
}

TextRenderer::~TextRenderer() = default;

const std::string& TextRenderer::FacePath() const {
  return impl_->faces[0].path;
}

TextSize TextRenderer::Measure(std::string_view text, const Font& font, bool prefix) {
  Impl::Size& s = impl_->SizeFor(font);
  const std::vector<Line> lines = impl_->LayOut(text, s, prefix);
  TextSize size;
  for (const Line& line : lines) size.width = std::max(size.width, line.width);
  size.height = LinePitch(font) * static_cast<int>(lines.size());
  return size;
}

std::vector<PlacedGlyph> TextRenderer::Layout(std::string_view text, const Font& font,
                                              bool prefix) {
  Impl::Size& s = impl_->SizeFor(font);
  const std::vector<Line> lines = impl_->LayOut(text, s, prefix);
  std::vector<PlacedGlyph> placed;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    for (const LaidGlyph& lg : lines[n].glyphs) {
      const Glyph& g = impl_->Get(s, lg.character);
      placed.push_back(
          {lg.character, static_cast<int>(n), lg.x, g.advance, g.source, lg.underline});
    }
  }
  return placed;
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
      const Glyph& g = impl_->Get(s, lg.character);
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
