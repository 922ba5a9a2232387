// An issue packed in an archive (zip, 7z, lha, rar, tar with any compression), unpacked into
// a private folder so the rest of the program sees the folder and nothing else.
//
// The type is recognised by content, never by name. Whatever the archive says, nothing is
// written outside the private folder: every file is created relative to the folder's
// descriptor, component by component, with O_NOFOLLOW and O_EXCL, and no link is ever made.
// Entries that could lead elsewhere (absolute paths, "..", links, devices, FIFOs, sockets,
// names empty after cleaning) and entries that cannot be read are left out and reported as
// notes. Sizes are measured on the data as it is written, never taken from the archive.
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
};

enum class NoteKind {
  Unsafe,     // left out: could lead outside the issue, or is no plain file or folder
  Damaged,    // left out: could not be read
  Converted,  // kept: its name was read as code page 437 and converted to UTF-8
};

struct Note {
  NoteKind kind;
  std::string entry;   // the entry's name in the archive, as far as it can be read
  std::string reason;  // in words, e.g. "a symbolic link"
};

// The archive as a whole is refused or cannot be read. The message is one line naming the
// archive, and nothing of it is left on disk.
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

// The note as one line for stderr: "left out 'a/../b': a '..' component".
std::string DescribeNote(const Note& note);

}  // namespace fw::archive
