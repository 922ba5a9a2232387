// The ReadDirectoryChangesW back end of FolderWatch, built for Windows and run under
// Wine (tests/windows/watch_test.py): what makes a burst, the paths it names, renames,
// the root followed by its path, files held open for writing, and Stop. A test main of
// its own, as the cross-build has no GoogleTest.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/watch/folder_watch.h"
#include "platform/windows/wide.h"

namespace {

using fw::watch::Burst;
using fw::watch::FolderWatch;
using fw::watch::WatchTimes;
using std::chrono::milliseconds;
using Pair = std::pair<std::string, std::string>;

int failures = 0;
std::string context;

#define CHECK(condition, ...)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      ++failures;                                                                      \
      std::printf("FAILED %s:%d [%s] %s", __FILE__, __LINE__, context.c_str(), #condition); \
      std::printf(" " __VA_ARGS__);                                                    \
      std::printf("\n");                                                               \
    }                                                                                  \
  } while (0)

std::wstring W(const std::string& path) { return fw::windows::SystemPath(path); }

// A folder under the system's temporary folder, removed at the end; paths in and out
// are the "/C:/…" form the program's folders use.
class TempTree {
 public:
  TempTree() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base = temp;
    for (int n = 0;; ++n) {
      const std::wstring candidate =
          base + L"fw-watch-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n);
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        wchar_t full[MAX_PATH + 1];
        GetFullPathNameW(candidate.c_str(), MAX_PATH + 1, full, nullptr);
        root_ = fw::windows::FolderPath(full);
        break;
      }
    }
  }
  ~TempTree() { Remove(""); }
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }
  void Folder(const std::string& relative) {
    std::string sofar = root_;
    std::size_t at = 0;
    while (at <= relative.size()) {
      const std::size_t slash = std::min(relative.find('/', at), relative.size());
      sofar.append("/").append(relative, at, slash - at);
      CreateDirectoryW(W(sofar).c_str(), nullptr);
      at = slash + 1;
    }
  }
  void File(const std::string& relative, const std::string& text = "x") {
    const HANDLE file = CreateFileW(W(Path(relative)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE, "cannot write %s", relative.c_str());
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }
  void Rename(const std::string& from, const std::string& to) {
    const bool moved = MoveFileExW(W(Path(from)).c_str(), W(Path(to)).c_str(), MOVEFILE_REPLACE_EXISTING);
    CHECK(moved, "cannot rename %s to %s", from.c_str(), to.c_str());
  }
  void Copy(const std::string& from, const std::string& to) {
    CreateDirectoryW(W(Path(to)).c_str(), nullptr);
    ForEach(from, [&](const std::string& name, bool folder) {
      if (folder) {
        Copy(from + "/" + name, to + "/" + name);
      } else {
        CopyFileW(W(Path(from + "/" + name)).c_str(), W(Path(to + "/" + name)).c_str(), FALSE);
      }
    });
  }
  void Remove(const std::string& relative) {
    ForEach(relative, [&](const std::string& name, bool folder) {
      const std::string path = relative.empty() ? name : relative + "/" + name;
      if (folder) {
        Remove(path);
      } else {
        DeleteFileW(W(Path(path)).c_str());
      }
    });
    RemoveDirectoryW(W(Path(relative)).c_str());
  }
  bool Exists(const std::string& relative) const {
    return GetFileAttributesW(W(Path(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  void ForEach(const std::string& relative, const std::function<void(const std::string&, bool)>& each) {
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW(W(Path(relative) + "/*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::pair<std::string, bool>> entries;
    do {
      const std::string name = fw::windows::Narrow(entry.cFileName);
      if (name != "." && name != "..") entries.emplace_back(name, entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    for (const auto& [name, folder] : entries) each(name, folder);
  }
  std::string root_;
};

bool Has(const Burst& burst, const std::string& path) {
  return std::find(burst.paths.begin(), burst.paths.end(), path) != burst.paths.end();
}

std::string Paths(const Burst& burst) {
  std::string text;
  for (const std::string& p : burst.paths) text += "\n    " + p;
  return text;
}

// The next burst, or a failure when none comes within a generous deadline. The waits
// are made on one thread of their own, as the programs make them: a read Windows is
// asked for ends with the thread that asked.
class Waiter {
 public:
  explicit Waiter(FolderWatch& watch) : watch_(watch), thread_([this] { Run(); }) {}
  ~Waiter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    watch_.Stop();
    thread_.join();
  }
  Burst Next() {
    std::unique_lock lock(mutex_);
    asked_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return answered_.has_value(); })) {
      CHECK(false, "no burst came");
      watch_.Stop();
      changed_.wait(lock, [this] { return answered_.has_value(); });
    }
    Burst burst = std::move(*answered_);
    answered_.reset();
    return burst;
  }

 private:
  void Run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return asked_ || done_; });
        if (done_) return;
        asked_ = false;
      }
      Burst burst = watch_.WaitForBurst();
      std::lock_guard lock(mutex_);
      answered_ = std::move(burst);
      changed_.notify_all();
    }
  }
  FolderWatch& watch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false, done_ = false;
  std::optional<Burst> answered_;
  std::thread thread_;
};

