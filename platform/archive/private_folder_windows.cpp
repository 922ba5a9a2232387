// The private folder on Windows: under GetTempPathW, readable by this user only, and
// removed on every way out. The guardian is this program again, started in a mode of its
// own (the static object at the end starts it before anything else runs): it waits on
// this process's handle, which Windows signals however the process ends (ExitProcess,
// TerminateProcess, a crash), then removes the folder. It holds nothing in the folder, so
// the folder is never kept from removal, and has neither console nor window.
#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/archive/private_folder.h"
#include "platform/windows/wide.h"

namespace fw::archive {
namespace {

using windows::FolderPath;
using windows::SystemPath;

constexpr const wchar_t* kPrefix = L"fernwick-archive-";
constexpr std::size_t kSuffixLength = 6;
constexpr const wchar_t* kGuardianMode = L"--fernwick-archive-guardian";

// Empties and removes path. A reparse point (a junction, a symbolic link) is removed
// itself, never entered. Passes repeat while one removes something, as entries removed
// while a folder is listed may hide others; a few at most, since a file another process
// holds open stays listed (or pending deletion) whatever is done here.
void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    bool removedAny = true;
    for (int pass = 0; pass < 4 && removedAny; ++pass) {
      removedAny = false;
      WIN32_FIND_DATAW entry{};
      const HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
      if (find == INVALID_HANDLE_VALUE) break;
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        RemoveTree(path + L"\\" + name);
        removedAny = removedAny || GetFileAttributesW((path + L"\\" + name).c_str()) == INVALID_FILE_ATTRIBUTES;
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  RemoveDirectoryW(path.c_str());
}

unsigned long long CreationTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Whether the process of that number still runs. A process of another user, or one this
// user may not query, counts as running.
bool Runs(DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// A DACL that grants this user everything and nobody else anything, inherited by what is
// made inside. Null when it cannot be made: the folder then takes the temporary folder's,
// which is the user's own already.
PSECURITY_DESCRIPTOR OwnerOnly() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  std::vector<unsigned char> buffer(256);
  DWORD size = 0;
  bool got = GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  if (!got && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    got = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  }
  CloseHandle(token);
  if (!got) return nullptr;
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) return nullptr;
  const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return nullptr;
  }
  return descriptor;
}

// Six characters that differ from one try and one process to the next; the folder is
// made with CreateDirectoryW, which fails rather than take an existing one.
std::wstring Suffix(unsigned attempt) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  unsigned long long value = static_cast<unsigned long long>(counter.QuadPart) * 6364136223846793005ULL +
                             GetCurrentProcessId() * 1442695040888963407ULL + attempt * 0x9E3779B97F4A7C15ULL;
  std::wstring suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    value ^= value >> 29;
    value *= 0xBF58476D1CE4E5B9ULL;
    suffix += kLetters[(value >> 33) % 36];
  }
  return suffix;
}

// Starts the guardian of folder; null when it cannot be started (the other two ways of
// removal remain).
HANDLE StartGuardian(const std::wstring& folder, const std::wstring& base) {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return nullptr;
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  const std::wstring line = L"\"" + exe + L"\" " + kGuardianMode + L" " +
                            std::to_wstring(GetCurrentProcessId()) + L" " +
                            std::to_wstring(CreationTime(GetCurrentProcess())) + L" \"" + folder + L"\"";
  std::vector<wchar_t> command(line.begin(), line.end());
  command.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No console, its own process group, no handles inherited; out of the program's job
  // where the job allows it, so a job that ends with the program leaves the guardian.
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  for (const DWORD extra : {static_cast<DWORD>(CREATE_BREAKAWAY_FROM_JOB), DWORD{0}}) {
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, flags | extra, nullptr,
                       base.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      return process.hProcess;
    }
  }
  return nullptr;
}

