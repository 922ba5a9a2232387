#include "browser/gold_font.h"

#include "platform/ui/text.h"

namespace fw::browser {

std::u32string CategoryCharacters(const std::string& name) {
  return ui::DecodeUtf8OrCp1252(name);
}

bool GoldFontDraws(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

}  // namespace fw::browser
