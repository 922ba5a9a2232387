// Opening a listed file by the open section: play, show a page or a picture.
#include <algorithm>
#include <cctype>

#include "app/form.h"

namespace fw::app {

void TForm1::Label2MouseDown(MouseButton, int, int y) {
  const std::int32_t idx = ListTop + y / 13;
  const std::string& dir = CategoryFolder.Directory();
  if (Section == SectionMusic) {
    BASS_ChannelStop(MusicHandle);
    const std::string path = content::JoinPath(dir, FileList.Name(idx));
    PlayModule(path, CategoryFolder.Name());
    const std::int32_t entry = Music.IndexOfPath(path);
    if (entry >= 0) Music.CurrentTrack = entry;
  } else if (Section == SectionAscii) {
    Image23.Hide();
    const std::string name = FileList.Name(idx);
    std::string tail = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == "png") ShowPage(content::JoinPath(dir, name));
  } else if (Section == SectionHires) {
    Image23.Hide();
    ShowPicture(content::JoinPath(dir, FileList.Name(idx)));
  }
  SelectedIndex = idx;
  HighlightSelectedLine();
}

}  // namespace fw::app
