#include "platform/archive/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace fw::archive {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kMaxDepth = 128;
constexpr std::size_t kMaxName = 4096;

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

struct Source {
  std::string path;  // empty: data
  const void* data = nullptr;
  std::size_t size = 0;
  std::string name;  // for messages
};

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

std::string Size(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0) {
    return std::to_string(bytes >> 30) + " GiB";
  }
  if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string ReaderError(struct archive* a) {
  const char* text = archive_error_string(a);
  return text && *text ? text : "unknown error";
}

// Names are read and converted in UTF-8 whatever the user's locale, so code page 437 and
// UTF-16 names (7z) come out as UTF-8 and bytes that are already UTF-8 stay as they are.
// libarchive takes the target character set from the calling thread's locale.
class Utf8LocaleScope {
 public:
  Utf8LocaleScope() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    previous_ = utf8 ? uselocale(utf8) : locale_t{};
  }
  ~Utf8LocaleScope() {
    if (previous_) uselocale(previous_);
  }
  Utf8LocaleScope(const Utf8LocaleScope&) = delete;
  Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

 private:
  locale_t previous_;
};

enum class ZipNames { Cp437, AsStored };

Reader OpenReader(const Source& source, ZipNames names) {
  Reader reader(archive_read_new(), archive_read_free);
  if (!reader) throw ArchiveError("cannot read " + Quoted(source.name) + ": out of memory");
  struct archive* a = reader.get();
  archive_read_support_filter_all(a);
  if (names == ZipNames::Cp437) {
    // Every format libarchive reads but mtree, a text that names files on the reader's own
    // disk and has them opened, which an archive from elsewhere must never do.
    for (auto support : {archive_read_support_format_7zip, archive_read_support_format_ar,
                         archive_read_support_format_cab, archive_read_support_format_cpio,
                         archive_read_support_format_empty, archive_read_support_format_iso9660,
                         archive_read_support_format_lha, archive_read_support_format_rar,
                         archive_read_support_format_rar5, archive_read_support_format_tar,
                         archive_read_support_format_warc, archive_read_support_format_xar,
                         archive_read_support_format_zip}) {
      support(a);
    }
    // Zip entries without the UTF-8 flag were named on DOS.
    archive_read_set_format_option(a, "zip", "hdrcharset", "CP437");
  } else {
    archive_read_support_format_zip(a);
  }
  const int opened = source.path.empty()
                         ? archive_read_open_memory(a, source.data, source.size)
                         : archive_read_open_filename(a, source.path.c_str(), kReadBlock);
  if (opened != ARCHIVE_OK) {
    throw ArchiveError("cannot read " + Quoted(source.name) + ": " + ReaderError(a));
  }
  return reader;
}

std::string EntryName(struct archive_entry* entry) {
  if (const char* name = archive_entry_pathname(entry)) return name;
  if (const char* name = archive_entry_pathname_utf8(entry)) return name;
  return {};
}

// The entry's path as folder components, or why it is left out.
struct CleanPath {
  std::vector<std::string> components;
  std::string unsafe;  // empty: safe
};

CleanPath Clean(std::string name) {
  CleanPath clean;
  std::replace(name.begin(), name.end(), '\\', '/');
  const bool driveLetter =
      name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (!name.empty() && name[0] == '/') {
    clean.unsafe = "an absolute path";
    return clean;
  }
  if (driveLetter) {
    clean.unsafe = "an absolute path (a drive letter)";
    return clean;
  }
  if (name.size() > kMaxName) {
    clean.unsafe = "a path longer than " + std::to_string(kMaxName) + " bytes";
    return clean;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string component = name.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      clean.unsafe = "a '..' component";
      return clean;
    }
    if (component.size() > NAME_MAX) {
      clean.unsafe = "a name longer than " + std::to_string(NAME_MAX) + " bytes";
      return clean;
    }
    clean.components.push_back(component);
  }
  if (clean.components.size() > kMaxDepth) {
    clean.unsafe = "more than " + std::to_string(kMaxDepth) + " folders deep";
  }
  return clean;
}

std::string Join(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += components[i] + "/";
  return path;
}

bool SafeComponent(const std::string& component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find('/') == std::string::npos;
}

