// The gold font's rule, which the category list and the name checks share.
#include "browser/gold_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fw::browser {
namespace {

TEST(GoldFont, DrawsOnlyTheLettersAToZOfEitherCase) {
  // The signs next to both letter ranges test their ends. 0x141 has the low byte of A, so it would
  // pass if the character were cut to eight bits.
  const std::vector<std::pair<char32_t, bool>> rows = {
      {U'A', true},       {U'Z', true},       {U'a', true},       {U'z', true},
      {U'@', false},      {U'[', false},      {U'`', false},      {U'{', false},
      {U'0', false},      {U' ', false},      {U'-', false},      {U'\u00C9', false},
      {U'\u00E9', false}, {U'\u0410', false}, {U'\uFF21', false}, {0x41 + 0x100, false},
  };
  for (const auto& [c, draws] : rows)
    EXPECT_EQ(GoldFontDraws(c), draws) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(GoldFont, CountsCharactersOfUtf8AndOfWindows1252Bytes) {
  // The literal is split because A is a hexadecimal digit and would be taken into the escape. E9
  // followed by A is not valid UTF-8, so the byte counts as one Windows-1252 character.
  const std::string fromWindows = std::string("\xE9") + "A";  // "éA" in Windows-1252
  EXPECT_EQ(CategoryCharacters("éA"), U"\u00E9A");            // two cells
  EXPECT_EQ(CategoryCharacters(fromWindows), U"\u00E9A");
  EXPECT_EQ(CategoryCharacters("DEMOS"), U"DEMOS");
  EXPECT_EQ(CategoryCharacters(""), U"");
}

}  // namespace
}  // namespace fw::browser
