#include "content/name_order.h"

#include <locale.h>
#include <clocale>
#include <cwchar>
#include <cwctype>

#include <algorithm>
#include <utility>

namespace fw::content {
namespace {

// The user's locale from the environment, read once. The process's global locale is left
// alone: whoever embeds the listers may depend on it, and the user's choice is in the
// environment whether or not setlocale was called.
locale_t UserLocale() {
  static const locale_t locale = [] {
    const int mask = LC_CTYPE_MASK | LC_COLLATE_MASK;
    for (const char* name : {"", "C.UTF-8", "C"}) {
      if (locale_t l = newlocale(mask, name, locale_t{})) return l;
    }
    return locale_t{};
  }();
  return locale;
}

// Makes the user's locale current on this thread for the multibyte decoder, which has no
// variant taking a locale.
class ThreadLocaleScope {
 public:
  ThreadLocaleScope() : previous_(UserLocale() ? uselocale(UserLocale()) : locale_t{}) {}
  ~ThreadLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t previous_;
};

// Undecodable bytes map to U+DC80..U+DCFF, as in the usual "surrogate escape", which no
// decoded character can produce.
constexpr wchar_t kEscapeBase = 0xDC00;

std::wstring FoldCaseInLocale(const std::string& name, locale_t locale) {
  std::wstring folded;
  folded.reserve(name.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < name.size()) {
    const auto byte = static_cast<unsigned char>(name[i]);
    wchar_t wc = 0;
    std::size_t used = 1;
    if (byte < 0x80) {
      wc = static_cast<wchar_t>(byte);
    } else {
      used = std::mbrtowc(&wc, name.data() + i, name.size() - i, &state);
      if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
          used == 0) {
        wc = kEscapeBase + byte;
        used = 1;
        state = std::mbstate_t{};
      }
    }
    folded.push_back(locale ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(wc), locale))
                            : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
    i += used;
  }
  return folded;
}

std::wstring CollationKey(const std::wstring& folded, locale_t locale) {
  if (!locale) return folded;
  const std::size_t length = wcsxfrm_l(nullptr, folded.c_str(), 0, locale);
  std::wstring key(length, L'\0');
  wcsxfrm_l(key.data(), folded.c_str(), length + 1, locale);
  return key;
}

}  // namespace

std::wstring FoldCase(const std::string& name) {
  ThreadLocaleScope scope;
  return FoldCaseInLocale(name, UserLocale());
}

void SortNames(std::vector<std::string>& names, bool dropEqual) {
  struct Entry {
    std::wstring key;
    std::string name;
  };
  std::vector<Entry> entries;
  entries.reserve(names.size());
  {
    ThreadLocaleScope scope;
    const locale_t locale = UserLocale();
    for (std::string& name : names) {
      entries.push_back({CollationKey(FoldCaseInLocale(name, locale), locale), std::move(name)});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = a.key.compare(b.key);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  if (dropEqual) {
    const auto end = std::unique(entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.key == b.key; });
    entries.erase(end, entries.end());
  }
  names.clear();
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
}

}  // namespace fw::content
