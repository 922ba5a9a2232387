// The archive door's writes on Windows: CreateDirectoryW and CreateFileW (CREATE_NEW) one
// component at a time under the private folder, GetDiskFreeSpaceExW for the free room.
// Nothing in the folder is made but by these calls, so no reparse point can be there; a
// folder found already made is still checked to be a plain one before it is entered.
//
// A name Windows would change or refuse is left out, never made under another name: a
// device name (CON, NUL, COM1 …, with or without an extension), a trailing dot or space,
// control characters and <>:"|?*. Names differing only in case are one name here: the
// second is left out as a duplicate.
#include <windows.h>

#include <cctype>
#include <string>
#include <string_view>

#include "platform/archive/unpack_target.h"
#include "platform/windows/wide.h"

namespace fw::archive {
namespace {

bool SafeComponent(const std::string& component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find('/') == std::string::npos && component.find('\\') == std::string::npos;
}

// Why Windows would not make this name as it is written; empty when it would.
std::string RefusedName(const std::string& name) {
  for (const unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return "a name Windows refuses: it holds a character Windows does not allow in names";
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    return "a name Windows refuses: it ends in a dot or a space";
  }
  // The device names stand for the device whatever their extension ("nul.txt"), and
  // with trailing spaces before it.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  bool device = false;
  for (const char* d : kDevices) device = device || stem == d;
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '0' && stem[3] <= '9') {
    device = true;
  }
  // COM¹ … LPT³ are devices too.
  if (stem.size() == 5 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      (stem.compare(3, 2, "\xC2\xB9") == 0 || stem.compare(3, 2, "\xC2\xB2") == 0 ||
       stem.compare(3, 2, "\xC2\xB3") == 0)) {
    device = true;
  }
  if (device) return "a name Windows refuses: it is a device's name";
  return {};
}

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

bool DiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_NOT_ENOUGH_QUOTA ||
         error == ERROR_DISK_QUOTA_EXCEEDED;
}

// Errors that belong to the entry (its name, its length, what is already there) rather
// than to the disk: the entry is left out and the rest goes on.
WriteResult Failed(DWORD error, const char* inTheWay) {
  if (DiskFull(error)) return {WriteResult::Kind::Full, windows::ErrorText(error)};
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return {WriteResult::Kind::InTheWay, "an entry of the same name came before it"};
    case ERROR_ACCESS_DENIED:  // a folder where a file goes
    case ERROR_DIRECTORY:
      return {WriteResult::Kind::InTheWay, inTheWay};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return {WriteResult::Kind::InTheWay, "a name this file system refuses: " + windows::ErrorText(error)};
    default:
      return {WriteResult::Kind::Full, windows::ErrorText(error)};
  }
}

std::string Join(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += components[i] + "/";
  return path;
}

}  // namespace

struct UnpackTarget::Handles {
  std::wstring root;         // the private folder, "C:\…\fernwick-archive-…"
  std::string cachedKey;     // the folder the last file went into, known made
  std::wstring cachedFolder;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring filePath;
};

UnpackTarget::UnpackTarget(PrivateFolder& folder) : handles_(std::make_unique<Handles>()) {
  std::string path = folder.path();
  while (!path.empty() && path.back() == '/') path.pop_back();
  handles_->root = windows::SystemPath(path);
  for (wchar_t& c : handles_->root) {
    if (c == L'/') c = L'\\';
  }
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW((handles_->root + L"\\").c_str(), &available, nullptr, nullptr)) {
    freeBytes_ = available.QuadPart;
  }
  // NTFS keeps no count of free files.
}

UnpackTarget::~UnpackTarget() {
  Close();
}

WriteResult UnpackTarget::MakeFolder(const std::vector<std::string>& components, std::size_t count,
                                     const MadeFolder& made) {
  Handles& h = *handles_;
  if (count == 0) return {};
  const std::string key = Join(components, count);
  if (key == h.cachedKey) return {};
  h.cachedKey.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!SafeComponent(components[i])) return {WriteResult::Kind::InTheWay, "an unsafe name"};
    if (std::string why = RefusedName(components[i]); !why.empty()) {
      return {WriteResult::Kind::InTheWay, why};
    }
  }
  std::wstring current = h.root;
  for (std::size_t i = 0; i < count; ++i) {
    current += L"\\" + windows::Wide(components[i]);
    if (CreateDirectoryW(current.c_str(), nullptr)) {
      made(i + 1);
      continue;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      return Failed(error, "a file of the same name is in the way of its folder");
    }
    const DWORD attributes = GetFileAttributesW(current.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return {WriteResult::Kind::InTheWay, "a file of the same name is in the way of its folder"};
    }
  }
  h.cachedKey = key;
  h.cachedFolder = current;
  return {};
}

WriteResult UnpackTarget::CreateFile(const std::vector<std::string>& components, const MadeFolder& made) {
  Handles& h = *handles_;
  Close();
  if (components.empty() || !SafeComponent(components.back())) {
    return {WriteResult::Kind::InTheWay, "an unsafe name"};
  }
  if (std::string why = RefusedName(components.back()); !why.empty()) {
    return {WriteResult::Kind::InTheWay, why};
  }
  const std::size_t parents = components.size() - 1;
  if (WriteResult result = MakeFolder(components, parents, made); !result) return result;
  const std::wstring path = (parents == 0 ? h.root : h.cachedFolder) + L"\\" + windows::Wide(components.back());
  // Shared for reading and deleting: the program reads the issue while it runs.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Failed(GetLastError(), "a folder of the same name is in the way");
  }
  h.file = file;
  h.filePath = path;
  return {};
}

WriteResult UnpackTarget::Write(const void* data, std::size_t size, std::uint64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handles_->file, bytes, chunk, &written, &at)) {
      return {WriteResult::Kind::Full, windows::ErrorText(GetLastError())};
    }
    if (written == 0) return {WriteResult::Kind::Full, windows::ErrorText(ERROR_DISK_FULL)};
    bytes += written;
    size -= written;
    offset += written;
  }
  return {};
}

void UnpackTarget::Close() {
  Handles& h = *handles_;
  if (h.file != INVALID_HANDLE_VALUE) CloseHandle(h.file);
  h.file = INVALID_HANDLE_VALUE;
}

void UnpackTarget::Discard() {
  Handles& h = *handles_;
  if (h.file == INVALID_HANDLE_VALUE) return;
  Close();
  DeleteFileW(h.filePath.c_str());
}

}  // namespace fw::archive
