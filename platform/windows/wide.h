// UTF-8 above the platform layer, UTF-16 at the system.
#pragma once

#include <string>

namespace fw::windows {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

}  // namespace fw::windows
