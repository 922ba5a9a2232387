/*
 * Carries check verdicts from one run to the next in a text file with one tab-separated entry per
 * line. Load fills old_ from the file; Find answers from old_ alone and copies each hit into
 * current_, while Put writes straight to current_. Save writes out current_, so an entry neither
 * found nor put drops out of the file. Load therefore has to come before the first Find, and Save
 * after the last Find or Put.
 */
#include "checker/verdict_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "app/version.h"

namespace fw::checker {
namespace {

// Load compares this line whole, so a change in what the fields mean needs a new text here;
// otherwise files in the former layout could be read as current ones.
constexpr const char* kMagic = "fernwick-check verdicts 1";

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Fields are separated by tabs and entries by newlines, so those (and the escape
// itself) are escaped inside a field: titles and names may hold any byte.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescape(const std::string& field, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
      continue;
    }
    // A backslash with nothing after it, or before a letter that Escape does not write, marks a
    // damaged field; *out may then hold part of the text and must not be used.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // For the last field tab is npos, and substr cuts the overlong length at the end of the line.
    // Two tabs in a row yield an empty field, so an entry without a title or reason still splits
    // into ten.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

template <class T>
bool ParseNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *out);
  return error == std::errc() && stop == end && !text.empty();
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  // The bytes are taken as unsigned because a negative char would be sign-extended and disturb the
  // upper bits. The hash names a file, so it has to come out the same in every run.
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::optional<Fingerprint> FingerprintOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  Fingerprint print;
  print.device = static_cast<std::uint64_t>(st.st_dev);
  print.inode = static_cast<std::uint64_t>(st.st_ino);
  print.size = static_cast<std::uint64_t>(st.st_size);
  print.modified_ns = Nanoseconds(st.st_mtim);
  print.changed_ns = Nanoseconds(st.st_ctim);
  return print;
}

VerdictCache::VerdictCache(std::string file, std::string identity)
    : file_(std::move(file)), identity_(std::move(identity)) {}

void VerdictCache::Load() {
  old_.clear();
  std::ifstream in(file_, std::ios::binary);
  std::string line, identity;
  if (!std::getline(in, line) || line != kMagic) return;
  if (!std::getline(in, line) || !Unescape(line, &identity) || identity != identity_) return;
  // Entries gather here and reach old_ only after the last line, so a bad line halfway leaves the
  // cache empty rather than half filled.
  std::map<Key, Entry> entries;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    Entry entry;
    std::string path;
    int ok = 0;
    if (f.size() != 10 || f[0].size() != 1 || !Unescape(f[1], &path) ||
        !ParseNumber(f[2], &entry.print.device) || !ParseNumber(f[3], &entry.print.inode) ||
        !ParseNumber(f[4], &entry.print.size) || !ParseNumber(f[5], &entry.print.modified_ns) ||
        !ParseNumber(f[6], &entry.print.changed_ns) || !ParseNumber(f[7], &ok) || ok < 0 ||
        ok > 1 || !Unescape(f[8], &entry.verdict.text) || !Unescape(f[9], &entry.verdict.reason)) {
      return;  // damaged: trust none of it
    }
    entry.verdict.ok = ok == 1;
    entries[{f[0][0], path}] = std::move(entry);
  }
  old_ = std::move(entries);
}

std::optional<Verdict> VerdictCache::Find(char kind, const std::string& path,
                                          const Fingerprint& print) {
  const auto it = old_.find({kind, path});
  // A changed file is treated like an unknown one: its old verdict is not copied to current_, so
  // Save drops it unless Put brings a new one.
  if (it == old_.end() || !(it->second.print == print)) return std::nullopt;
  ++hits_;
  current_[it->first] = it->second;
  return it->second.verdict;
}

void VerdictCache::Put(char kind, const std::string& path, const Fingerprint& print,
                       Verdict verdict) {
  current_[{kind, path}] = Entry{print, std::move(verdict)};
}

bool VerdictCache::Save() const {
  if (file_.empty()) return false;
  // Make the folders on the way, as far as they are missing.
  for (std::size_t slash = file_.find('/', 1); slash != std::string::npos;
       slash = file_.find('/', slash + 1)) {
    // For /a/b/c this makes /a and then /a/b, open to the owner only. A folder that is already
    // there is no failure.
    if (mkdir(file_.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // The process id keeps two checks running at once from writing the same temporary file. Staying
  // in the same folder lets the rename replace the old file in one step.
  const std::string aside = file_ + ".new" + std::to_string(getpid());
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << kMagic << '\n' << Escape(identity_) << '\n';
    for (const auto& [key, entry] : current_) {
      const Fingerprint& p = entry.print;
      out << key.first << '\t' << Escape(key.second) << '\t' << p.device << '\t' << p.inode
          << '\t' << p.size << '\t' << p.modified_ns << '\t' << p.changed_ns << '\t'
          << (entry.verdict.ok ? 1 : 0) << '\t' << Escape(entry.verdict.text) << '\t'
          << Escape(entry.verdict.reason) << '\n';
    }
    // Flushing brings write errors such as a full disk to light while the old file is still in
    // place.
    out.flush();
    if (!out) {
      out.close();
      std::remove(aside.c_str());
      return false;
    }
  }
  if (std::rename(aside.c_str(), file_.c_str()) != 0) {
    std::remove(aside.c_str());
    return false;
  }
  return true;
}

std::string ProgramIdentity() {
  // One library is usually mapped in several pieces; the set holds each path once and in sorted
  // order, so the identity does not depend on the order of the mappings.
  std::set<std::string> files;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset device inode path: code only.
    std::istringstream fields(line);
    std::string address, perms, offset, device, inode, path;
    fields >> address >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    if (perms.find('x') != std::string::npos && !path.empty() && path[0] == '/') {
      files.insert(path);
    }
  }
  std::string identity = std::string("fernwick-check ") + app::kVersion;
  for (const std::string& path : files) {
    struct stat st {};
    identity += ';' + path;
    if (stat(path.c_str(), &st) == 0) {
      identity += ':' + std::to_string(st.st_size) + ':' + std::to_string(Nanoseconds(st.st_mtim));
    }
  }
  return identity;
}

std::string CacheFileFor(const std::string& absoluteFolder) {
  std::string base;
  // A relative or empty value is passed over in favour of HOME, since a relative one would make
  // the cache move with the working directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return {};
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(Fnv1a(absoluteFolder)));
  return base + "/fernwick/check/" + name + ".verdicts";
}

}  // namespace fw::checker
