// The program's entry on Windows: the command line as UTF-16, handed to main as
// UTF-8 (the ANSI argv loses every character outside the code page). A program
// of the GUI subsystem has no console, so --help and --version write to the one
// it was started from, when there is one.
#include <windows.h>

#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/wide.h"

int main(int argc, char** argv);

namespace {

bool HasHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void ReachConsole() {
  if (HasHandle(STD_OUTPUT_HANDLE) && HasHandle(STD_ERROR_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!HasHandle(STD_OUTPUT_HANDLE) || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN) {
    std::freopen("CONOUT$", "w", stdout);
  }
  if (!HasHandle(STD_ERROR_HANDLE) || GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN) {
    std::freopen("CONOUT$", "w", stderr);
  }
}

int RunMain() {
  ReachConsole();
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    std::string arg = fw::windows::Narrow(wide[i]);
    // An absolute path ("C:\issue") reads as the program's folders read paths: "/C:/issue".
    if (i > 0 && arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':' &&
        (arg[2] == '\\' || arg[2] == '/')) {
      for (char& c : arg) {
        if (c == '\\') c = '/';
      }
      arg.insert(0, "/");
    }
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return main(static_cast<int>(args.size()), argv.data());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return RunMain();
}

int wmain(int, wchar_t**) {
  return RunMain();
}
