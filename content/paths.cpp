/*
 * Finds the running program's folder and maps content paths onto disk names whose letter case may
 * differ. ResolveContentPath tries the whole path first, then walks it component by component,
 * testing each with Exists and scanning the folder with FindIgnoringCase when the exact name is
 * not there. HoldsIssue builds on its answer. Nothing is cached, so each call asks the file system
 * again.
 */
#include "content/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "content/name_order.h"

namespace fw::content {
namespace {

enum class Want { Anything, Folder };

// stat follows symbolic links: a link to a folder counts as a folder, a dangling link as absent.
bool Exists(const std::string& path, Want want) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return want == Want::Anything || S_ISDIR(info.st_mode);
}

// The entry of folder whose name matches component without regard to letter case, the
// first in byte order when several do.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& component,
                                            Want want) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  const std::wstring wanted = FoldCase(component);
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // readdir promises no order, so the smallest match is tracked; names that cannot win skip the
    // folding and the stat.
    if (best && name >= *best) continue;
    if (FoldCase(name) != wanted) continue;
    // Tested before best is set, so that for "mag" a plain file "MAG" cannot hide a folder "Mag"
    // when a folder is wanted.
    if (!Exists(folder + name, want)) continue;
    best = name;
  }
  return best;
}

// Empty pieces are kept: "MAG/MUSIC/" gives "MAG", "MUSIC" and "". Even an empty string gives one
// piece, so back() is valid.
std::vector<std::string> SplitComponents(const std::string& relative) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = relative.find('/', start);
    const std::size_t end = slash == std::string::npos ? relative.size() : slash;
    components.push_back(relative.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return components;
}

}  // namespace

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw std::runtime_error(std::string("Cannot find the program folder: /proc/self/exe: ") +
                               std::strerror(errno));
    }
    // readlink cuts a long target without an error, so a length equal to the buffer size may be a
    // cut path; the buffer then doubles and the call is repeated.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      const std::string exe(buffer.data(), static_cast<std::size_t>(length));
      const std::size_t slash = exe.rfind('/');
      if (slash == std::string::npos) {
        throw std::runtime_error("Cannot find the program folder: /proc/self/exe is \"" + exe +
                                 "\"");
      }
      return exe.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir + "/" + name;
}

std::string ResolveContentPath(const std::string& programFolder, const std::string& relative) {
  std::string base = programFolder;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string exact = base + relative;
  if (relative.empty() || Exists(exact, Want::Anything)) return exact;

  // The last component is empty when relative ends in "/"; it then names a folder.
  const std::vector<std::string> components = SplitComponents(relative);
  const bool wantsFolder = components.back().empty();
  std::string resolved = base;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    if (component.empty() || component == "." || component == "..") {
      resolved += component;
    } else {
      const Want want = (!last || wantsFolder) ? Want::Folder : Want::Anything;
      // Here resolved is empty or ends in "/", so the component is simply appended. A level once
      // chosen is not revisited if a later one fails.
      if (Exists(resolved + component, want)) {
        resolved += component;
      } else if (auto match = FindIgnoringCase(resolved, component, want)) {
        resolved += *match;
      } else {
        return exact;
      }
    }
    if (!last) resolved += '/';
  }
  return resolved;
}

bool HoldsIssue(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string startPage = ResolveContentPath(base, "tidewell.png");
  // A changed path means a match in another case. Unchanged text can be an exact hit or no match
  // at all, so Exists decides.
  if (startPage != base + "tidewell.png" || Exists(startPage, Want::Anything)) return true;
  const std::string content = ResolveContentPath(base, "MAG/");
  return content != base + "MAG/" || Exists(content, Want::Folder);
}

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  // Widened to 64 bits before multiplying; 2 s and 5 ns become 2,000,000,005.
  auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{true,
                   static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   ns(info.st_mtim),
                   ns(info.st_ctim)};
}

}  // namespace fw::content
