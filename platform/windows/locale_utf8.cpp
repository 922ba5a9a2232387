// compat/locale.h: one user locale, UTF-8 decoding, and the system's case mapping
// and sort keys.
#include <windows.h>

#include <locale.h>

#include <string>

struct fw_posix_locale {};

namespace {
fw_posix_locale the_user_locale;
}

extern "C" {

locale_t newlocale(int, const char*, locale_t) {
  return &the_user_locale;
}

locale_t uselocale(locale_t locale) {
  return locale != nullptr ? locale : &the_user_locale;
}

void freelocale(locale_t) {}

wint_t towlower_l(wint_t c, locale_t) {
  wchar_t one = static_cast<wchar_t>(c);
  CharLowerBuffW(&one, 1);
  return one;
}

// The key is the system's sort key, one byte per wchar_t, so comparing keys as
// wide strings orders them as the system would.
size_t wcsxfrm_l(wchar_t* to, const wchar_t* from, size_t n, locale_t) {
  const int length = static_cast<int>(wcslen(from));
  const int bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, from, length, nullptr, 0,
                                  nullptr, nullptr, 0);
  if (bytes <= 0) return 0;
  std::string key(static_cast<std::size_t>(bytes), '\0');
  LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, from, length,
                reinterpret_cast<wchar_t*>(key.data()), bytes, nullptr, nullptr, 0);
  // The key ends in a zero byte, which is not part of it.
  while (!key.empty() && key.back() == '\0') key.pop_back();
  if (to != nullptr && n > key.size()) {
    for (std::size_t i = 0; i < key.size(); ++i) to[i] = static_cast<unsigned char>(key[i]);
    to[key.size()] = 0;
  }
  return key.size();
}

size_t fw_posix_mbrtowc(wchar_t* to, const char* from, size_t n, mbstate_t*) {
  if (from == nullptr) return 0;
  if (n == 0) return static_cast<size_t>(-2);
  const auto* s = reinterpret_cast<const unsigned char*>(from);
  unsigned c = s[0];
  size_t length = 1;
  unsigned min = 0;
  if (c < 0x80) {
    if (to != nullptr) *to = static_cast<wchar_t>(c);
    return c == 0 ? 0 : 1;
  } else if ((c & 0xE0) == 0xC0) {
    length = 2, c &= 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, c &= 0x0F, min = 0x800;
  } else {
    return static_cast<size_t>(-1);  // beyond one UTF-16 unit, or not a lead byte
  }
  if (n < length) return static_cast<size_t>(-2);
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return static_cast<size_t>(-1);
    c = c << 6 | (s[i] & 0x3F);
  }
  if (c < min || (c >= 0xD800 && c <= 0xDFFF)) return static_cast<size_t>(-1);
  if (to != nullptr) *to = static_cast<wchar_t>(c);
  return length;
}

}  // extern "C"
