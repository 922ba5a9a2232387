#include "checker/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "browser/gold_font.h"
#include "browser/page_name.h"
#include "checker/utf8.h"
#include "checker/verdict_cache.h"
#include "content/listers.h"
#include "content/name_order.h"
#include "content/paths.h"
#include "content/playlist.h"
#include "platform/archive/archive.h"
#include "platform/audio/bass.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "viewers/picture_parts.h"

namespace fw::checker {
namespace {

constexpr int kPageWidth = 640;

enum class EntryType {
  File,  // a regular file
  Folder,
  Other,        // a pipe, socket or device
  Unreachable,  // a link that leads nowhere, or round in a loop
};

struct Entry {
  std::string name;
  EntryType type = EntryType::File;
  bool link = false;
  int error = 0;       // why an unreachable entry cannot be followed
  std::string target;  // what a link says it points to
};

EntryType TypeOf(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::Folder;
  if (S_ISREG(mode)) return EntryType::File;
  return EntryType::Other;
}

// Every entry of a folder, hidden ones included, links taken as what they point to; empty
// when the folder cannot be read. The listers say what the viewer shows; this says what
// they leave out.
std::vector<Entry> ReadEntries(const std::string& folder) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return entries;
  const int fd = dirfd(dir.get());
  while (const dirent* found = readdir(dir.get())) {
    Entry entry;
    entry.name = found->d_name;
    if (entry.name == "." || entry.name == "..") continue;
    switch (found->d_type) {
      case DT_DIR:
        entry.type = EntryType::Folder;
        break;
      case DT_REG:
        entry.type = EntryType::File;
        break;
      case DT_LNK:
      case DT_UNKNOWN: {
        struct stat own {};
        entry.link = found->d_type == DT_LNK ||
                     (fstatat(fd, entry.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(own.st_mode));
        if (entry.link) {
          char target[PATH_MAX];
          const ssize_t length = readlinkat(fd, entry.name.c_str(), target, sizeof target);
          if (length > 0) entry.target.assign(target, static_cast<std::size_t>(length));
        }
        struct stat info {};
        if (fstatat(fd, entry.name.c_str(), &info, 0) == 0) {
          entry.type = TypeOf(info.st_mode);
        } else {
          entry.type = EntryType::Unreachable;
          entry.error = errno;
        }
        break;
      }
      default:
        entry.type = EntryType::Other;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Why the listers pass over an entry that is not hidden, given what a listed one is; empty
// when they list it.
std::string LeftOutReason(const Entry& entry, EntryType listed) {
  if (entry.type == EntryType::Unreachable) {
    if (entry.error == ELOOP) return "is a link that leads round in a loop: it is never listed";
    if (entry.link && (entry.error == ENOENT || entry.error == ENOTDIR)) {
      return "is a link to \"" + entry.target + "\", which does not exist: it is never listed";
    }
    return std::string("cannot be followed (") + std::strerror(entry.error) +
           "): it is never listed";
  }
  if (entry.type == listed) return {};
  if (listed == EntryType::Folder) {
    return "is not a folder: a section lists only folders, as its categories, so it is never "
           "shown";
  }
  if (entry.type == EntryType::Folder) {
    return "is a folder: the file list holds only the files of its category, so nothing in it "
           "is shown";
  }
  return "is not a regular file (a pipe, socket or device): it is never listed";
}

// The absolute path with every link resolved; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Why a folder cannot be entered, in the system's words.
std::string EnterError(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const bool searchable = faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
  close(fd);
  return searchable ? "it changed while it was read" : std::strerror(EACCES);
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// folder + name, with one separator between them however folder ends.
std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : content::JoinPath(folder, name);
}

struct ModuleResult {
  bool loads = false;
  std::string title;   // the module's own title
  std::string reason;  // why it does not load
};

// The module library, opened without an output device: the checker loads, never plays.
class AudioLibrary {
 public:
  AudioLibrary() {
    BassUseNoDevice(true);
    open_ = BASS_Init(1, 44100, 0, nullptr, nullptr) != 0;
  }
  ~AudioLibrary() {
    if (open_) BASS_Free();
    BassUseNoDevice(false);
  }
  AudioLibrary(const AudioLibrary&) = delete;
  AudioLibrary& operator=(const AudioLibrary&) = delete;

  // Loads with the player's flags, for the title only: the library then accepts and
  // refuses exactly what the player's load does, without setting up playback. Reads
  // the file once.
  ModuleResult Load(const std::string& path) {
    ModuleResult result;
    const HMUSIC handle =
        BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags | kBassMusicNoSample, 0);
    if (handle == 0) {
      result.reason = BassLastError();
      return result;
    }
    result.loads = true;
    const char* name = BASS_MusicGetName(handle);
    result.title = name ? name : "";
    return result;
  }

 private:
  bool open_ = false;
};

// Runs jobs on one thread per core while the caller goes on; Finish waits for them all.
class WorkPool {
 public:
  WorkPool() {
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~WorkPool() { Finish(); }
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  void Run(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
    imaging::EndPictureThread();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

struct MenuSection {
  const char* name;
  const char* folder;
};
// In the order of the menu buttons.
constexpr MenuSection kSections[] = {
    {"ASCII", "MAG/ASCII/"}, {"MUSIC", "MAG/MUSIC/"}, {"HIRES", "MAG/HIRES/"}};

class Checker {
 public:
  Checker(std::string root, std::string absolute, VerdictCache* cache)
      : root_(std::move(root)), cache_(cache) {
    report_.folder = std::move(absolute);
    realRoot_ = RealPath(root_);
    try {
      text_ = std::make_unique<ui::TextRenderer>();
    } catch (const std::exception&) {
      // No face at all: the viewer cannot start here either, and names are not judged.
    }
  }

  Report Run() {
    CheckRootNames();
    CheckStartPage();
    BuildPlaylist();
    for (const MenuSection& menu : kSections) CheckSection(menu);
    // Pictures and pages decode on the pool while modules load here, through the audio
    // library, which is used from this thread only. Their problems keep their place in
    // the report.
    pool_.Finish();
    if (cache_ != nullptr) {
      for (const PictureResult& picture : pictures_) {
        if (picture.print) {
          cache_->Put(picture.kind, picture.path, *picture.print,
                      {!picture.failed, {}, picture.error});
        }
      }
      report_.unchangedFiles = cache_->Hits();
    }
    for (Item& item : items_) {
      if (item.picture == nullptr) {
        report_.problems.push_back(std::move(item.problem));
      } else if (item.picture->failed) {
        item.problem.box = ui::Screen::ErrorText(item.picture->error);
        report_.problems.push_back(std::move(item.problem));
      }
    }
    return std::move(report_);
  }

 private:
  std::string Relative(const std::string& path) const {
    for (const std::string& base : {root_, report_.folder + "/"}) {
      if (path.size() > base.size() && path.compare(0, base.size(), base) == 0) {
        return path.substr(base.size());
      }
    }
    return path;
  }

  void Add(ProblemKind kind, const std::string& path, std::string reason, std::string box = {}) {
    items_.push_back({{kind, Relative(path), std::move(reason), std::move(box)}, nullptr});
  }

  // Of names in folder that differ only in letter case from wanted, the viewer reads the
  // one the content path resolves to; the others are never seen.
  void CheckOneOf(const std::string& folder, const std::string& wanted, bool wantFolder) {
    const std::wstring key = content::FoldCase(wanted);
    const std::string used =
        LastComponent(content::ResolveContentPath(folder, wanted + (wantFolder ? "/" : "")));
    for (const Entry& entry : ReadEntries(folder)) {
      if (entry.name == used || (wantFolder && entry.type != EntryType::Folder)) continue;
      if (content::FoldCase(entry.name) != key) continue;
      Add(ProblemKind::LetterCase, Join(folder, entry.name),
          "differs from " + Quoted(used) + " only in letter case: only " + Quoted(used) +
              " is read");
    }
  }

  void CheckRootNames() {
    CheckOneOf(root_, "tidewell.png", false);
    CheckOneOf(root_, "MAG", true);
    const std::string mag = content::ResolveContentPath(root_, "MAG/");
    for (const MenuSection& menu : kSections) CheckOneOf(mag, menu.name, true);
  }

  void CheckStartPage() {
    const std::string path = content::ResolveContentPath(root_, "tidewell.png");
    try {
      const imaging::Picture page = imaging::LoadPicture(path);
      report_.startPageWidth = page.width;
      report_.startPageHeight = page.height;
      if (page.width != kPageWidth) {
        Add(ProblemKind::StartPage, path,
            "is " + std::to_string(page.width) + " pixels wide, not 640: " +
                (page.width < kPageWidth ? "black shows on its right"
                                         : "its right part is cut off"));
      }
    } catch (const std::exception& e) {
      Add(ProblemKind::StartPage, path,
          "does not load: the viewer's start-up stops there, so no music plays",
          ui::Screen::ErrorText(e.what()));
    }
  }

  void BuildPlaylist() {
    content::PlaylistState state;
    content::DirectoryLister sections, category;
    content::FileLister files;
    content::BuildPlaylist(state, root_, sections, category, files);
    // Without a music folder the viewer takes the subfolders of wherever it was started;
    // that is reported with the section, and no playlist is shown for it.
    if (sections.EnterFailed()) return;
    for (const content::TMusicItem& item : state.Playlist) {
      const ModuleResult& module = LoadModule(item.Path);
      report_.playlist.push_back(
          {Relative(item.Path), item.Category + " - " + module.title, module.loads});
    }
  }

  const ModuleResult& LoadModule(const std::string& path) {
    const auto found = modules_.find(path);
    if (found != modules_.end()) return found->second;
    const std::optional<Fingerprint> print =
        cache_ != nullptr ? FingerprintOf(path) : std::nullopt;
    if (print) {
      if (const std::optional<Verdict> kept = cache_->Find('m', path, *print)) {
        return modules_.emplace(path, ModuleResult{kept->ok, kept->text, kept->reason})
            .first->second;
      }
    }
    const ModuleResult& module = modules_.emplace(path, audio_.Load(path)).first->second;
    if (print) cache_->Put('m', path, *print, {module.loads, module.title, module.reason});
    return module;
  }

  void CheckSection(const MenuSection& menu) {
    Section section;
    section.name = menu.name;
    section.folder = menu.folder;
    content::DirectoryLister sectionLister;
    const std::string path = content::ResolveContentPath(root_, menu.folder);
    sectionLister.SetDirectory(path);
    if (sectionLister.EnterFailed()) {
      Add(ProblemKind::CannotEnter, path,
          "cannot be entered (" + EnterError(path) + "): " +
              (std::string(menu.name) == "MUSIC"
                   ? "the viewer takes the subfolders of the folder it is started from as its "
                     "music"
                   : "its menu button lists the categories of the section opened before"));
      report_.sections.push_back(std::move(section));
      return;
    }
    section.entered = true;
    const std::string& dir = sectionLister.Directory();
    const std::vector<std::string>& listed = sectionLister.Subfolders();
    CheckLeftOutFolders(dir, listed);

    content::DirectoryLister categoryFolder;
    content::FileLister fileList;
    for (const std::string& name : listed) {
      Category category;
      category.name = name;
      CheckCategoryName(content::JoinPath(dir, name), name);
      // The title line names a module's category.
      if (std::string(menu.name) == "MUSIC") {
        CheckLabelText(content::JoinPath(dir, name), name, "the title line", "the name");
      }
      const std::string categoryPath = content::JoinPath(dir, name);
      categoryFolder.SetDirectory(categoryPath);
      if (categoryFolder.EnterFailed()) {
        Add(ProblemKind::CannotEnter, categoryPath,
            "cannot be entered (" + EnterError(categoryPath) +
                "): pressing its name lists the files of the category opened before");
        section.categories.push_back(std::move(category));
        continue;
      }
      fileList.SetDirectory(categoryFolder.Directory());
      CheckFiles(menu, categoryFolder, fileList, category);
      section.categories.push_back(std::move(category));
    }
    report_.sections.push_back(std::move(section));
  }

  // Entries the section lister leaves out: hidden folders, folders equal to a listed one
  // but for letter case, and whatever is no folder; and listed links that lead out of the
  // issue.
  void CheckLeftOutFolders(const std::string& dir, const std::vector<std::string>& listed) {
    const std::set<std::string> shown(listed.begin(), listed.end());
    for (const Entry& entry : ReadEntries(dir)) {
      const std::string path = content::JoinPath(dir, entry.name);
      if (shown.count(entry.name)) {
        if (entry.link) CheckLinkOut(path);
        continue;
      }
      if (entry.type != EntryType::Folder) {
        if (entry.name[0] != '.') {
          Add(ProblemKind::LeftOut, path, LeftOutReason(entry, EntryType::Folder));
        }
        continue;
      }
      if (entry.name[0] == '.') {
        Add(ProblemKind::Hidden, path, "is never listed: its name starts with \".\"");
        continue;
      }
      std::string twin;
      const std::wstring key = content::FoldCase(entry.name);
      for (const std::string& name : listed) {
        if (content::FoldCase(name) == key) twin = name;
      }
      if (twin.empty()) continue;  // came into being while the section was read
      Add(ProblemKind::LetterCase, path,
          "differs from " + Quoted(twin) + " only in letter case: only " + Quoted(twin) +
              " is listed");
    }
  }

  void CheckCategoryName(const std::string& path, const std::string& name) {
    const std::u32string characters = browser::CategoryCharacters(name);
    std::string cells;
    int count = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (browser::GoldFontDraws(characters[i])) continue;
      cells += (cells.empty() ? "" : ", ") + std::to_string(i + 1);
      ++count;
    }
    if (count == 0) return;
    Add(ProblemKind::CategoryName, path,
        "the gold font has no glyph for " +
            (count == 1 ? "character " + cells + " of the name: it is drawn as a black cell"
                        : "characters " + cells + " of the name: they are drawn as black cells"));
  }

  void CheckFiles(const MenuSection& menu, const content::DirectoryLister& categoryFolder,
                  const content::FileLister& fileList, Category& category) {
    const std::string& dir = categoryFolder.Directory();
    const int count = fileList.Count();
    if (count == 0) {
      std::string box;
      try {
        fileList.Name(0);
      } catch (const std::exception& e) {
        box = ui::Screen::ErrorText(e.what());
      }
      Add(ProblemKind::EmptyCategory, dir,
          "holds no files: the file list shows one empty line, and pressing it shows an error "
          "box",
          box);
    }

    const std::vector<Entry> entries = ReadEntries(dir);
    std::set<std::string> links;
    for (const Entry& entry : entries) {
      if (entry.link) links.insert(entry.name);
    }
    std::map<std::wstring, std::string> firstOfCase;
    for (int i = 0; i < count; ++i) {
      const std::string& name = fileList.Name(i);
      category.files.push_back(name);
      const std::string path = content::JoinPath(dir, name);
      const auto [first, isNew] = firstOfCase.emplace(content::FoldCase(name), name);
      if (!isNew) {
        Add(ProblemKind::LetterCase, path,
            "differs from " + Quoted(first->second) +
                " only in letter case: both are listed, but a copy on Windows keeps only one");
      }
      CheckLabelText(path, name, "the file list", "the name");
      if (links.count(name)) CheckLinkOut(path);
      CheckFile(menu, path, name, category.name);
    }

    const std::set<std::string> listed(category.files.begin(), category.files.end());
    for (const Entry& entry : entries) {
      if (listed.count(entry.name)) continue;
      const std::string path = content::JoinPath(dir, entry.name);
      if (entry.name[0] == '.') {
        // A hidden folder would not be listed either way.
        if (entry.type != EntryType::Folder) {
          Add(ProblemKind::Hidden, path, "is never listed: its name starts with \".\"");
        }
        continue;
      }
      const std::string reason = LeftOutReason(entry, EntryType::File);
      if (!reason.empty()) Add(ProblemKind::LeftOut, path, reason);
    }
  }

  // A listed link whose target lies outside the issue folder: shown here, but not part
  // of the issue.
  void CheckLinkOut(const std::string& path) {
    const std::string real = RealPath(path);
    if (real.empty() || realRoot_.empty()) return;
    if (real == realRoot_ ||
        (real.size() > realRoot_.size() && real.compare(0, realRoot_.size(), realRoot_) == 0 &&
         (realRoot_ == "/" || real[realRoot_.size()] == '/'))) {
      return;
    }
    Add(ProblemKind::LinkOut, path,
        "is a link to " + Quoted(real) +
            ", outside the issue folder: the viewer shows it here, but a copy of the issue "
            "may not hold it");
  }

  // What a text element makes of a name or title: "&" is not drawn but underlines the
  // next character and "&&" draws one "&"; a character that no installed font has is
  // drawn as a box. The viewer's own text layout decides both.
  void CheckLabelText(const std::string& path, const std::string& text, const std::string& where,
                      const std::string& what) {
    if (!text_) return;
    const ui::Font font;
    if (text.find('&') != std::string::npos) {
      std::string drawn;
      std::string underlined;
      for (const ui::PlacedGlyph& glyph : text_->Layout(text, font)) {
        AppendUtf8(drawn, glyph.character);
        if (!glyph.underlined) continue;
        std::string character;
        AppendUtf8(character, glyph.character);
        underlined += (underlined.empty() ? "" : ", ") + Quoted(character);
      }
      Add(ProblemKind::Ampersand, path,
          where + " does not draw \"&\" as written: " + what + " reads " + Quoted(drawn) +
              (underlined.empty() ? "" : ", with " + underlined + " underlined"));
    }
    std::string cells;
    int count = 0, position = 0;
    for (std::size_t at = 0; at < text.size();) {
      char32_t c = 0;
      const std::size_t length = ui::CharacterLength(text, at, &c);
      ++position;
      const std::vector<ui::PlacedGlyph> glyph =
          text_->Layout(std::string_view(text).substr(at, length), font, false);
      at += length;
      if (glyph.empty() || glyph[0].source != ui::GlyphSource::Missing) continue;
      cells += (cells.empty() ? "" : ", ") + std::to_string(position) + " (" + CodePoint(c) + ")";
      ++count;
    }
    if (count == 0) return;
    Add(ProblemKind::MissingGlyph, path,
        std::string("no installed font has ") + (count == 1 ? "character " : "characters ") +
            cells + " of " + what + ": " + where + " draws " +
            (count == 1 ? "it as a box" : "them as boxes"));
  }

  void CheckFile(const MenuSection& menu, const std::string& path, const std::string& name,
                 const std::string& category) {
    const std::string section = menu.name;
    if (section == "MUSIC") {
      const ModuleResult& module = LoadModule(path);
      if (!module.loads) {
        Add(ProblemKind::Module, path,
            "will not load (" + module.reason + "): nothing plays, and the title line reads " +
                Quoted(category + " - "));
      } else {
        CheckLabelText(path, module.title, "the title line", "its title " + Quoted(module.title));
      }
      return;
    }
    if (section == "ASCII" && !browser::OpensAsPage(name)) {
      Add(ProblemKind::NotAPage, path,
          "does not end in \"png\": pressing it opens nothing, and the page view keeps what it "
          "showed");
      return;
    }
    // Reported only if it fails to load.
    pictures_.emplace_back();
    PictureResult* result = &pictures_.back();
    items_.push_back(
        {{ProblemKind::Picture,
          Relative(path),
          section == "ASCII" ? "does not load as a page" : "does not load as a picture",
          {}},
         result});
    const bool shownInPart = section == "HIRES";
    if (cache_ != nullptr) {
      if (const std::optional<Fingerprint> print = FingerprintOf(path)) {
        const char kind = shownInPart ? 's' : 'p';
        if (const std::optional<Verdict> kept = cache_->Find(kind, path, *print)) {
          result->failed = !kept->ok;
          result->error = kept->reason;
          return;
        }
        // Taken before the file is read: a change while it is read shows next time.
        result->path = path;
        result->kind = kind;
        result->print = print;
      }
    }
    pool_.Run([path, result, shownInPart] {
      // libwmf and the EMF renderer keep state of their own and promise nothing for
      // threads: one metafile at a time.
      static std::mutex metafileLock;
      std::unique_lock<std::mutex> metafile(metafileLock, std::defer_lock);
      if (IsMetafile(path)) metafile.lock();
      try {
        if (shownInPart) {
          LoadShownPicture(path);
        } else {
          imaging::LoadPicture(path);  // pages are decoded whole
        }
      } catch (const std::exception& e) {
        result->failed = true;
        result->error = e.what();
      }
    });
  }

  static bool IsMetafile(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "wmf" || ext == "emf";
  }

  // The picture view decodes only what it can show, and which parts those are depends on
  // whether an earlier picture turned its centring on; both states are asked for, so a
  // picture is reported when the view would refuse it in either.
  static void LoadShownPicture(const std::string& path) {
    imaging::LoadPictureParts(path, [](int width, int height) {
      std::vector<imaging::PixelRect> parts = viewers::PictureViewParts(width, height, false);
      for (const imaging::PixelRect& part : viewers::PictureViewParts(width, height, true)) {
        parts.push_back(part);
      }
      return parts;
    });
  }

  struct PictureResult {
    bool failed = false;
    std::string error;
    // For keeping the verdict, when a cache is in use.
    std::string path;
    char kind = 0;
    std::optional<Fingerprint> print;
  };
  // A problem found, or one that stands only if its picture fails to load.
  struct Item {
    Problem problem;
    const PictureResult* picture;
  };

  std::string root_;      // as the viewer gets it: the folder given, with a trailing "/"
  std::string realRoot_;  // with every link resolved
  std::unique_ptr<ui::TextRenderer> text_;  // null when no face can be found
  Report report_;
  std::vector<Item> items_;
  std::deque<PictureResult> pictures_;  // stays in place while the pool writes to it
  VerdictCache* cache_;  // null: every file is read
  AudioLibrary audio_;
  std::map<std::string, ModuleResult> modules_;
  WorkPool pool_;  // last: its threads stop before the results they write go
};

}  // namespace

const char* KindName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::StartPage:
      return "start-page";
    case ProblemKind::Module:
      return "module";
    case ProblemKind::Picture:
      return "picture";
    case ProblemKind::NotAPage:
      return "not-a-page";
    case ProblemKind::CategoryName:
      return "category-name";
    case ProblemKind::EmptyCategory:
      return "empty-category";
    case ProblemKind::Hidden:
      return "hidden";
    case ProblemKind::LetterCase:
      return "letter-case";
    case ProblemKind::CannotEnter:
      return "cannot-enter";
    case ProblemKind::Ampersand:
      return "ampersand";
    case ProblemKind::MissingGlyph:
      return "missing-glyph";
    case ProblemKind::LeftOut:
      return "left-out";
    case ProblemKind::LinkOut:
      return "link-out";
    case ProblemKind::UnsafeEntry:
      return "unsafe-entry";
    case ProblemKind::DamagedEntry:
      return "damaged-entry";
    case ProblemKind::CodePage437:
      return "code-page-437";
  }
  return "?";
}

Report CheckIssue(const std::string& folder, const CheckOptions& options) {
  if (folder.empty()) throw FolderError("the issue folder is an empty name");
  std::string root = folder;
  if (root.back() != '/') root += '/';
  content::DirectoryLister rootLister;
  rootLister.SetDirectory(root);
  if (rootLister.EnterFailed()) {
    throw FolderError("cannot read issue folder '" + folder + "': " + EnterError(root));
  }
  if (!options.cache) return Checker(root, rootLister.Directory(), nullptr).Run();
  VerdictCache cache(
      options.cacheFile.empty() ? CacheFileFor(rootLister.Directory()) : options.cacheFile,
      ProgramIdentity());
  cache.Load();
  Report report = Checker(root, rootLister.Directory(), &cache).Run();
  cache.Save();  // a cache that cannot be written only costs the next check time
  return report;
}

Report CheckIssueArchive(const std::string& archivePath) {
  std::unique_ptr<archive::UnpackedIssue> unpacked;
  try {
    unpacked = archive::UnpackIssue(archivePath, content::HoldsIssue);
  } catch (const archive::ArchiveError& e) {
    throw FolderError(e.what());
  }
  Report report = CheckIssue(unpacked->root(), {.cache = false, .cacheFile = {}});
  // A path from the root is kept as given: the program's paths from the root start with
  // '/' on every system, and on Windows (/C:/...) the library would put the drive before it
  // once more. Only a relative one is made absolute.
  std::error_code error;
  std::filesystem::path absolute(archivePath);
  if (archivePath.empty() || archivePath.front() != '/') {
    absolute = std::filesystem::absolute(archivePath, error);
  }
  report.folder = error ? archivePath : absolute.lexically_normal().generic_string();
  report.fromArchive = true;
  report.archiveRoot = unpacked->rootInArchive();
  for (const archive::Note& note : unpacked->notes()) {
    switch (note.kind) {
      case archive::NoteKind::Unsafe:
        report.problems.push_back(
            {ProblemKind::UnsafeEntry, note.entry, "left out: " + note.reason, ""});
        break;
      case archive::NoteKind::Damaged:
        report.problems.push_back(
            {ProblemKind::DamagedEntry, note.entry,
             (note.rest ? "the entries after it cannot be read: " : "left out: ") + note.reason,
             ""});
        break;
      case archive::NoteKind::Converted:
        report.problems.push_back({ProblemKind::CodePage437, note.entry,
                                   "the name is code page 437 (DOS) in the archive; shown "
                                   "converted to UTF-8",
                                   ""});
        break;
    }
  }
  return report;
}

}  // namespace fw::checker
