#pragma once
// The three folder listers through which the program sees its content tree:
// SectionLister and CategoryFolder (DirectoryLister) and FileList (FileLister).
//
// Each keeps a current folder, the process's working directory until it is first set, and
// reads it lazily: the first question about its contents reads the folder, and later
// questions reuse that reading until the lister is set again.
//
// Listing on Linux:
// - Names starting with "." are hidden and never listed; "." and ".." never appear.
// - Names sort case-insensitively in the user's locale, ties in byte order.
// - Symbolic links count as what they point to; a link that leads nowhere is not listed.
// - Files are regular files. Pipes, sockets and devices are left out, as the counterpart of
//   the system files that the listers skip elsewhere: opening a pipe would block the program.
// - A folder counts as entered when it can be both read and searched.

#include <functional>
#include <string>
#include <vector>

#include "content/paths.h"

namespace fw::content {

class DirectoryLister {
 public:
  DirectoryLister();

  // Makes path (relative paths start at the working directory) the current folder, in its
  // absolute form without "." or ".." components, doubled or trailing separators.
  // A path whose text equals Directory() changes nothing and reads nothing; the comparison
  // is exact, because Linux names differ by letter case. A path ending in "/" never equals a
  // directory and is always read. A folder that cannot be entered (missing, not a folder,
  // access refused) reports nothing: the lister stays where it was and reads that folder
  // again.
  void SetDirectory(const std::string& path);

  // Absolute, without a trailing separator ("/" for the root).
  const std::string& Directory() const { return directory_; }

  // The immediate subfolders; of names that compare equal without regard to letter case only
  // the first in byte order is listed.
  const std::vector<std::string>& Subfolders() const;

  // The last component of Directory(); empty for the root.
  std::string Name() const;

  // How many times a folder was actually read.
  int ReadCount() const { return read_count_; }

  // True when the last SetDirectory could not enter its folder and stayed where it was.
  bool EnterFailed() const { return enter_failed_; }

  // Reads the current folder again now, for a tree that changed under it. A folder that
  // can no longer be read lists nothing.
  void Reread();

 private:
  void Read() const;

  std::string directory_;
  bool enter_failed_ = false;
  mutable bool read_ = false;
  mutable int read_count_ = 0;
  mutable std::vector<std::string> subfolders_;
};

class FileLister {
 public:
  FileLister();

  // As DirectoryLister::SetDirectory, except that the path is compared after it is made
  // absolute and normal, so setting the folder the lister is on never reads it again,
  // trailing "/" or not.
  void SetDirectory(const std::string& path);

  const std::string& Directory() const { return directory_; }

  // The files of the current folder; no two are dropped for differing only in letter case.
  int Count() const;

  // Throws std::out_of_range, naming the index and the count, outside 0 .. Count() - 1.
  const std::string& Name(int index) const;

  int ReadCount() const { return read_count_; }
  bool EnterFailed() const { return enter_failed_; }
  // As DirectoryLister::Reread.
  void Reread();

  // Called with true when a folder being read turns out to hold more than 100 files and
  // with false once it has been read, so the pointer can show the busy shape meanwhile.
  std::function<void(bool busy)> onBusy;

 private:
  void Read() const;
  const std::vector<std::string>& Files() const;

  std::string directory_;
  bool enter_failed_ = false;
  mutable bool read_ = false;
  mutable int read_count_ = 0;
  mutable std::vector<std::string> files_;
};

}  // namespace fw::content