void EditsAtEveryDepthAreReportedWithTheirPaths() {
  TempTree tree;
  tree.File("tidewell.png");
  tree.Folder("MAG/HIRES/CAT/deeper");
  // Given in the system's own form, it is named in the program's.
  const std::string given = fw::windows::Narrow(W(tree.Path("MAG/../"))) + "\\";
  FolderWatch watch(given);
  Waiter waiter(watch);
  context = "root";
  CHECK(watch.Root() == tree.Root(), "%s is not %s", watch.Root().c_str(), tree.Root().c_str());
  CHECK(watch.Root().size() > 3 && watch.Root()[0] == '/' && watch.Root()[2] == ':');
  CHECK(watch.WatchedFolders() == 4u, "the root, MAG, HIRES and CAT; not below: %zu",
        watch.WatchedFolders());
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::string path;  // one path the burst must name
  };
  const Case cases[] = {
      {"start page written", [&] { tree.File("tidewell.png", "new"); }, tree.Path("tidewell.png")},
      {"picture added to a category", [&] { tree.File("MAG/HIRES/CAT/a.png"); },
       tree.Path("MAG/HIRES/CAT/a.png")},
      {"file renamed over another",
       [&] {
         tree.File("MAG/HIRES/CAT/b.tmp");
         tree.Rename("MAG/HIRES/CAT/b.tmp", "MAG/HIRES/CAT/a.png");
       },
       tree.Path("MAG/HIRES/CAT/a.png")},
      {"category made", [&] { tree.Folder("MAG/ASCII/NEW"); }, tree.Path("MAG/ASCII/NEW")},
      {"file in the category made since", [&] { tree.File("MAG/ASCII/NEW/p.png"); },
       tree.Path("MAG/ASCII/NEW/p.png")},
      {"deeper than the depth: not seen; the next edit is",
       [&] {
         tree.File("MAG/HIRES/CAT/deeper/x.png");
         tree.File("MAG/HIRES/CAT/c.png");
       },
       tree.Path("MAG/HIRES/CAT/c.png")},
      {"category renamed", [&] { tree.Rename("MAG/HIRES/CAT", "MAG/HIRES/PIC"); },
       tree.Path("MAG/HIRES/PIC")},
      {"file removed", [&] { DeleteFileW(W(tree.Path("tidewell.png")).c_str()); },
       tree.Path("tidewell.png")},
  };
  for (const Case& c : cases) {
    context = c.name;
    c.edit();
    const Burst burst = waiter.Next();
    CHECK(!burst.overflow);
    CHECK(Has(burst, c.path), "missing %s in%s", c.path.c_str(), Paths(burst).c_str());
    CHECK(!Has(burst, tree.Path("MAG/HIRES/CAT/deeper/x.png")), "deeper than watched");
  }
}

