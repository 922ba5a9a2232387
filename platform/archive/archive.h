// An issue packed in an archive (zip, 7z, lha, rar, tar plain or compressed with gzip, bzip2,
// xz, lzma, lzip, zstd, lz4 or compress), unpacked into a private folder so the rest of the
// program sees the folder and nothing else. Other formats libarchive knows (cpio, iso9660,
// xar, ar, cab, warc, mtree) are refused by name: issues are not shipped in them.
//
// The type is recognised by content, never by name, and decoded in this process only: no
// filter that would run an outside program is ever enabled. Whatever the archive says,
// nothing is written outside the private folder (unpack_target.h) and no link is made.
// Entries that could lead elsewhere (absolute paths, "..", links, devices, FIFOs, sockets,
// names empty after cleaning or too long) and entries that cannot be read are left out and
// reported as notes.
//
// Everything an archive can cost is counted where it is spent: every decompressed byte,
// those of left-out entries included; entries and the folders they make; the bytes of
// their names; free bytes and free files where the folder lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/archive/private_folder.h"

namespace fw::archive {

struct Limits {
  std::uint64_t maxBytes = std::uint64_t{2} << 30;  // unpacked, all entries together
  std::uint64_t maxEntries = 100000;
  // After this many bytes unpacked, the unpacked size may be at most maxRatio times the
  // archive bytes read so far: a decompression bomb is stopped early.
  std::uint64_t ratioAfter = std::uint64_t{16} << 20;
  std::uint64_t maxRatio = 200;
  // All entries' names together, as read; a name is never stored before its length is known.
  std::uint64_t maxNameBytes = std::uint64_t{32} << 20;
  // What a folder made is counted as against maxBytes and the free room: one block.
  std::uint64_t folderBytes = 4096;
};

enum class NoteKind {
  Unsafe,     // left out: could lead outside the issue, or is no plain file or folder
  Damaged,    // left out: could not be read
  Converted,  // kept: its name was read as code page 437 and converted to UTF-8
};

struct Note {
  NoteKind kind;
  // The entry's name in the archive, as far as it can be read; a name too long to keep is
  // shortened, with its length said ("a/b/c… (1048576 bytes)").
  std::string entry;
  std::string reason;  // in words, e.g. "a symbolic link"
  // Damaged only: the entry itself is unpacked, but none of those after it could be read.
  bool rest = false;
};

// The archive as a whole is refused or cannot be read, a limit is reached, or the disk refuses
// more. The message is one line naming the archive (names in it quoted for a terminal), and
// nothing of it is left on disk.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether an unpacked folder (absolute, trailing "/") holds an issue: the start page or the
// content folder. The caller gives the folder rules, which live above this layer.
using HoldsIssue = std::function<bool(const std::string& folder)>;

struct UnpackOptions {
  Limits limits;
  std::string base;  // where the private folder is made; empty: PrivateBase()
  PrivateFolder::Guardian guardian = PrivateFolder::Guardian::Fork;
  // Reached as each note is made, before the next entry is read.
  std::function<void(const Note&)> onNote;
};

class UnpackedIssue {
 public:
  UnpackedIssue(std::unique_ptr<PrivateFolder> folder, std::string root, std::string rootInArchive,
                std::vector<Note> notes);

  // The issue root inside the private folder, absolute, with a trailing "/".
  const std::string& root() const { return root_; }
  // The issue root as a path in the archive with a trailing "/"; empty for the archive's top.
  const std::string& rootInArchive() const { return rootInArchive_; }
  const std::string& privateFolder() const { return folder_->path(); }
  const std::vector<Note>& notes() const { return notes_; }
  // Removes the unpacked files now; the destructor does it otherwise.
  void Remove() { folder_->Remove(); }

 private:
  std::unique_ptr<PrivateFolder> folder_;
  std::string root_;
  std::string rootInArchive_;
  std::vector<Note> notes_;
};

// Unpacks the archive at path (or in memory) and finds the issue root: the archive's top if
// holdsIssue says so, otherwise the shallowest folder that it accepts. Throws ArchiveError
// when the archive cannot be read at all, breaks a limit, or holds no issue or two at the
// same depth.
std::unique_ptr<UnpackedIssue> UnpackIssue(const std::string& path, const HoldsIssue& holdsIssue,
                                           const UnpackOptions& options = {});
std::unique_ptr<UnpackedIssue> UnpackIssue(const void* data, std::size_t size,
                                           const std::string& displayName,
                                           const HoldsIssue& holdsIssue,
                                           const UnpackOptions& options = {});

// The note as one line for stderr: "left out 'a/../b': a '..' component", the name quoted
// for a terminal.
std::string DescribeNote(const Note& note);

}  // namespace fw::archive