// The guardian's mode: "<exe> --fernwick-archive-guardian <pid> <creation time> <folder>".
// Runs before the program's own start and never returns to it.
struct GuardianMode {
  GuardianMode() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return;
    if (count != 5 || std::wcscmp(args[1], kGuardianMode) != 0) {
      LocalFree(args);
      return;
    }
    const DWORD pid = static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10));
    const unsigned long long created = std::wcstoull(args[3], nullptr, 10);
    const std::wstring folder = args[4];
    LocalFree(args);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // The program's creation time tells it from a later process of the same number: a
    // program gone before the guardian looked is gone already.
    const HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (parent) {
      if (CreationTime(parent) == created) WaitForSingleObject(parent, INFINITE);
      CloseHandle(parent);
    }
    // Only a folder of ours, by its name.
    const std::size_t slash = folder.find_last_of(L'\\');
    if (slash != std::wstring::npos && folder.compare(slash + 1, std::wcslen(kPrefix), kPrefix) == 0) {
      RemoveTree(folder);
    }
    ExitProcess(0);
  }
} guardianMode;

}  // namespace

std::string PrivateBase() {
  std::wstring temp(MAX_PATH + 1, L'\0');
  DWORD n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (n > temp.size()) {
    temp.resize(n);
    n = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  }
  if (n == 0 || n > temp.size()) return "/C:/Windows/Temp";
  temp.resize(n);
  while (temp.size() > 3 && (temp.back() == L'\\' || temp.back() == L'/')) temp.pop_back();
  return FolderPath(temp);
}

// The temporary folder is the user's own (under the profile), so what is in it is this
// user's: the name's form and a process number no longer running are what is checked.
void RemoveStaleFolders(const std::string& base) {
  const std::wstring wideBase = SystemPath(base);
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileExW((wideBase + L"\\" + kPrefix + L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> stale;
  const std::size_t prefixLength = std::wcslen(kPrefix);
  do {
    const std::wstring name = entry.cFileName;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    wchar_t* end = nullptr;
    const unsigned long pid = std::wcstoul(name.c_str() + prefixLength, &end, 10);
    if (pid == 0 || end == name.c_str() + prefixLength || *end != L'-') continue;
    if (std::wcslen(end + 1) != kSuffixLength) continue;
    if (pid == GetCurrentProcessId() || Runs(pid)) continue;
    stale.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  for (const std::wstring& name : stale) RemoveTree(wideBase + L"\\" + name);
}

PrivateFolder::PrivateFolder(const std::string& base, Guardian guardian) : base_(base) {
  RemoveStaleFolders(base_);
  const std::wstring wideBase = SystemPath(base_);
  PSECURITY_DESCRIPTOR descriptor = OwnerOnly();
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  std::wstring name;
  DWORD error = ERROR_ALREADY_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
    name = kPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" + Suffix(attempt);
    error = CreateDirectoryW((wideBase + L"\\" + name).c_str(), descriptor ? &security : nullptr)
                ? ERROR_SUCCESS
                : GetLastError();
  }
  if (descriptor) LocalFree(descriptor);
  if (error != ERROR_SUCCESS) {
    throw std::runtime_error("cannot make a private folder in " + base_ + ": " + windows::ErrorText(error));
  }
  made_ = true;
  name_ = windows::Narrow(name);
  path_ = base_ + "/" + name_ + "/";
  if (guardian == Guardian::None) return;
  guardian_ = StartGuardian(wideBase + L"\\" + name, wideBase);
}

PrivateFolder::~PrivateFolder() {
  Remove();
}

void PrivateFolder::Remove() {
  bool gone = true;
  if (made_) {
    made_ = false;
    const std::wstring folder = SystemPath(base_) + L"\\" + windows::Wide(name_);
    RemoveTree(folder);
    gone = GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
  }
  if (guardian_) {
    // The folder is gone: the guardian has nothing left to do. A file still open here
    // (one not shared for deletion) keeps it: the guardian then removes it once this
    // process has ended and every handle is closed.
    if (gone) {
      TerminateProcess(static_cast<HANDLE>(guardian_), 0);
      WaitForSingleObject(static_cast<HANDLE>(guardian_), INFINITE);
    }
    CloseHandle(static_cast<HANDLE>(guardian_));
    guardian_ = nullptr;
  }
}

}  // namespace fw::archive
