// fernwick-check [--json] [--no-cache] [--watch [--full]] ISSUE-FOLDER|ISSUE-ARCHIVE: what the viewer
// will make of an issue folder or archive.
// Exit status: 0 no problems, 1 problems, 2 the folder cannot be read or a wrong command line.
#include <sys/stat.h>

#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "checker/check.h"
#include "checker/report.h"
#include "content/paths.h"
#include "platform/quote/quote.h"
#include "platform/watch/folder_watch.h"

namespace {

constexpr const char* kUsage =
    "Usage: fernwick-check [--json] [--no-cache] [--watch [--full]] ISSUE-FOLDER | ISSUE-ARCHIVE\n"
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
    "  --watch        report, then after each burst of changes to the folder print\n"
    "                 the time, each problem that came (+) or went (-) on a line of\n"
    "                 its own, and the total; the folder is followed by its path\n"
    "                 (replaced, or moved away and back); runs until stopped\n"
    "  --full         with --watch: the whole report after each change, headed by\n"
    "                 the time and the change (\"+1 problem, -2 problems\")\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Exit status: 0 no problems, 1 problems found, 2 the folder or archive cannot\n"
    "be read or the command line is wrong.\n";

// Messages name folders and archives, which may come from anyone: one line, quoted.
int Fail(const std::string& message) {
  std::cerr << "fernwick-check: " << fw::quote::ForTerminal(message) << '\n';
  return 2;
}

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Reports, then after each settled burst of changes prints what changed in the problems
// (or, with full, the whole report again); the verdict cache keeps every later check to
// the files that changed. The folder is followed by its path: while it is gone the
// checker says so once and waits for a folder holding an issue there again. Runs until
// the process is stopped.
int Watch(const std::string& folder, bool cache, bool full) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    return Fail("--watch follows an issue folder as it is edited; '" + folder +
                "' is not a folder, so there is nothing to edit");
  }
  // Watching starts before the first check, so an edit made during it is not missed.
  std::optional<fw::watch::FolderWatch> watch;
  try {
    watch.emplace(folder);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  // Read by the path the watch follows: a relative one (".") would stay on the folder
  // that was replaced.
  const std::string root = watch->Root();
  std::optional<std::vector<fw::checker::Problem>> last;
  bool gone = false, incomplete = false;
  for (;;) {
    const std::string heading = "==== " + LocalTime();
    try {
      const fw::checker::Report report =
          fw::checker::CheckIssue(root, {.cache = cache, .cacheFile = {}});
      if (!last) {
        std::cout << heading << ": first check, " << report.problems.size()
                  << (report.problems.size() == 1 ? " problem" : " problems") << "\n"
                  << fw::checker::TextReport(report) << '\n';
      } else if (full) {
        std::cout << heading << ": " << fw::checker::ProblemChange(*last, report.problems)
                  << "\n" << fw::checker::TextReport(report) << '\n';
      } else {
        std::cout << heading << "\n" << fw::checker::ChangeLines(*last, report.problems);
      }
      last = report.problems;
    } catch (const fw::checker::FolderError& e) {
      if (!last) return Fail(e.what());
      std::cout << heading << ": the folder cannot be read: " << fw::quote::ForTerminal(e.what())
                << "\n";
    }
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the report");
    // Waits for a change worth a check: none while the folder is gone or holds no issue yet.
    for (;;) {
      const fw::watch::Burst burst = watch->WaitForBurst();
      if (burst.stopped) return 0;
      if (!burst.rootPresent) {
        if (!gone) std::cout << "==== " << LocalTime() << ": the folder is gone; waiting for it\n";
        gone = true;
        std::cout.flush();
        continue;
      }
      if (gone || burst.replaced || incomplete) {
        incomplete = !fw::content::HoldsIssue(root);
        if (incomplete) continue;
        if (gone) std::cout << "==== " << LocalTime() << ": the folder is back\n";
        gone = false;
      }
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool json = false;
  bool cache = true;
  bool watch = false;
  bool full = false;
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
    } else if (!onlyOperands && arg == "--watch") {
      watch = true;
    } else if (!onlyOperands && arg == "--full") {
      full = true;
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
  if (watch && json) return Fail("--watch gives text reports; it does not go with --json");
  if (full && !watch) return Fail("--full goes with --watch");
  if (watch) return Watch(folders[0], cache, full);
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
    return Fail(e.what());
  }
}
