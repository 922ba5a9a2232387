// Module titles reach the program as Windows-1252 bytes.
#include <gtest/gtest.h>

#include "platform/audio/module.h"

namespace fw::audio {
namespace {

TEST(TitleText, Utf8BecomesWindows1252) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"plain title", "plain title"},
      {"\xC3\xBF\xC3\xBF", "\xFF\xFF"},  // ÿÿ, as one corpus module has it
      {"caf\xC3\xA9", "caf\xE9"},        // Latin-1 range
      {"\xE2\x82\xAC 5", "\x80 5"},      // euro sign: 0x80 in Windows-1252
      {"\xE2\x80\x94", "\x97"},          // em dash
      {"\xE6\x97\xA5", "?"},             // no place in the code page
      {"\xF0\x9F\x8E\xB5!", "?!"},       // four-byte sequence
      {"bad \xC3", "bad ?"},             // cut-off sequence
      {"\x80x", "?x"},                   // stray continuation byte
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

}  // namespace
}  // namespace fw::audio
