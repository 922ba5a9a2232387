// Where the archive door writes: files and folders inside the private folder, and nowhere
// else. The reading, the name checks, the limits and the counting are the door's own
// (archive.cpp); only these calls differ from one system to another, one file per system.
//
// Every path is given as checked components (no "", ".", ".." or separator in any); each is
// made one at a time relative to the private folder, never through a link, never over an
// existing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/private_folder.h"

// <windows.h> (which libarchive's archive_entry.h brings in there) names CreateFileW so.
#ifdef CreateFile
#undef CreateFile
#endif

namespace fw::archive {

struct WriteResult {
  enum class Kind {
    Done,
    InTheWay,  // this entry cannot be made here (a file where its folder goes, a duplicate,
               // a name this file system refuses): it is left out, the rest goes on
    Full,      // the disk, the quota or the folder refuses any more: the unpack ends
  };
  Kind kind = Kind::Done;
  std::string why;  // in words, for Kind::InTheWay and Kind::Full
  explicit operator bool() const { return kind == Kind::Done; }
};

class UnpackTarget {
 public:
  explicit UnpackTarget(PrivateFolder& folder);
  ~UnpackTarget();
  UnpackTarget(const UnpackTarget&) = delete;
  UnpackTarget& operator=(const UnpackTarget&) = delete;

  // Free room where the private folder lies; UINT64_MAX when it cannot be told.
  std::uint64_t FreeBytes() const { return freeBytes_; }
  std::uint64_t FreeFiles() const { return freeFiles_; }

  // Called as each folder is made, with the number of components that name it, before the
  // next is made: the caller counts it and may throw to stop.
  using MadeFolder = std::function<void(std::size_t depth)>;

  // Makes the folder of the first count components, and those above it, where missing.
  WriteResult MakeFolder(const std::vector<std::string>& components, std::size_t count,
                         const MadeFolder& made);
  // Creates the file named by all components (its folders made first) and keeps it open
  // for Write.
  WriteResult CreateFile(const std::vector<std::string>& components, const MadeFolder& made);
  WriteResult Write(const void* data, std::size_t size, std::uint64_t offset);
  // Closes the file made last; Discard removes it as well.
  void Close();
  void Discard();

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::uint64_t freeBytes_ = UINT64_MAX;
  std::uint64_t freeFiles_ = UINT64_MAX;
};

}  // namespace fw::archive
