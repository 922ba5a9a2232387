// The live view (--watch): when the tree changes, what is on screen follows it.
// Everything is read again through the listers, playlist builder and loaders that start-up
// and the menus use; what the user was looking at stays where it was:
// - the open section's categories and the open category's files are listed again (an
//   open category renamed is followed to its new name), the selected line stays on its
//   file while that exists, a scrolled list keeps its first visible file first;
// - the playlist is built again; the module playing plays on and keeps its place, and
//   if its file went away the advance goes on from the entry that followed it; if it
//   was replaced, Play loads it anew;
// - a page or picture on screen whose file changed is loaded again (a page keeps its
//   scroll, clamped); one whose file went away stays as it is.
// Nothing moves under a held button or a box the reader caused: the change waits for
// them, once. A box the last refresh opened is closed by the next change.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/form.h"

namespace fw::app {
namespace {
constexpr int kVisibleLines = 10;
constexpr int kViewportHeight = 473;
}  // namespace

void TForm1::TreeChanged(const TreeChange& change) {
  pendingChange_.renamedFolders.insert(pendingChange_.renamedFolders.end(),
                                       change.renamedFolders.begin(),
                                       change.renamedFolders.end());
  refreshPending_ = true;
  // A box the last refresh opened speaks of a tree that has changed again: it goes, and
  // the view follows the tree as it is now. Closing the last one refreshes.
  for (std::size_t n = refreshBoxes_; n > 0 && window.CurrentDialog(); --n) window.DismissDialog();
  RefreshWhenFree();
}

void TForm1::RefreshWhenFree() {
  if (!refreshPending_) return;
  if (window.ButtonHeld() || window.Captured() || window.Dragging() || window.CurrentDialog())
    return;
  refreshPending_ = false;
  RefreshFromTree();
}

void TForm1::RefreshFromTree() {
  ++refreshCount_;
  const TreeChange change = std::move(pendingChange_);
  pendingChange_ = {};
  const std::size_t boxes = window.DialogCount();
  // Each part on its own: a page that fails to load must not keep the lists old.
  window.Guard([&] { RefreshLists(change); });
  window.Guard([this] { RefreshPlaylist(); });
  window.Guard([this] { RefreshShownFile(); });
  refreshBoxes_ = window.DialogCount() - boxes;
  if (OnRefreshed) OnRefreshed();
}

namespace {
// path with the folder `from` (or a folder above it) renamed to `to`.
std::optional<std::string> Renamed(const std::string& path, const std::string& from,
                                   const std::string& to) {
  if (path == from) return to;
  if (path.size() > from.size() && path.compare(0, from.size(), from) == 0 &&
      path[from.size()] == '/') {
    return to + path.substr(from.size());
  }
  return std::nullopt;
}
}  // namespace

void TForm1::RefreshLists(const TreeChange& change) {
  if (Section < SectionMusic || Section > SectionHires) return;
  // As the menu button opens it: a section folder made or renamed since is found.
  SectionLister.SetDirectory(content::ResolveContentPath(ProgramFolder(), sectionFolder_));
  SectionLister.Reread();
  if (Image23.Visible()) DrawCategoryList();
  if (!Label2.Visible()) return;

  const std::int32_t count = FileList.Count();
  std::string selected;
  const bool hadSelection = !(SelectedIndex == NoSelection && selectionGone_) &&
                            SelectedIndex >= 0 && SelectedIndex < count;
  if (hadSelection) selected = FileList.Name(SelectedIndex);
  // A scrolled list keeps its first visible file first (or the next one still there); a
  // list at its top stays at its top, showing files added there.
  std::vector<std::string> shown;
  for (std::int32_t i = ListTop; ListTop > 0 && i < count; ++i) shown.push_back(FileList.Name(i));

  // An open category renamed (or a folder above it) is followed to its new name.
  std::string folder = CategoryFolder.Directory();
  for (const auto& [from, to] : change.renamedFolders) {
    if (const auto moved = Renamed(folder, from, to)) {
      folder = *moved;
    }
  }
  if (folder != CategoryFolder.Directory()) {
    CategoryFolder.SetDirectory(folder);
    FileList.SetDirectory(CategoryFolder.Directory());
  }
  FileList.Reread();
  const std::int32_t now = FileList.Count();
  std::unordered_map<std::string, std::int32_t> index;
  for (std::int32_t i = now - 1; i >= 0; --i) index[FileList.Name(i)] = i;
  auto indexOf = [&](const std::string& name) {
    const auto at = index.find(name);
    return at == index.end() ? -1 : at->second;
  };
  if (hadSelection) {
    const std::int32_t at = indexOf(selected);
    selectionGone_ = at < 0;
    SelectedIndex = at < 0 ? NoSelection : at;
  }
  for (const std::string& name : shown) {
    const std::int32_t at = indexOf(name);
    if (at >= 0) {
      ListTop = at;
      break;
    }
  }
  ListTop = std::clamp(ListTop, 0, std::max(0, now - kVisibleLines));
  FillFileList();
  ListThumbFromTop();
}

void TForm1::RefreshPlaylist() {
  const content::PlaylistState old = Music;
  // Fresh listers: the form's own stay on the section and category the user opened.
  content::DirectoryLister sections, categories;
  content::FileLister files;
  files.onBusy = FileList.onBusy;
  content::BuildPlaylist(Music, ProgramFolder(), sections, categories, files);

  const auto oldCount = static_cast<std::int32_t>(old.Playlist.size());
  // The module in hand replaced: it plays on, and Play loads the file as it is now.
  if (!musicPath_.empty()) {
    const content::FileStamp stamp = content::StampOf(musicPath_);
    if (stamp.exists && stamp != musicStamp_) musicReplaced_ = true;
  }
  if (old.CurrentTrack < 0 || old.CurrentTrack >= oldCount) return;
  const std::int32_t same = Music.IndexOfPath(old.Playlist[old.CurrentTrack].Path);
  if (same >= 0) {
    Music.CurrentTrack = same;
    return;
  }
  // Its file went away: it plays on to its end, and the entry after it comes next.
  for (std::int32_t k = 1; k < oldCount; ++k) {
    const std::int32_t successor =
        Music.IndexOfPath(old.Playlist[(old.CurrentTrack + k) % oldCount].Path);
    if (successor >= 0) {
      Music.CurrentTrack = Music.PreviousIndex(successor);
      return;
    }
  }
  // No entry of the old playlist is left: the next is the first.
  Music.CurrentTrack = std::max(0, Music.PlaylistCount - 1);
}

void TForm1::RefreshShownFile() {
  if (Panel2.Visible() && Image19.Visible() && !pagePath_.empty()) {
    const content::FileStamp stamp = content::StampOf(pagePath_);
    if (stamp.exists && stamp != pageStamp_) {
      const int top = Image19.Top();
      const int height = Image19.Height();
      const int target = PageTargetTop;
      const int thumb = Image21.Top();
      // The page keeps its place, or the nearest the new height allows.
      auto keepPlace = [&] {
        const int lowest = std::min(0, kViewportHeight - Image19.Height());
        Image19.SetTop(std::clamp(top, lowest, 0));
        PageTargetTop = std::clamp(target, lowest, 0);
        if (Image19.Top() == top && Image19.Height() == height) {
          Image21.SetTop(thumb);
        } else {
          PageThumbFromTop();
        }
      };
      // A version that fails is reported once, not again at every later change.
      pageStamp_ = stamp;
      try {
        PutPage(pagePath_);
      } catch (...) {
        keepPlace();
        throw;
      }
      keepPlace();
    }
  }
  if ((Image8.Visible() || Panel1.Visible()) && !boxPicturePath_.empty()) {
    const content::FileStamp stamp = content::StampOf(boxPicturePath_);
    if (stamp.exists && stamp != boxPictureStamp_) {
      boxPictureStamp_ = stamp;
      ShowPicture(boxPicturePath_);
      if (Panel1.Visible()) FillFullScreen();
    }
  }
}

}  // namespace fw::app
