// What the viewer will make of an issue folder: the sections and categories it lists, the
// playlist it plays, and every problem a reader would run into.
//
// The check goes through the viewer's own code: the folder listers and the playlist builder,
// the picture loader, the module library and the error box's wording. Every file is read at
// most once: each module when the playlist is built (or when its category is listed, if the
// playlist does not hold it), each page and picture when its category is listed.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace fw::checker {

enum class ProblemKind {
  StartPage,      // missing, unreadable, or not 640 pixels wide
  Module,         // will not load: nothing plays
  Picture,        // a page or picture that fails to load: an error box
  NotAPage,       // an ASCII file that opens nothing
  CategoryName,   // characters the gold font cannot draw
  EmptyCategory,  // its line gives an error box
  Hidden,         // a leading dot keeps it out of every list
  LetterCase,     // names that differ only in letter case
  CannotEnter,    // a folder that cannot be entered
  Ampersand,      // a name or title whose "&" the file list or title line draws otherwise
  MissingGlyph,   // characters no installed font has: drawn as boxes
  LeftOut,        // an entry the listers pass over: a broken link, a folder among files ...
  LinkOut,        // a listed link to a place outside the issue folder
  // An archive's own problems; their file is the entry's name in the archive.
  UnsafeEntry,   // left out: could lead outside the issue, or no plain file or folder
  DamagedEntry,  // left out: cannot be read (a bad checksum, cut short, a method unknown)
  CodePage437,   // a DOS name, converted from code page 437 to UTF-8
};

// A short fixed name per kind, for scripts ("start-page", "module", ...).
const char* KindName(ProblemKind kind);

struct Problem {
  ProblemKind kind;
  std::string file;    // relative to the issue folder where it lies inside it
  std::string reason;  // what happens, in words
  std::string box;     // the error box's text, when the viewer shows one
};

struct Category {
  std::string name;
  std::vector<std::string> files;  // in listing order
};

struct Section {
  std::string name;    // "ASCII", "MUSIC", "HIRES"
  std::string folder;  // relative to the issue folder, as the viewer asks for it
  bool entered = false;
  std::vector<Category> categories;  // in listing order
};

struct Track {
  std::string file;   // relative to the issue folder
  std::string title;  // the title line: category, " - ", the module's title
  bool loads = false;
};

struct Report {
  std::string folder;                           // the issue folder (or archive), absolute
  bool fromArchive = false;                     // folder names an archive, unpacked to check
  std::string archiveRoot;                      // the issue root in it, "" for its top
  int startPageWidth = 0, startPageHeight = 0;  // 0 when it does not load
  std::vector<Section> sections;                // in the order of the menu buttons
  std::vector<Track> playlist;                  // in play order
  std::vector<Problem> problems;
  std::size_t unchangedFiles = 0;  // judged by an earlier check's verdict, not read
};

// The issue folder cannot be read at all.
class FolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CheckOptions {
  // Keep verdicts between checks (see verdict_cache.h), so that files unchanged since
  // the last check are not read again.
  bool cache = false;
  std::string cacheFile;  // empty: CacheFileFor the issue folder
};

// Checks the issue whose root is folder, as `fernwick folder` would show it.
Report CheckIssue(const std::string& folder, const CheckOptions& options = {});

// Checks the issue packed in an archive, as `fernwick archive` would show it: unpacked into
// a private folder (removed before returning), checked there, with the archive's own
// problems added. Verdicts are not kept. Throws FolderError when the archive is refused.
Report CheckIssueArchive(const std::string& archivePath);

}  // namespace fw::checker
