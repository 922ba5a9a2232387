#include "platform/archive/archive.h"

#include <archive.h>
#include <archive_entry.h>
#ifndef _WIN32
#include <locale.h>
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/archive/unpack_target.h"
#include "platform/quote/quote.h"
#ifdef _WIN32
#include "platform/windows/wide.h"
#endif

namespace fw::archive {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kMaxDepth = 128;
constexpr std::size_t kMaxName = 4096;
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kShortName = 120;  // what is kept of a name too long to keep

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using quote::Quoted;

struct Source {
  std::string path;  // empty: data
  const void* data = nullptr;
  std::size_t size = 0;
  std::string name;  // for messages
};

std::string Size(std::uint64_t bytes) {
  if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0) {
    return std::to_string(bytes >> 30) + " GiB";
  }
  if (bytes >= (std::uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string ReaderError(struct archive* a) {
  const char* text = archive_error_string(a);
  if (text && *text) return text;
  const int error = archive_errno(a);
  if (error > 0) return std::strerror(error);
  // Some readers (7z cut short) give up without a word.
  return "damaged or cut short";
}

#ifndef _WIN32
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

// The entry's name as read; buffer is unused here, the name stays libarchive's.
const char* EntryName(struct archive_entry* entry, std::string&) {
  const char* name = archive_entry_pathname(entry);
  return name ? name : archive_entry_pathname_utf8(entry);
}

int OpenFile(struct archive* a, const std::string& path) {
  return archive_read_open_filename(a, path.c_str(), kReadBlock);
}

// Names stored without a character set are kept as their bytes already.
void BareNamesAsUtf8(struct archive*, const char*) {}
#else
// Windows has no UTF-8 locale to switch to: libarchive converts names to UTF-16 by code
// page (code page 437 and UTF-16 names without loss), and they are made UTF-8 here. Its own
// UTF-8 getter goes through the ANSI code page and would lose what that page lacks.
class Utf8LocaleScope {
 public:
  Utf8LocaleScope() {}
};

const char* EntryName(struct archive_entry* entry, std::string& buffer) {
  if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
    buffer = windows::Narrow(wide);
    return buffer.c_str();
  }
  return archive_entry_pathname_utf8(entry);
}

// Paths read "/C:/dir/file" above this layer; the system takes "C:/dir/file", in UTF-16.
int OpenFile(struct archive* a, const std::string& path) {
  return archive_read_open_filename_w(a, windows::SystemPath(path).c_str(), kReadBlock);
}

// Names stored as bytes with no character set (tar, rar; zip without its UTF-8 flag when
// read as stored) would be taken in the OEM code page here: they are read as UTF-8 instead,
// which keeps the names that are UTF-8 as they are, as on other systems.
void BareNamesAsUtf8(struct archive* a, const char* format) {
  archive_read_set_format_option(a, format, "hdrcharset", "UTF-8");
}
#endif

using Support = int (*)(struct archive*);

// The compressions tar is shipped with, those of them this libarchive decodes itself. Where it
// lacks the library for one, its support call answers ARCHIVE_WARN and would run the outside
// program of that name from PATH: such a filter is never enabled, nor are lzop, lrzip and
// grzip, which always run one.
const std::vector<Support>& InProcessFilters() {
  static const std::vector<Support> filters = [] {
    std::vector<Support> found;
    for (const Support filter :
         {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
          archive_read_support_filter_xz, archive_read_support_filter_lzma,
          archive_read_support_filter_lzip, archive_read_support_filter_zstd,
          archive_read_support_filter_lz4, archive_read_support_filter_compress}) {
      Reader probe(archive_read_new(), archive_read_free);
      if (probe && filter(probe.get()) == ARCHIVE_OK) found.push_back(filter);
    }
    return found;
  }();
  return filters;
}

// The formats issues are shipped in. "empty" makes an empty file an archive holding nothing.
constexpr Support kFormats[] = {archive_read_support_format_7zip, archive_read_support_format_lha,
                                archive_read_support_format_rar,  archive_read_support_format_rar5,
                                archive_read_support_format_tar,  archive_read_support_format_zip,
                                archive_read_support_format_empty};

void Open(struct archive* a, const Source& source) {
  const int opened = source.path.empty() ? archive_read_open_memory(a, source.data, source.size)
                                         : OpenFile(a, source.path);
  if (opened != ARCHIVE_OK) {
    throw ArchiveError("cannot read " + Quoted(source.name) + ": " + ReaderError(a));
  }
}

// What a file no format here opens is, when it is something libarchive could have read: the
// refusal then names it. Looks at the start of the data after the filters above, and at the
// file itself for the compressions left out. Empty when it is none of these.
std::string OtherFormat(const Source& source) {
  const auto named = [](const std::string& head) -> std::string {
    const auto at = [&](std::size_t offset, std::string_view magic) {
      return head.size() >= offset + magic.size() && head.compare(offset, magic.size(), magic) == 0;
    };
    if (at(0, "070701") || at(0, "070702") || at(0, "070707") || at(0, "\xC7\x71") ||
        at(0, "\x71\xC7")) {
      return "a cpio archive";
    }
    if (at(0x8001, "CD001")) return "an ISO 9660 disc image";
    if (at(0, "xar!")) return "a xar archive";
    if (at(0, "!<arch>\n")) return "an ar archive";
    if (at(0, "MSCF")) return "a cab archive";
    if (at(0, "WARC/")) return "a WARC web archive";
    if (at(0, "#mtree")) return "an mtree description, which names files on this computer";
    if (at(0, "\x89LZO\0\r\n\x1A\n")) return "lzop-compressed data";
    if (at(0, "LRZI")) return "lrzip-compressed data";
    if (at(0, "GRZipII")) return "grzip-compressed data";
    if (at(0, "\xED\xAB\xEE\xDB")) return "an RPM package";
    if (at(0, "begin ") || at(0, "begin-base64 ")) return "uuencoded data";
    return {};
  };
  constexpr std::size_t kLook = 0x8001 + 5;
  std::string head;
  Reader reader(archive_read_new(), archive_read_free);
  if (!reader) return {};
  for (const Support filter : InProcessFilters()) filter(reader.get());
  archive_read_support_format_raw(reader.get());
  try {
    Open(reader.get(), source);
  } catch (const ArchiveError&) {
    return {};
  }
  struct archive_entry* entry = nullptr;
  if (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
    head.resize(kLook);
    std::size_t got = 0;
    while (got < kLook) {
      const la_ssize_t n = archive_read_data(reader.get(), head.data() + got, kLook - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    head.resize(got);
  }
  return named(head);
}

// Throws the refusal naming the format when the data is one of those above.
void RefuseOtherFormat(const Source& source) {
  if (const std::string other = OtherFormat(source); !other.empty()) {
    throw ArchiveError("cannot read " + Quoted(source.name) + ": it is " + other +
                       "; issues are read from zip, 7z, lha, rar and tar archives");
  }
}

enum class ZipNames { Cp437, AsStored };

Reader OpenReader(const Source& source, ZipNames names) {
  Reader reader(archive_read_new(), archive_read_free);
  if (!reader) throw ArchiveError("cannot read " + Quoted(source.name) + ": out of memory");
  struct archive* a = reader.get();
  for (const Support filter : InProcessFilters()) filter(a);
  if (names == ZipNames::Cp437) {
    for (const Support format : kFormats) format(a);
    BareNamesAsUtf8(a, "tar");
    BareNamesAsUtf8(a, "rar");
    // Zip entries without the UTF-8 flag were named on DOS.
    archive_read_set_format_option(a, "zip", "hdrcharset", "CP437");
  } else {
    archive_read_support_format_zip(a);
    BareNamesAsUtf8(a, "zip");
  }
  try {
    Open(a, source);
  } catch (const ArchiveError&) {
    if (names == ZipNames::Cp437) RefuseOtherFormat(source);
    throw;
  }
  return reader;
}

// A name too long to keep, as notes show it: its start and its length.
std::string ShortName(const char* name, std::size_t length) {
  std::size_t keep = std::min(length, kShortName);
  // Not through the middle of a UTF-8 sequence.
  while (keep > 0 && keep < length && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return std::string(name, keep) + "\u2026 (" + std::to_string(length) + " bytes)";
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
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view component(name.data() + start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      clean.unsafe = "a '..' component";
      return clean;
    }
    if (component.size() > kMaxComponent) {
      clean.unsafe = "a name longer than " + std::to_string(kMaxComponent) + " bytes";
      return clean;
    }
    if (clean.components.size() == kMaxDepth) {
      clean.unsafe = "more than " + std::to_string(kMaxDepth) + " folders deep";
      return clean;
    }
    clean.components.emplace_back(component);
  }
  return clean;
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

class Unpacker {
 public:
  Unpacker(const Source& source, const UnpackOptions& options, PrivateFolder& folder)
      : source_(source), options_(options), folder_(folder), target_(folder) {
    folders_.insert("");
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
        if (entries_ == 0) {
          throw ArchiveError("cannot read " + Quoted(source_.name) + ": " + ReaderError(a));
        }
        NoteRest(a);
        break;
      }
      format_ = archive_format(a);
      ++entries_;
      CheckCounts(a);
      // The name is measured where libarchive holds it, and copied only if it is kept.
      const char* raw = EntryName(entry, nameBuffer_);
      if (!raw) raw = "";
      const std::size_t length = std::strlen(raw);
      nameBytes_ += length;
      if (nameBytes_ > options_.limits.maxNameBytes) {
        throw ArchiveError(Quoted(source_.name) + " holds more than " +
                           Size(options_.limits.maxNameBytes) + " of entry names");
      }
      if (length > kMaxName) {
        lastName_ = ShortName(raw, length);
        AddNote(NoteKind::Unsafe, lastName_,
                "a path longer than " + std::to_string(kMaxName) + " bytes");
        if (!Drain(a)) break;
        continue;
      }
      lastName_.assign(raw, length);
      if (status == ARCHIVE_FAILED) {
        AddNote(NoteKind::Damaged, lastName_, "cannot be read: " + ReaderError(a));
        if (!Drain(a)) break;
        continue;
      }
      if (!Entry(a, entry, lastName_)) break;
    }
    if (highNames_.empty() || (format_ & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return;
    NoteConvertedNames();
  }

  std::vector<Note>& notes() { return notes_; }
  std::uint64_t entries() const { return entries_; }
  // Every folder made, relative, with a trailing "/"; "" is the top.
  const std::set<std::string>& folders() const { return folders_; }

 private:
  void AddNote(NoteKind kind, const std::string& entry, const std::string& reason,
               bool rest = false) {
    notes_.push_back({kind, entry, reason, rest});
    if (options_.onNote) options_.onNote(notes_.back());
  }

  // Nothing after the last entry read can be read.
  void NoteRest(struct archive* a) { AddNote(NoteKind::Damaged, lastName_, ReaderError(a), true); }

  // False when nothing more can be read from the archive.
  bool Entry(struct archive* a, struct archive_entry* entry, const std::string& name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) {
      highNames_.emplace_back(entries_ - 1, name);
    }
    if (const std::string type = UnsafeType(entry); !type.empty()) {
      AddNote(NoteKind::Unsafe, name, type);
      return Drain(a);
    }
    const CleanPath path = Clean(name);
    if (!path.unsafe.empty()) {
      AddNote(NoteKind::Unsafe, name, path.unsafe);
      return Drain(a);
    }
    const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    if (path.components.empty()) {
      // "./" is the archive's own top, which every tar made with "tar -C dir ." holds.
      if (!folder) AddNote(NoteKind::Unsafe, name, "a name that is empty after cleaning");
      return Drain(a);
    }
    if (archive_entry_is_encrypted(entry)) {
      AddNote(NoteKind::Damaged, name, "encrypted");
      return Drain(a);
    }
    const auto made = [&](std::size_t depth) { FolderMade(a, path.components, depth); };
    WriteResult result = folder ? target_.MakeFolder(path.components, path.components.size(), made)
                                : target_.CreateFile(path.components, made);
    if (!result) {
      LeftOut(name, result);
      return Drain(a);
    }
    if (folder) return Drain(a);
    ++files_;
    CheckCounts(a);
    const std::optional<std::string> damage = CopyData(a);
    if (!damage) {
      target_.Close();
      return true;
    }
    target_.Discard();
    AddNote(NoteKind::Damaged, name, *damage);
    return !fatal_;
  }

  void LeftOut(const std::string& name, const WriteResult& result) {
    if (result.kind == WriteResult::Kind::Full) Full(result.why);
    AddNote(NoteKind::Unsafe, name, result.why);
  }

  [[noreturn]] void Full(const std::string& why) {
    throw ArchiveError("cannot unpack " + Quoted(source_.name) + " into " +
                       quote::ForTerminal(folder_.path()) + ": " + why);
  }

  // A folder made, named by the first depth components: counted as an entry and a block,
  // and remembered for finding the issue root.
  void FolderMade(struct archive* a, const std::vector<std::string>& components,
                  std::size_t depth) {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += components[i] + "/";
    folders_.insert(std::move(path));
    ++foldersMade_;
    total_ += options_.limits.folderBytes;
    CheckCounts(a);
  }

  // Reads the entry's data to its end without keeping it, counting it all: left out or not,
  // every byte the archive makes this process decompress is counted.
  bool Drain(struct archive* a) {
    std::uint64_t end = 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int status = archive_read_data_block(a, &block, &size, &offset);
      if (status == ARCHIVE_EOF) return true;
      if (status == ARCHIVE_FATAL) {
        NoteRest(a);
        return false;
      }
      if (status != ARCHIVE_OK) return true;
      Count(a, offset, size, end);
    }
  }

  void Count(struct archive* a, la_int64_t offset, std::size_t size, std::uint64_t& end) {
    const std::uint64_t blockEnd =
        static_cast<std::uint64_t>(std::max<la_int64_t>(offset, 0)) + size;
    if (blockEnd > end) {
      total_ += blockEnd - end;
      end = blockEnd;
    }
    CheckCounts(a);
  }

  // Streams the entry's data into the file made for it. Returns what damaged it.
  std::optional<std::string> CopyData(struct archive* a) {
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
      Count(a, offset, size, end);
      if (WriteResult result = target_.Write(block, size, static_cast<std::uint64_t>(offset));
          !result) {
        Full(result.why);
      }
    }
  }

  // Every limit, on what has been spent so far. The decompressed stream (tar's headers and
  // long names, skipped data) counts as well as the entries' data.
  void CheckCounts(struct archive* a) {
    const Limits& limits = options_.limits;
    if (entries_ + foldersMade_ > limits.maxEntries) {
      throw ArchiveError(Quoted(source_.name) + " holds more than " +
                         std::to_string(limits.maxEntries) + " entries and folders");
    }
    if (files_ + foldersMade_ > target_.FreeFiles()) {
      throw ArchiveError(Quoted(source_.name) + " unpacks to more than the " +
                         std::to_string(target_.FreeFiles()) + " files free in " +
                         quote::ForTerminal(PrivateBaseOf(folder_.path())));
    }
    const std::uint64_t spent = std::max<std::uint64_t>(
        total_, static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(a, 0), 0)));
    if (spent > limits.maxBytes) {
      throw ArchiveError(Quoted(source_.name) + " unpacks to more than " + Size(limits.maxBytes));
    }
    if (total_ > target_.FreeBytes()) {
      throw ArchiveError(Quoted(source_.name) + " unpacks to more than the " +
                         Size(target_.FreeBytes()) + " free in " +
                         quote::ForTerminal(PrivateBaseOf(folder_.path())));
    }
    if (spent > limits.ratioAfter) {
      const auto read =
          static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(a, -1), 1));
      if (spent / limits.maxRatio > read) {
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

  // A second look at the names with bytes above ASCII, as stored: those that differ were
  // converted from code page 437. libarchive does not tell which entries carry the UTF-8 flag.
  // Only headers are read: a zip's data is skipped by its stored size, undecoded.
  void NoteConvertedNames() {
    Reader reader(nullptr, archive_read_free);
    try {
      reader = OpenReader(source_, ZipNames::AsStored);
    } catch (const ArchiveError&) {
      return;
    }
    struct archive_entry* entry = nullptr;
    auto next = highNames_.begin();
    for (std::uint64_t i = 0; next != highNames_.end() && i < entries_; ++i) {
      const int status = archive_read_next_header(reader.get(), &entry);
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return;
      if (i != next->first) continue;
      const char* stored = EntryName(entry, nameBuffer_);
      if (!stored || next->second != stored) {
        AddNote(NoteKind::Converted, next->second, "its name was read as code page 437 (DOS)");
      }
      ++next;
    }
  }

  const Source& source_;
  const UnpackOptions& options_;
  PrivateFolder& folder_;
  UnpackTarget target_;
  std::set<std::string> folders_;
  std::vector<Note> notes_;
  // The entries whose names hold bytes above ASCII, by their place in the archive.
  std::vector<std::pair<std::uint64_t, std::string>> highNames_;
  std::string lastName_;
  std::string nameBuffer_;  // a name converted here, where libarchive's own is not used
  std::uint64_t entries_ = 0;
  std::uint64_t files_ = 0;
  std::uint64_t foldersMade_ = 0;
  std::uint64_t nameBytes_ = 0;
  std::uint64_t total_ = 0;
  int format_ = 0;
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
  // A disc image starts with 32 KiB of zeros, which tar reads as an empty archive.
  if (unpacker.entries() == 0) RefuseOtherFormat(source);

  // The shallowest folders that hold an issue; only one may.
  std::map<std::size_t, std::vector<std::string>> byDepth;
  for (const std::string& f : unpacker.folders()) byDepth[Depth(f)].push_back(f);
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
  const std::string entry = note.entry.empty() ? "" : quote::Quoted(note.entry) + ": ";
  switch (note.kind) {
    case NoteKind::Unsafe:
      return "left out " + entry + note.reason;
    case NoteKind::Damaged:
      if (note.rest) {
        return "the entries after " + quote::Quoted(note.entry) + " cannot be read: " + note.reason;
      }
      return "left out " + entry + note.reason;
    case NoteKind::Converted:
      return "converted " + entry + note.reason;
  }
  return note.reason;
}

}  // namespace fw::archive
