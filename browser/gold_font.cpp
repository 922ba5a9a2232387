/*
 * Decodes a category name in one pass, taking each valid UTF-8 sequence as one character and any
 * other byte through a Windows-1252 table, and separately tells which characters have a gold
 * glyph.
 */
#include "browser/gold_font.h"

namespace fw::browser {
namespace {

// The code points of bytes 0x80-0x9F in Windows-1252; unassigned bytes keep their value.
constexpr char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

char32_t Cp1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

}  // namespace

std::u32string CategoryCharacters(const std::string& name) {
  std::u32string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // C0 and C1 could only begin overlong two-byte forms, so they get -1 here and the overlong
    // test below covers just three and four bytes.
    const int extra = lead < 0x80                   ? 0
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xF0 && lead < 0xF5 ? 3
                                                    : -1;
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? lead & 0x1F
                  : extra == 2 ? lead & 0x0F
                               : lead & 0x07;
    // A sequence cut off by the end of the name fails here, before the loop could read past it.
    bool valid = extra >= 0 && i + extra < name.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(name[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (valid && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                  (cp >= 0xD800 && cp <= 0xDFFF))) {
      valid = false;
    }
    if (valid) {
      out += cp;
      i += static_cast<std::size_t>(extra) + 1;
    } else {
      // Only the lead is consumed, so the next byte gets its own try: C9 54 gives "É" and then
      // "T".
      out += Cp1252(lead);
      i += 1;
    }
  }
  return out;
}

bool GoldFontDraws(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

}  // namespace fw::browser
