// fernwick-check [--json] [--no-cache] ISSUE-FOLDER|ISSUE-ARCHIVE: what the viewer will make
// of an issue folder or archive.
// Exit status: 0 no problems, 1 problems, 2 the folder cannot be read or a wrong command line.
#include <sys/stat.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/version.h"
#include "checker/check.h"
#include "checker/report.h"

namespace {

constexpr const char* kUsage =
    "Usage: fernwick-check [--json] [--no-cache] ISSUE-FOLDER | ISSUE-ARCHIVE\n"
    "Show what fernwick will make of an issue folder: each section with its\n"
    "categories and files in listing order, the playlist in play order with each\n"
    "module's title line, and every problem a reader would run into, with the file\n"
    "and the reason (the error box's text where the viewer shows one).\n"
    "\n"
    "An archive (zip, 7z, lha, rar, tar; known by its content) is unpacked into a\n"
    "private folder, as fernwick unpacks it, and checked there. The report then\n"
    "names the issue root chosen in it and adds the archive's own problems:\n"
    "entries left out as unsafe (absolute paths, \"..\", links, devices) or damaged,\n"
    "and names converted from code page 437. Verdicts are not kept for archives.\n"
    "\n"
    "Verdicts are kept under $XDG_CACHE_HOME/fernwick/check (or ~/.cache), so a\n"
    "check run again reads only the files changed since the last one.\n"
    "\n"
    "Options:\n"
    "  --json         the same report as one JSON object\n"
    "  --no-cache     read every file, and keep no verdicts\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Exit status: 0 no problems, 1 problems found, 2 the folder or archive cannot\n"
    "be read or the command line is wrong.\n";

int Fail(const std::string& message) {
  std::cerr << "fernwick-check: " << message << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool json = false;
  bool cache = true;
  bool onlyOperands = false;
  std::vector<std::string> folders;
  for (const std::string& arg : args) {
    if (!onlyOperands && arg == "--") {
      onlyOperands = true;
    } else if (!onlyOperands && (arg == "--help" || arg == "-h")) {
      std::cout << kUsage;
      return 0;
    } else if (!onlyOperands && (arg == "--version" || arg == "-V")) {
      std::cout << "fernwick-check " << fw::app::kVersion << '\n';
      return 0;
    } else if (!onlyOperands && arg == "--json") {
      json = true;
    } else if (!onlyOperands && arg == "--no-cache") {
      cache = false;
    } else if (!onlyOperands && arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (try --help)");
    } else {
      folders.push_back(arg);
    }
  }
  if (folders.empty()) return Fail("no issue folder given (try --help)");
  if (folders.size() > 1) {
    return Fail("more than one issue folder given: '" + folders[0] + "' and '" + folders[1] + "'");
  }
  try {
    struct stat info {};
    const bool archive = stat(folders[0].c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    const fw::checker::Report report =
        archive ? fw::checker::CheckIssueArchive(folders[0])
                : fw::checker::CheckIssue(folders[0], {.cache = cache, .cacheFile = {}});
    std::cout << (json ? fw::checker::JsonReport(report) : fw::checker::TextReport(report));
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the report");
    return report.problems.empty() ? 0 : 1;
  } catch (const fw::checker::FolderError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    // Nothing should get here; if something does, say so rather than crash.
    std::cerr << "fernwick-check: " << e.what() << '\n';
    return 2;
  }
}
