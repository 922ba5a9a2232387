// Opening a listed file by the open section: play, show a page or a picture.
#include "app/form.h"
#include "browser/page_name.h"

namespace fw::app {

void TForm1::Label2MouseDown(MouseButton, int, int y) {
  // Lines are 13 pixels high: with ListTop 5, a press at y 30 gives 5 + 2 = 7.
  const std::int32_t idx = ListTop + y / 13;
  const std::string& dir = CategoryFolder.Directory();
  if (Section == SectionMusic) {
    BASS_ChannelStop(MusicHandle);
    const std::string path = content::JoinPath(dir, FileList.Name(idx));
    PlayModule(path, CategoryFolder.Name());
    // A negative entry leaves CurrentTrack as it was.
    const std::int32_t entry = Music.IndexOfPath(path);
    if (entry >= 0) Music.CurrentTrack = entry;
  } else if (Section == SectionAscii) {
    Image23.Hide();
    const std::string name = FileList.Name(idx);
    if (browser::OpensAsPage(name)) ShowPage(content::JoinPath(dir, name));
  } else if (Section == SectionHires) {
    Image23.Hide();
    ShowPicture(content::JoinPath(dir, FileList.Name(idx)));
  }
  // Set before the highlight, which works out the red row as SelectedIndex minus ListTop and
  // returns early on NoSelection.
  SelectedIndex = idx;
  selectionGone_ = false;
  HighlightSelectedLine();
}

}  // namespace fw::app
