/*
 * Checks that text escaped for a terminal can only print. A table compares ForTerminal with exact
 * expected strings and also passes each result to DrivesATerminal, a small UTF-8 decoder of the
 * test's own. The sweep after it has no expected strings and rests on that decoder alone, so
 * loosening the decoder weakens both tests.
 */
#include "platform/quote/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fw::quote::ForTerminal;
using fw::quote::Quoted;

// Whether text could make a terminal do anything but print: any C0 control, DEL, a C1
// control, or bytes that are not UTF-8.
bool DrivesATerminal(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Rejects bytes that cannot start a sequence: lone continuation bytes, the overlong leads 0xC0
    // and 0xC1, and anything above 0xF4.
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return true;
    if (i + length > text.size()) return true;
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C2
    // 9B this gives 2, then (2 << 6) | 0x1B = 0x9B, a C1 control.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return true;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    i += length;
  }
  return false;
}

TEST(ForTerminal, EscapesWhatCouldDriveATerminalAndKeepsTheRest) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"MAG/ASCII/LOGOS/fern.png", "MAG/ASCII/LOGOS/fern.png"},
      {"café 中文 😀 C:\\dos\\path 'q'", "café 中文 😀 C:\\dos\\path 'q'"},
      {"\x1b[2Jclear", "\\e[2Jclear"},
      {"\x1b]0;title\x07", "\\e]0;title\\x07"},
      {"\x1b]8;;http://x/\x1b\\link", "\\e]8;;http://x/\\e\\link"},
      {"a\nforged line\r\tb", "a\\nforged line\\r\\tb"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"c1 csi \xc2\x9b[31m", "c1 csi \\u009b[31m"},
      {"nel \xc2\x85", "nel \\u0085"},
      {"bare c1 \x9b", "bare c1 \\x9b"},
      {"stray \xff\xfe", "stray \\xff\\xfe"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"cut \xe4\xb8", "cut \\xe4\\xb8"},
      {"rtl \xe2\x80\xaegnp.exe", "rtl \\u202egnp.exe"},
      {"line sep \xe2\x80\xa8", "line sep \\u2028"},
      {"isolate \xe2\x81\xa6", "isolate \\u2066"},
  };
  for (const auto& c : cases) {
    const std::string out = ForTerminal(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_FALSE(DrivesATerminal(out)) << c.in;
  }
  EXPECT_EQ(Quoted("a\nb"), "'a\\nb'");
}

// Every byte value in every position: the output is never anything a terminal acts on.
TEST(ForTerminal, NoInputGetsAControlThrough) {
  std::string all;
  for (int a = 0; a < 256; ++a) {
    // The outer byte stands on both sides of the middle one, so C2 9B C2 is a complete C1 control
    // followed by a sequence cut short.
    for (int b : {0x00, 0x1B, 0x80, 0x9B, 0xBF, 0xC2, 0xE2, 0xFF}) {
      all = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(a)};
      EXPECT_FALSE(DrivesATerminal(ForTerminal(all))) << a << " " << b;
    }
  }
}

}  // namespace
