// Viewing handlers not yet in place: each does nothing for now.
#include "app/form.h"

namespace fw::app {

// These empty bodies define the same members as page_view.cpp and picture_view.cpp, so a program
// can link this set or those two files, but not both.
void TForm1::Image5Click() {}
void TForm1::ShowPage(const std::string&) {}
void TForm1::Image6MouseDown(MouseButton, int, int) {}
void TForm1::Image7MouseDown(MouseButton, int, int) {}
void TForm1::Image6MouseUp(MouseButton, int, int) {}
void TForm1::Image7MouseUp(MouseButton, int, int) {}
void TForm1::Timer1Timer() {}
void TForm1::FormKeyDown(int) {}
void TForm1::FormKeyUp(int) {}
void TForm1::FormMouseWheelDown(int, int) {}
void TForm1::FormMouseWheelUp(int, int) {}
// Accepts the drag although nothing moves, as the page view's handler does; without the assignment
// the caller's flag would stay as it was passed in.
void TForm1::Image21DragOver(ScreenElement&, int, int, DragState, bool& accept) { accept = true; }
void TForm1::Image1DragOver(ScreenElement&, int, int, DragState, bool& accept) { accept = true; }
void TForm1::Image1DragDrop(ScreenElement&, int, int) {}
void TForm1::PageTargetFromThumb() {}
void TForm1::PageThumbFromTop() {}
void TForm1::PageEasing() {}
void TForm1::ShowPicture(const std::string&) {}
void TForm1::Image8Click() {}
void TForm1::Image18Click() {}

}  // namespace fw::app
