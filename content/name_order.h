#pragma once
// The order in which folder and file names are listed: the user's locale collation with
// letter case ignored, ties broken by byte order so every run lists the same sequence.

#include <string>
#include <vector>

namespace fw::content {

// The name decoded in the user's locale (LC_CTYPE) with every character in lower case.
// Bytes that do not decode are kept as distinct private code points, so no two different
// names fold to the same text by accident.
std::wstring FoldCase(const std::string& name);

// Sorts names case-insensitively in the user's locale (LC_COLLATE). With dropEqual, of
// names that compare equal only the first in byte order is kept.
void SortNames(std::vector<std::string>& names, bool dropEqual);

}  // namespace fw::content
