// UTF-8 above the platform layer, UTF-16 at the system.
#pragma once

#include <string>

namespace fw::windows {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// Above the platform layer a Windows path reads as a POSIX one, "/C:/dir/file", so the
// folders' own path arithmetic (absolute means a leading slash) holds; the system gets
// "C:/dir/file".
std::wstring SystemPath(const std::string& path);
// The path the folders see for a system path: forward slashes, "/C:/…".
std::string FolderPath(const std::wstring& path);

// The system's words for an error code (GetLastError), without the closing full stop.
std::string ErrorText(unsigned long error);

}  // namespace fw::windows
