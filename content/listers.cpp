#include "content/listers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "content/name_order.h"

namespace fw::content {
namespace {

// The working directory, or an empty text when the system cannot tell (it was removed).
std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The absolute form of path with "." and ".." resolved by text, as the system's own path
// normalisation does, and no doubled or trailing separators. Nothing when the path cannot
// name a folder at all.
std::optional<std::string> AbsoluteNormal(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::string full = path;
  if (full.front() != '/') {
    const std::string cwd = CurrentDirectory();
    if (cwd.empty()) return std::nullopt;
    full = cwd + "/" + path;
  }
  std::vector<std::string_view> parts;
  const std::string_view text = full;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return "/";
  std::string normal;
  for (const std::string_view part : parts) {
    normal += '/';
    normal += part;
  }
  return normal;
}

enum class Kind { Folders, Files };

// Reports the busy state around the reading of a large folder, at most once each way.
class BusyScope {
 public:
  explicit BusyScope(const std::function<void(bool)>* onBusy) : on_busy_(onBusy) {}
  ~BusyScope() {
    try {
      End();
    } catch (...) {
      // A failing callback must not turn the end of a reading into a crash.
    }
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  void Begin() {
    if (busy_ || !on_busy_ || !*on_busy_) return;
    busy_ = true;
    (*on_busy_)(true);
  }
  void End() {
    if (!busy_) return;
    busy_ = false;
    (*on_busy_)(false);
  }

 private:
  const std::function<void(bool)>* on_busy_;
  bool busy_ = false;
};

constexpr std::size_t kBusyFileCount = 100;

// Reads the subfolders or files of folder into names, in listing order. Returns false,
// leaving names alone, when the folder cannot be entered.
bool ReadFolder(const std::string& folder, Kind kind, std::vector<std::string>& names,
                const std::function<void(bool)>* onBusy) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    close(fd);
    return false;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return false;
  }

  BusyScope busy(onBusy);
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    bool isFolder = entry->d_type == DT_DIR;
    bool isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (fstatat(dirfd(dir.get()), name, &info, 0) != 0) continue;
      isFolder = S_ISDIR(info.st_mode);
      isFile = S_ISREG(info.st_mode);
    }
    if (kind == Kind::Folders ? isFolder : isFile) {
      found.emplace_back(name);
      if (kind == Kind::Files && found.size() == kBusyFileCount + 1) busy.Begin();
    }
  }
  SortNames(found, kind == Kind::Folders);
  names = std::move(found);
  busy.End();
  return true;
}

// Sets a lister's folder: reads target, or on failure stays on current and reads it again.
// Returns whether target was entered.
bool Enter(const std::optional<std::string>& target, std::string& current, Kind kind,
           std::vector<std::string>& names, int& readCount,
           const std::function<void(bool)>* onBusy) {
  if (target && ReadFolder(*target, kind, names, onBusy)) {
    current = *target;
    ++readCount;
    return true;
  }
  if (ReadFolder(current, kind, names, onBusy)) {
    ++readCount;
  } else {
    names.clear();
  }
  return false;
}

std::string LastComponent(const std::string& directory) {
  const std::size_t slash = directory.rfind('/');
  return slash == std::string::npos ? directory : directory.substr(slash + 1);
}

}  // namespace

DirectoryLister::DirectoryLister() : directory_(CurrentDirectory()) {}

void DirectoryLister::SetDirectory(const std::string& path) {
  enter_failed_ = false;
  if (path == directory_) return;
  enter_failed_ =
      !Enter(AbsoluteNormal(path), directory_, Kind::Folders, subfolders_, read_count_, nullptr);
  read_ = true;
}

const std::vector<std::string>& DirectoryLister::Subfolders() const {
  if (!read_) Read();
  return subfolders_;
}

void DirectoryLister::Read() const {
  read_ = true;
  if (ReadFolder(directory_, Kind::Folders, subfolders_, nullptr)) ++read_count_;
}

void DirectoryLister::Reread() {
  read_ = true;
  if (ReadFolder(directory_, Kind::Folders, subfolders_, nullptr)) {
    ++read_count_;
  } else {
    subfolders_.clear();
  }
}

std::string DirectoryLister::Name() const {
  return LastComponent(directory_);
}

FileLister::FileLister() : directory_(CurrentDirectory()) {}

void FileLister::SetDirectory(const std::string& path) {
  enter_failed_ = false;
  const std::optional<std::string> target = AbsoluteNormal(path);
  if (target && *target == directory_) return;
  enter_failed_ = !Enter(target, directory_, Kind::Files, files_, read_count_, &onBusy);
  read_ = true;
}

const std::vector<std::string>& FileLister::Files() const {
  if (!read_) Read();
  return files_;
}

void FileLister::Read() const {
  read_ = true;
  if (ReadFolder(directory_, Kind::Files, files_, &onBusy)) ++read_count_;
}

void FileLister::Reread() {
  read_ = true;
  if (ReadFolder(directory_, Kind::Files, files_, &onBusy)) {
    ++read_count_;
  } else {
    files_.clear();
  }
}

int FileLister::Count() const {
  return static_cast<int>(Files().size());
}

const std::string& FileLister::Name(int index) const {
  const std::vector<std::string>& files = Files();
  if (index < 0 || static_cast<std::size_t>(index) >= files.size()) {
    // The list's own words, which the error box shows.
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  return files[static_cast<std::size_t>(index)];
}

}  // namespace fw::content
