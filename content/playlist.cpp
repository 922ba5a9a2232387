/*
 * Collects the music files into one flat list and steps through it by index. BuildPlaylist moves
 * three listers down from the music folder to each category and its files, and appends what they
 * report. PlaylistCount is kept beside the vector and grows with it; NextIndex and PreviousIndex
 * wrap by that count alone.
 */
#include "content/playlist.h"

#include <algorithm>

namespace fw::content {

std::int32_t PlaylistState::NextIndex(std::int32_t i) const {
  // Worked out in 64 bits so that i = INT32_MAX cannot overflow.
  const std::int64_t next = std::int64_t{i} + 1;
  return next == PlaylistCount ? 0 : static_cast<std::int32_t>(next);
}

std::int32_t PlaylistState::PreviousIndex(std::int32_t i) const {
  const std::int64_t previous = std::int64_t{i} - 1;
  return previous < 0 ? PlaylistCount - 1 : static_cast<std::int32_t>(previous);
}

std::int32_t PlaylistState::IndexOfPath(const std::string& path) const {
  // The smaller of the two sizes bounds the search, so a count above the vector's size cannot
  // index past its end.
  const std::int32_t count =
      std::min<std::int32_t>(PlaylistCount, static_cast<std::int32_t>(Playlist.size()));
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if (Playlist[static_cast<std::size_t>(i)].Path == path) return i;
  }
  return -1;
}

void BuildPlaylist(PlaylistState& state, const std::string& programFolder,
                   DirectoryLister& sectionLister, DirectoryLister& categoryFolder,
                   FileLister& fileList) {
  state.Playlist.clear();
  state.PlaylistCount = 0;
  state.CurrentTrack = 0;
  sectionLister.SetDirectory(ResolveContentPath(programFolder, "MAG/MUSIC/"));
  const std::vector<std::string> categories = sectionLister.Subfolders();
  for (const std::string& category : categories) {
    categoryFolder.SetDirectory(JoinPath(sectionLister.Directory(), category) + "/");
    if (categoryFolder.EnterFailed()) continue;
    fileList.SetDirectory(categoryFolder.Directory());
    if (fileList.EnterFailed()) continue;
    for (int f = 0; f < fileList.Count(); ++f) {
      // IndexOfPath compares this text exactly, so a path looked up must be joined the same way,
      // doubled "/" included.
      state.Playlist.push_back({category, JoinPath(fileList.Directory(), fileList.Name(f))});
      ++state.PlaylistCount;
    }
  }
}

}  // namespace fw::content
