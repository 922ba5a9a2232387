#pragma once
// Where the magazine's content lies: the program folder and paths under it.

#include <cstdint>
#include <string>

namespace fw::content {

// The folder of the running executable (/proc/self/exe) with a trailing "/".
// Throws std::runtime_error when the system cannot tell.
std::string ProgramFolder();

// dir + "/" + name. A doubled separator is harmless, so dir may end in "/".
std::string JoinPath(const std::string& dir, const std::string& name);

// Resolves a content path ("MAG/MUSIC/", "tidewell.png") under the program folder.
// The exact path wins when it exists; otherwise each component is matched without regard
// to letter case, because an issue copied from Windows often has "Mag/Music" or
// "TIDEWELL.PNG". Of several case-insensitive matches the first in byte order is taken, so
// the answer is the same on every run. A trailing "/" is kept and asks for a folder.
// When nothing matches, the exact text programFolder + relative comes back, so the caller
// reports the path it asked for. A programFolder without a trailing "/" gets one.
std::string ResolveContentPath(const std::string& programFolder, const std::string& relative);

// Whether folder holds an issue: the start page "tidewell.png" or the content folder "MAG",
// found as ResolveContentPath finds them.
bool HoldsIssue(const std::string& folder);

// What tells one version of a file from another: a new version renamed over it, or the
// file written again in place.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

}  // namespace fw::content
