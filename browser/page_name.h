// Which listed files of the ASCII section open as a page.
#pragma once

#include <string>

namespace fw::browser {

// True when the name's last three characters, in any letter case, are "png"; a name
// without a dot such as "xpng" counts. Other files open nothing.
inline bool OpensAsPage(const std::string& name) {
  if (name.size() < 3) return false;
  std::string tail = name.substr(name.size() - 3);
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == "png";
}

}  // namespace fw::browser
