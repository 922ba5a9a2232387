// Browsing handlers not yet in place: each does nothing for now.
#include "app/form.h"

namespace fw::app {

// A member function has one definition in a program, so these bodies serve only while the browsing
// sources that define the same members are not linked in.
void TForm1::Image2Click() {}
void TForm1::Image3Click() {}
void TForm1::Image4Click() {}
void TForm1::OpenSection(const std::string&, std::int32_t) {}
void TForm1::Image23MouseDown(MouseButton, int, int) {}
void TForm1::OpenCategory(const std::string&) {}
void TForm1::FillFileList() {}
void TForm1::HighlightSelectedLine() {}
void TForm1::Image16MouseDown(MouseButton, int, int) {}
void TForm1::Image17MouseDown(MouseButton, int, int) {}
void TForm1::Image16MouseUp(MouseButton, int, int) {}
void TForm1::Image17MouseUp(MouseButton, int, int) {}
void TForm1::Timer3Timer() {}
// accept is the caller's variable, so the drag is taken up although neither Image24 nor ListTop
// changes.
void TForm1::Image24DragOver(ScreenElement&, int, int, DragState, bool& accept) { accept = true; }
void TForm1::ListTopFromThumb() {}
void TForm1::ListThumbFromTop() {}
void TForm1::Label2MouseDown(MouseButton, int, int) {}

}  // namespace fw::app
