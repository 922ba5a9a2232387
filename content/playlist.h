#pragma once
// The music playlist: every module of the music categories, collected once at start-up.

#include <cstdint>
#include <string>
#include <vector>

#include "content/listers.h"

namespace fw::content {

struct TMusicItem {
  std::string Category;  // the category folder's name, as listed
  std::string Path;      // the file lister's directory, "/", the file name
};

struct PlaylistState {
  std::vector<TMusicItem> Playlist;
  std::int32_t PlaylistCount = 0;
  std::int32_t CurrentTrack = 0;  // the entry last started from the playlist

  // i + 1, or 0 when i + 1 equals PlaylistCount. With an empty playlist there is no entry to
  // wrap to, and the answer is just i + 1: callers check PlaylistCount first.
  std::int32_t NextIndex(std::int32_t i) const;
  // i - 1, or PlaylistCount - 1 when i - 1 is below 0 (so -1 for an empty playlist).
  std::int32_t PreviousIndex(std::int32_t i) const;
  // The index of the entry whose Path equals path exactly, the last one when several do;
  // -1 when none does.
  std::int32_t IndexOfPath(const std::string& path) const;
};

// Builds the playlist from the program folder's "MAG/MUSIC/" (found as ResolveContentPath
// finds it): every file of every category, in category order, then file order. The listers
// stay where the loop leaves them: sectionLister on the music folder, categoryFolder and
// fileList on the last category that could be entered.
//
// A missing music folder raises nothing: sectionLister stays on its folder and that folder's
// subfolders are taken as the categories. A category folder that cannot be entered
// contributes nothing; the listers would otherwise still be on the previous category and
// its files would be listed a second time under the wrong name.
void BuildPlaylist(PlaylistState& state, const std::string& programFolder,
                   DirectoryLister& sectionLister, DirectoryLister& categoryFolder,
                   FileLister& fileList);

}  // namespace fw::content