// Renames within the tree come as pairs of their old and new paths, in order. (Wine names
// what changes inside a folder renamed while watched by the folder's old name, so the
// file is renamed first.)
void RenamesArePaired() {
  context = "renames";
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  tree.File("MAG/HIRES/CAT/a.png");
  FolderWatch watch(tree.Root());
  Waiter waiter(watch);
  tree.Rename("MAG/HIRES/CAT/a.png", "MAG/HIRES/CAT/b.png");
  tree.Rename("MAG/HIRES/CAT", "MAG/HIRES/PIC");
  const Burst burst = waiter.Next();
  const std::vector<Pair> expected{{tree.Path("MAG/HIRES/CAT/a.png"), tree.Path("MAG/HIRES/CAT/b.png")},
                                   {tree.Path("MAG/HIRES/CAT"), tree.Path("MAG/HIRES/PIC")}};
  CHECK(burst.renamed == expected, "%zu pairs", burst.renamed.size());
  for (const Pair& p : burst.renamed) std::printf("    renamed %s -> %s\n", p.first.c_str(), p.second.c_str());
}

// The issue folder is followed by its path, however it is replaced: a burst says when
// nothing is there and when a new folder is, and edits in the new folder are seen, edits
// in the old one (moved aside) are not. (Wine, as Windows, keeps a folder removed through
// the system while a handle is open on it; removal is tested from Linux's side, in
// watch_test.py.)
void TheRootIsFollowedByItsPath() {
  TempTree tree;
  tree.Folder("ISSUE/MAG/HIRES/CAT");
  tree.Folder("COPY/MAG/HIRES/CAT");
  FolderWatch watch(tree.Path("ISSUE"));
  Waiter waiter(watch);
  struct Case {
    const char* name;
    std::function<void()> away;  // empty when the folder is replaced in one step
    std::function<void()> back;
  };
  const Case cases[] = {
      {"moved away and back", [&] { tree.Rename("ISSUE", "AWAY"); }, [&] { tree.Rename("AWAY", "ISSUE"); }},
      {"moved away, then a copy made in its place", [&] { tree.Rename("ISSUE", "OLD"); },
       [&] { tree.Copy("COPY", "ISSUE"); }},
      {"replaced by a copy moved in",
       {},
       [&] {
         tree.Rename("ISSUE", "OLD");
         tree.Copy("COPY", "NEW");
         tree.Rename("NEW", "ISSUE");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    context = c.name;
    if (c.away) {
      c.away();
      const Burst gone = waiter.Next();
      CHECK(!gone.rootPresent);
      CHECK(watch.WatchedFolders() == 0u, "%zu", watch.WatchedFolders());
    }
    c.back();
    Burst back = waiter.Next();
    // The copy may come in more than one burst; the one that ends with a folder there counts.
    while (!back.replaced && !back.stopped) back = waiter.Next();
    CHECK(back.rootPresent);
    CHECK(back.replaced);
    CHECK(watch.WatchedFolders() == 4u, "%zu", watch.WatchedFolders());
    if (tree.Exists("OLD")) tree.File("OLD/MAG/HIRES/CAT/old" + std::to_string(n) + ".png");
    const std::string edit = "ISSUE/MAG/HIRES/CAT/p" + std::to_string(n++) + ".png";
    tree.File(edit);
    const Burst after = waiter.Next();
    CHECK(Has(after, tree.Path(edit)), "missing in%s", Paths(after).c_str());
    CHECK(after.paths.size() == 1u, "nothing from the old folder:%s", Paths(after).c_str());
    CHECK(!after.replaced);
    tree.Remove("OLD");
  }
}

// A save that pauses mid-write is one burst that ends only after the file is closed; a
// file held open for longer than the bound lets the burst go ahead.
void FilesOpenForWritingHoldTheBurstBack() {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  const WatchTimes times{milliseconds(100), milliseconds(2000), milliseconds(1500)};
  FolderWatch watch(tree.Root(), 3, times);
  Waiter waiter(watch);
  struct Case {
    const char* name;
    milliseconds pause;
    bool closes;
  };
  const Case cases[] = {{"a pause of 0.6 s", milliseconds(600), true},
                        {"a writer that keeps the file open", milliseconds(0), false}};
  for (const Case& c : cases) {
    context = c.name;
    const std::string path = tree.Path("MAG/HIRES/CAT/slow.png");
    // As an editor saves: others may read meanwhile, not write.
    const HANDLE file = CreateFileW(W(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point closed;
    std::thread writer([&] {
      DWORD written = 0;
      WriteFile(file, "first half", 10, &written, nullptr);
      std::this_thread::sleep_for(c.pause);
      WriteFile(file, "second half", 11, &written, nullptr);
      if (c.closes) {
        closed = std::chrono::steady_clock::now();
        CloseHandle(file);
      }
    });
    const Burst burst = waiter.Next();
    const auto end = std::chrono::steady_clock::now();
    writer.join();
    CHECK(Has(burst, path), "missing in%s", Paths(burst).c_str());
    if (c.closes) {
      CHECK(end >= closed, "the burst ended while the file was open");
    } else {
      CHECK(end - start >= times.writing - milliseconds(50), "held back to the bound");
      CloseHandle(file);
    }
    DeleteFileW(W(path).c_str());
    waiter.Next();
  }
}

// An editor's slow save to a temporary file, renamed over the page once closed: the
// rename comes in the same burst, so the temporary file never shows in a list.
void ASlowSaveAndItsRenameAreOneBurstEvenPastTheLongest() {
  context = "slow save and rename";
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  tree.File("MAG/HIRES/CAT/page.png");
  const WatchTimes times{milliseconds(100), milliseconds(300), milliseconds(3000)};
  FolderWatch watch(tree.Root(), 3, times);
  Waiter waiter(watch);
  std::thread writer([&] {
    const HANDLE file = CreateFileW(W(tree.Path("MAG/HIRES/CAT/page.tmp")).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, "first half", 10, &written, nullptr);
    std::this_thread::sleep_for(milliseconds(600));
    WriteFile(file, "second half", 11, &written, nullptr);
    CloseHandle(file);
    std::this_thread::sleep_for(milliseconds(20));  // the editor syncs, then renames
    tree.Rename("MAG/HIRES/CAT/page.tmp", "MAG/HIRES/CAT/page.png");
  });
  const Burst burst = waiter.Next();
  writer.join();
  const bool paired = burst.renamed.size() == 1 &&
                      burst.renamed[0].first == tree.Path("MAG/HIRES/CAT/page.tmp") &&
                      burst.renamed[0].second == tree.Path("MAG/HIRES/CAT/page.png");
  CHECK(paired, "the rename is not in the burst:%s", Paths(burst).c_str());
}

void StopEndsAWaitFromAnotherThread() {
  context = "stop";
  TempTree tree;
  FolderWatch watch(tree.Root());
  auto burst = std::async(std::launch::async, [&] { return watch.WaitForBurst(); });
  std::this_thread::sleep_for(milliseconds(50));
  watch.Stop();
  CHECK(burst.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
  CHECK(burst.get().stopped);
  CHECK(watch.WaitForBurst().stopped, "and on every later call");
}

void AFolderThatCannotBeWatchedIsAnError() {
  context = "missing";
  TempTree tree;
  bool threw = false;
  try {
    FolderWatch watch(tree.Path("missing"));
  } catch (const std::system_error&) {
    threw = true;
  }
  CHECK(threw);
}

}  // namespace

int main() {
  const std::pair<const char*, void (*)()> tests[] = {
      {"EditsAtEveryDepthAreReportedWithTheirPaths", EditsAtEveryDepthAreReportedWithTheirPaths},
      {"RenamesArePaired", RenamesArePaired},
      {"TheRootIsFollowedByItsPath", TheRootIsFollowedByItsPath},
      {"FilesOpenForWritingHoldTheBurstBack", FilesOpenForWritingHoldTheBurstBack},
      {"ASlowSaveAndItsRenameAreOneBurstEvenPastTheLongest", ASlowSaveAndItsRenameAreOneBurstEvenPastTheLongest},
      {"StopEndsAWaitFromAnotherThread", StopEndsAWaitFromAnotherThread},
      {"AFolderThatCannotBeWatchedIsAnError", AFolderThatCannotBeWatchedIsAnError},
  };
  for (const auto& [name, test] : tests) {
    const int before = failures;
    std::printf("[ RUN  ] %s\n", name);
    std::fflush(stdout);
    try {
      test();
    } catch (const std::exception& e) {
      ++failures;
      std::printf("FAILED: %s threw: %s\n", name, e.what());
    }
    std::printf("[ %s ] %s\n", failures == before ? " OK " : "FAIL", name);
    std::fflush(stdout);
  }
  std::printf("%s\n", failures == 0 ? "all passed" : "some failed");
  return failures == 0 ? 0 : 1;
}