// Whether an entry is anything but a plain file or folder, and what.
std::string UnsafeType(struct archive_entry* entry) {
  if (archive_entry_hardlink(entry)) return "a hard link";
  switch (archive_entry_filetype(entry)) {
    case 0:
    case AE_IFREG:
    case AE_IFDIR:
      return {};
    case AE_IFLNK:
      return "a symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
      return "a device";
    case AE_IFIFO:
      return "a FIFO";
    case AE_IFSOCK:
      return "a socket";
    default:
      return "not a plain file or folder";
  }
}

// Writes entries under the private folder's descriptor and nowhere else.
class Writer {
 public:
  explicit Writer(int rootFd) : rootFd_(rootFd) { folders_.insert(""); }
  ~Writer() { CloseCached(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The descriptor of the folder made of the first count components, made where missing;
  // -1 with why set when something else is in the way.
  int Folder(const std::vector<std::string>& components, std::size_t count, std::string& why) {
    const std::string key = Join(components, count);
    if (count == 0) return rootFd_;
    if (cachedFd_ >= 0 && key == cachedKey_) return cachedFd_;
    CloseCached();
    // Clean() has made sure of this; a second guard costs nothing where a slip would cost
    // a write outside the folder.
    for (std::size_t i = 0; i < components.size(); ++i) {
      if (!SafeComponent(components[i])) {
        why = "an unsafe name";
        return -1;
      }
    }
    int current = rootFd_;
    for (std::size_t i = 0; i < count; ++i) {
      mkdirat(current, components[i].c_str(), 0700);
      const int next =
          openat(current, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int error = errno;
      if (current != rootFd_) close(current);
      if (next < 0) {
        why = error == ENOTDIR ? "a file of the same name is in the way of its folder"
                               : std::string("its folder cannot be made: ") + std::strerror(error);
        return -1;
      }
      current = next;
      folders_.insert(Join(components, i + 1));
    }
    cachedFd_ = current;
    cachedKey_ = key;
    return current;
  }

  // Every folder made, relative, with a trailing "/"; "" is the top.
  const std::set<std::string>& folders() const { return folders_; }

 private:
  void CloseCached() {
    if (cachedFd_ >= 0) close(cachedFd_);
    cachedFd_ = -1;
    cachedKey_.clear();
  }

  int rootFd_;
  int cachedFd_ = -1;
  std::string cachedKey_;
  std::set<std::string> folders_;
};

class Unpacker {
 public:
  Unpacker(const Source& source, const UnpackOptions& options, PrivateFolder& folder)
      : source_(source), options_(options), folder_(folder), writer_(folder.fd()) {
    struct statvfs space {};
    freeBytes_ = fstatvfs(folder.fd(), &space) == 0
                     ? static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize
                     : UINT64_MAX;
  }

  void Run() {
    Reader reader = OpenReader(source_, ZipNames::Cp437);
    struct archive* a = reader.get();
    for (int retries = 0;;) {
      struct archive_entry* entry = nullptr;
      const int status = archive_read_next_header(a, &entry);
      if (status == ARCHIVE_EOF) break;
      if (status == ARCHIVE_RETRY && ++retries < 100) continue;
      if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
        if (names_.empty()) {
          throw ArchiveError("cannot read " + Quoted(source_.name) + ": " + ReaderError(a));
        }
        AddNote(NoteKind::Damaged, "", "the rest of the archive cannot be read: " + ReaderError(a));
        break;
      }
      format_ = archive_format(a);
      const std::string name = EntryName(entry);
      names_.push_back(name);
      if (names_.size() > options_.limits.maxEntries) {
        throw ArchiveError(Quoted(source_.name) + " holds more than " +
                           std::to_string(options_.limits.maxEntries) + " entries");
      }
      if (status == ARCHIVE_FAILED) {
        AddNote(NoteKind::Damaged, name, "cannot be read: " + ReaderError(a));
        continue;
      }
      if (!Entry(a, entry, name)) break;
    }
    if (!hasHighBytes_ || (format_ & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return;
    NoteConvertedNames();
  }

  std::vector<Note>& notes() { return notes_; }
  const Writer& writer() const { return writer_; }

 private:
  void AddNote(NoteKind kind, const std::string& entry, const std::string& reason) {
    notes_.push_back({kind, entry, reason});
    if (options_.onNote) options_.onNote(notes_.back());
  }

  // False when nothing more can be read from the archive.
  bool Entry(struct archive* a, struct archive_entry* entry, const std::string& name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) {
      hasHighBytes_ = true;
    }
    if (const std::string type = UnsafeType(entry); !type.empty()) {
      AddNote(NoteKind::Unsafe, name, type);
      return true;
    }
    const CleanPath path = Clean(name);
    if (!path.unsafe.empty()) {
      AddNote(NoteKind::Unsafe, name, path.unsafe);
      return true;
    }
    const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    if (path.components.empty()) {
      // "./" is the archive's own top, which every tar made with "tar -C dir ." holds.
      if (!folder) AddNote(NoteKind::Unsafe, name, "a name that is empty after cleaning");
      return true;
    }
    if (archive_entry_is_encrypted(entry)) {
      AddNote(NoteKind::Damaged, name, "encrypted");
      return true;
    }
    std::string why;
    if (folder) {
      if (writer_.Folder(path.components, path.components.size(), why) < 0) {
        AddNote(NoteKind::Unsafe, name, why);
      }
      return true;
    }
    const int parent = SafeComponent(path.components.back())
                           ? writer_.Folder(path.components, path.components.size() - 1, why)
                           : -1;
    if (parent < 0) {
      AddNote(NoteKind::Unsafe, name, why.empty() ? "an unsafe name" : why);
      return true;
    }
    const char* file = path.components.back().c_str();
    const int fd = openat(parent, file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      AddNote(NoteKind::Unsafe, name,
              errno == EEXIST ? "an entry of the same name came before it"
                              : std::string("cannot be made: ") + std::strerror(errno));
      return true;
    }
    const std::optional<std::string> damage = CopyData(a, fd);
    close(fd);
    if (!damage) return true;
    unlinkat(parent, file, 0);
    AddNote(NoteKind::Damaged, name, *damage);
    return !fatal_;
  }

  // Streams the entry's data into fd, measuring as it comes. Returns what damaged it.
  std::optional<std::string> CopyData(struct archive* a, int fd) {
    std::uint64_t end = 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(a, &block, &size, &offset);
      if (status == ARCHIVE_EOF) return std::nullopt;
      if (status != ARCHIVE_OK) {
        fatal_ = status == ARCHIVE_FATAL;
        return ReaderError(a);
      }
      if (offset < 0) return std::string("a data block at a negative offset");
      const std::uint64_t blockEnd = static_cast<std::uint64_t>(offset) + size;
      if (blockEnd > end) {
        total_ += blockEnd - end;
        end = blockEnd;
        CheckLimits(a);
      }
      const char* bytes = static_cast<const char*>(block);
      while (size > 0) {
        const ssize_t written = pwrite(fd, bytes, size, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          throw ArchiveError("cannot unpack " + Quoted(source_.name) + " into " + folder_.path() +
                             ": " + std::strerror(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
      }
    }
  }

  void CheckLimits(struct archive* a) {
    const Limits& limits = options_.limits;
    if (total_ > limits.maxBytes) {
      throw ArchiveError(Quoted(source_.name) + " unpacks to more than " + Size(limits.maxBytes));
    }
    if (total_ > freeBytes_) {
      throw ArchiveError(Quoted(source_.name) + " unpacks to more than the " + Size(freeBytes_) +
                         " free in " + PrivateBaseOf(folder_.path()));
    }
    if (total_ > limits.ratioAfter) {
      const auto read =
          static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(a, -1), 1));
      if (total_ / limits.maxRatio > read) {
        throw ArchiveError(Quoted(source_.name) + " expands more than " +
                           std::to_string(limits.maxRatio) +
                           " times: refused as a decompression bomb");
      }
    }
  }

  static std::string PrivateBaseOf(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/', folder.size() - 2);
    return slash == std::string::npos ? folder : folder.substr(0, slash + 1);
  }

  // A second look at the names, as stored: those that differ were converted from code page
  // 437. libarchive does not tell which entries carry the UTF-8 flag.
  void NoteConvertedNames() {
    Reader reader(nullptr, archive_read_free);
    try {
      reader = OpenReader(source_, ZipNames::AsStored);
    } catch (const ArchiveError&) {
      return;
    }
    struct archive_entry* entry = nullptr;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const int status = archive_read_next_header(reader.get(), &entry);
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return;
      if (EntryName(entry) != names_[i]) {
        AddNote(NoteKind::Converted, names_[i], "its name was read as code page 437 (DOS)");
      }
    }
  }

  const Source& source_;
  const UnpackOptions& options_;
  PrivateFolder& folder_;
  Writer writer_;
  std::vector<Note> notes_;
  std::vector<std::string> names_;  // every entry's name, in archive order
  std::uint64_t total_ = 0;
  std::uint64_t freeBytes_;
  int format_ = 0;
  bool hasHighBytes_ = false;
  bool fatal_ = false;
};

std::size_t Depth(const std::string& folder) {
  return static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/'));
}

std::unique_ptr<UnpackedIssue> Unpack(const Source& source, const HoldsIssue& holdsIssue,
                                      const UnpackOptions& options) {
  Utf8LocaleScope utf8;
  std::unique_ptr<PrivateFolder> folder;
  try {
    folder = std::make_unique<PrivateFolder>(options.base.empty() ? PrivateBase() : options.base,
                                             options.guardian);
  } catch (const std::runtime_error& e) {
    throw ArchiveError(std::string("cannot unpack ") + Quoted(source.name) + ": " + e.what());
  }
  Unpacker unpacker(source, options, *folder);
  unpacker.Run();

  // The shallowest folders that hold an issue; only one may.
  std::map<std::size_t, std::vector<std::string>> byDepth;
  for (const std::string& f : unpacker.writer().folders()) byDepth[Depth(f)].push_back(f);
  for (const auto& [depth, folders] : byDepth) {
    std::vector<std::string> found;
    for (const std::string& f : folders) {
      if (holdsIssue(folder->path() + f)) found.push_back(f);
    }
    if (found.size() > 1) {
      std::string list;
      for (std::size_t i = 0; i < found.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + Quoted(found[i]);
      }
      throw ArchiveError(Quoted(source.name) + " holds more than one issue: " + list);
    }
    if (found.size() == 1) {
      std::string root = folder->path() + found[0];
      return std::make_unique<UnpackedIssue>(std::move(folder), std::move(root), found[0],
                                             std::move(unpacker.notes()));
    }
  }
  throw ArchiveError(Quoted(source.name) +
                     " holds no issue: no folder in it has tidewell.png or MAG");
}

}  // namespace

UnpackedIssue::UnpackedIssue(std::unique_ptr<PrivateFolder> folder, std::string root,
                             std::string rootInArchive, std::vector<Note> notes)
    : folder_(std::move(folder)),
      root_(std::move(root)),
      rootInArchive_(std::move(rootInArchive)),
      notes_(std::move(notes)) {}

std::unique_ptr<UnpackedIssue> UnpackIssue(const std::string& path, const HoldsIssue& holdsIssue,
                                           const UnpackOptions& options) {
  Source source;
  source.path = path;
  source.name = path;
  return Unpack(source, holdsIssue, options);
}

std::unique_ptr<UnpackedIssue> UnpackIssue(const void* data, std::size_t size,
                                           const std::string& displayName,
                                           const HoldsIssue& holdsIssue,
                                           const UnpackOptions& options) {
  Source source;
  source.data = data;
  source.size = size;
  source.name = displayName;
  return Unpack(source, holdsIssue, options);
}

std::string DescribeNote(const Note& note) {
  const std::string entry = note.entry.empty() ? "" : Quoted(note.entry) + ": ";
  switch (note.kind) {
    case NoteKind::Unsafe:
      return "left out " + entry + note.reason;
    case NoteKind::Damaged:
      return (note.entry.empty() ? "" : "left out " + entry) + note.reason;
    case NoteKind::Converted:
      return "converted " + entry + note.reason;
  }
  return note.reason;
}

}  // namespace fw::archive
