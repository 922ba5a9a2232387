// Verdicts of earlier checks, so a check run again over an issue being edited reads
// only the files that changed.
//
// A verdict is kept with the file's fingerprint (device, inode, size, modification
// and change times: the change time moves with every write, rename or touch and
// cannot be set back) and stands only while the fingerprint is unchanged. The whole
// cache stands only for the same checker: its version, its binary and every library
// it has loaded, as they are on disk, so an upgrade of either re-checks everything.
// A cache that is missing, damaged or from another checker is simply not used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace fw::checker {

struct Fingerprint {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  bool operator==(const Fingerprint&) const = default;
};

// The file's fingerprint, or nothing when it cannot be taken.
std::optional<Fingerprint> FingerprintOf(const std::string& path);

// What a check found for one file. `kind` says which check: 'm' a module loaded for
// its title, 'p' a page decoded whole, 's' a picture decoded where the view shows it.
struct Verdict {
  bool ok = false;
  std::string text;    // a module's title
  std::string reason;  // why it failed: the loader's message
};

class VerdictCache {
 public:
  // identity: what must match for the cache to stand (see ProgramIdentity).
  VerdictCache(std::string file, std::string identity);

  // Reads the cache file; a missing or unusable one leaves the cache empty.
  void Load();
  // The verdict kept for path when its fingerprint still matches. Found or put,
  // a verdict is kept for the next check.
  std::optional<Verdict> Find(char kind, const std::string& path, const Fingerprint& print);
  void Put(char kind, const std::string& path, const Fingerprint& print, Verdict verdict);
  // Writes the verdicts found or put in this check, and only those, in place of the
  // file (written aside and renamed over it). False when it cannot be written; the
  // check stands either way.
  bool Save() const;

  std::size_t Hits() const { return hits_; }

 private:
  struct Entry {
    Fingerprint print;
    Verdict verdict;
  };
  using Key = std::pair<char, std::string>;
  std::string file_, identity_;
  std::map<Key, Entry> old_, current_;
  std::size_t hits_ = 0;
};

// This checker as it is on disk: its version, and the path, size and modification
// time of its binary and of every library mapped into it.
std::string ProgramIdentity();

// Where the cache of the issue at `absoluteFolder` lives: under $XDG_CACHE_HOME (or
// ~/.cache)/fernwick/check/, one file per issue folder. Empty when neither is set.
std::string CacheFileFor(const std::string& absoluteFolder);

}  // namespace fw::checker
