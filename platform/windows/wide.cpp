/*
 * Converts text between UTF-8 and UTF-16 and rewrites paths between the slash-led form and the
 * system's form. SystemPath and FolderPath adjust the path as UTF-8 and leave the encoding to Wide
 * and Narrow, and ErrorText hands its trimmed message to Narrow as well. No state is kept between
 * calls.
 */
#include "platform/windows/wide.h"

#include <windows.h>

#include <cctype>

namespace fw::windows {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // With no output buffer the call only returns the length needed. The input length is explicit,
  // so n counts no terminating zero.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring SystemPath(const std::string& path) {
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':') {
    return Wide(path.substr(1));
  }
  return Wide(path);
}

std::string FolderPath(const std::wstring& path) {
  std::string text = Narrow(path);
  for (char& c : text) {
    // Replacing single bytes cannot damage a longer character, since UTF-8 uses only bytes from
    // 0x80 up inside those.
    if (c == '\\') c = '/';
  }
  const bool drive = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  return drive ? "/" + text : text;
}

std::string ErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system store a new buffer's address in text, hence
  // the cast and the LocalFree below.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                              message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}

}  // namespace fw::windows
