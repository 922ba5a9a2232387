// The window's layout, start-up, shutdown and display mode.
#include "app/form.h"

#include <utility>

#include "app/assets/assets.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_store.h"

namespace fw::app {
namespace {

using ui::ElementKind;

// 194 is 0xC2, and as all three bytes are the same, the value reads alike in RGB and BGR order.
constexpr std::uint32_t kListGrey = 0xC2C2C2;  // RGB(194,194,194)

// Holds the decoded picture as shared and const, so that several elements can show one copy, as
// the two scroll thumbs do. Nothing here catches an exception: during BuildElements it would leave
// the constructor.
ui::PicturePtr Decode(std::span<const std::uint8_t> bytes, std::string_view type) {
  return std::make_shared<const ui::Picture>(imaging::DecodePicture(bytes, type));
}

}  // namespace

// The members are references, so each must be bound here. C++ initialises them in the order the
// header declares them, whatever the order of this list, and that order is also the stacking from
// bottom to top. Moving a declaration in the header therefore changes what covers what. window has
// to stay declared before them all, and each panel before the picture that names it as parent.
TForm1::TForm1(FormEnvironment environment)
    : Image1(window.Add("Image1", ElementKind::Picture)),
      Image2(window.Add("Image2", ElementKind::Picture)),
      Image3(window.Add("Image3", ElementKind::Picture)),
      Image4(window.Add("Image4", ElementKind::Picture)),
      Image5(window.Add("Image5", ElementKind::Picture)),
      Image6(window.Add("Image6", ElementKind::Picture)),
      Image7(window.Add("Image7", ElementKind::Picture)),
      Label2(window.Add("Label2", ElementKind::Text)),
      Image8(window.Add("Image8", ElementKind::Picture)),
      Image9(window.Add("Image9", ElementKind::Picture)),
      Label3(window.Add("Label3", ElementKind::Text)),
      Image10(window.Add("Image10", ElementKind::Picture)),
      Image11(window.Add("Image11", ElementKind::Picture)),
      Image12(window.Add("Image12", ElementKind::Picture)),
      Image13(window.Add("Image13", ElementKind::Picture)),
      Image14(window.Add("Image14", ElementKind::Picture)),
      Image15(window.Add("Image15", ElementKind::Picture)),
      Image16(window.Add("Image16", ElementKind::Picture)),
      Image17(window.Add("Image17", ElementKind::Picture)),
      Image20(window.Add("Image20", ElementKind::Picture)),
      Image21(window.Add("Image21", ElementKind::Picture)),
      Image22(window.Add("Image22", ElementKind::Picture)),
      Image23(window.Add("Image23", ElementKind::Picture)),
      Image24(window.Add("Image24", ElementKind::Picture)),
      Panel1(window.Add("Panel1", ElementKind::Panel)),
      Image18(window.Add("Image18", ElementKind::Picture, &Panel1)),
      Panel2(window.Add("Panel2", ElementKind::Panel)),
      Image19(window.Add("Image19", ElementKind::Picture, &Panel2)),
      Timer1(window.AddTimer(100, false, {})),
      Timer2(window.AddTimer(100, true, {})),
      Timer3(window.AddTimer(100, false, {})),
      env_(std::move(environment)) {
  // The order matters: elements get their pictures and bounds before handlers are attached, and
  // FormCreate comes last because it already loads a page, reads folders and starts the audio.
  // FileList.onBusy, for one, is set before BuildPlaylist is handed that lister.
  BuildElements();
  WireHandlers();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildElements() {
  window.caption = "Fernwick 2005";
  window.title = "Fernwick";

  // A picture element at its designed bounds; auto-size is switched on after the
  // picture is set, as a loaded form does.
  auto picture = [](ScreenElement& e, int left, int top, int width, int height, bool visible,
                    ui::PicturePtr pic = nullptr, bool autoSize = false) {
    e.SetBounds(left, top, width, height);
    e.SetVisible(visible);
    // Without a picture the element keeps only its bounds for now; Image8, Image19 and Image23
    // start that way. The pointer is a by-value copy, so moving it takes nothing from the caller.
    if (pic) e.SetPicture(std::move(pic));
    e.SetAutoSize(autoSize);
  };
  auto text = [](ScreenElement& e, int left, int top, bool visible, int charset,
                 std::string initial) {
    // 31x13 is only a starting size, since auto-size is switched on last, when font and text are
    // in place.
    e.SetBounds(left, top, 31, 13);
    e.SetFont(ui::Font{"Tahoma", 11, charset});
    e.SetColour(kListGrey);
    e.SetTransparent(true);
    e.SetText(std::move(initial));
    e.SetVisible(visible);
    e.SetAutoSize(true);
  };

  // Image1MouseMove compares the pointer with the bounds set here, so each lit picture must lie
  // exactly over its painted button. The menu row has no gaps: 242+113=355, 355+116=471 and
  // 471+114=585, each the left edge of the next.
  picture(Image1, 0, 0, 1024, 768, true, Decode(assets::Skin(), "jpg"), true);
  picture(Image2, 242, 108, 113, 34, false, Decode(assets::AsciiLit(), "jpg"), true);
  picture(Image3, 355, 108, 116, 34, false, Decode(assets::MusicLit(), "jpg"), true);
  picture(Image4, 471, 108, 114, 34, false, Decode(assets::HiresLit(), "jpg"), true);
  picture(Image5, 585, 108, 107, 34, false, Decode(assets::InfoLit(), "jpg"), true);
  // Visible but given no picture: Image6, Image7, Image16 and Image17 are there to take mouse
  // presses and releases over the skin.
  picture(Image6, 860, 159, 16, 16, true);
  picture(Image7, 861, 638, 16, 14, true);
  text(Label2, 884, 154, false, 178, "");
  picture(Image8, 192, 184, 640, 473, false, nullptr, true);
  picture(Image9, 0, 613, 97, 84, false, Decode(assets::RabbitLit(), "jpg"), true);
  text(Label3, 400, 682, true, 0, "Label3");
  Label3.SetAlign(ui::Alignment::Center);
  // Image10 and Image14 go without auto-size, but their 52x26 bounds already equal the size of the
  // artwork. The row is again seamless: 390+52=442, then steps of 47 to 489, 536 and 583.
  picture(Image10, 390, 694, 52, 26, false, Decode(assets::PrevLit(), "jpg"));
  picture(Image11, 442, 694, 47, 26, false, Decode(assets::PlayLit(), "jpg"), true);
  picture(Image12, 489, 694, 47, 26, false, Decode(assets::PauseLit(), "jpg"), true);
  picture(Image13, 536, 694, 47, 26, false, Decode(assets::StopLit(), "jpg"), true);
  picture(Image14, 583, 694, 52, 26, false, Decode(assets::NextLit(), "jpg"));
  picture(Image15, 797, 678, 25, 25, true);
  picture(Image16, 1001, 148, 17, 16, true);
  picture(Image17, 1000, 274, 16, 15, true);
  picture(Image20, 905, 287, 69, 23, false, Decode(assets::DotsLit(), "jpg"), true);
  // Decoded once and shared by Image21 and Image24.
  const ui::PicturePtr knob = Decode(assets::Knob(), "jpg");
  picture(Image21, 863, 178, 10, 17, true, knob, true);
  // Both thumbs can be dragged, and handlers such as Image1DragOver are given just the source
  // element; the tags 1 and 2 let them tell which thumb it is.
  Image21.tag = 1;
  Image21.autoDrag = true;
  picture(Image22, 8, 8, 415, 16, false, Decode(assets::Glyphs(), "bmp"), true);
  picture(Image23, 192, 192, 105, 105, false);
  picture(Image24, 1004, 166, 10, 17, true, knob, true);
  Image24.tag = 2;
  Image24.autoDrag = true;

  Panel1.SetBounds(40, 232, 185, 113);
  Panel1.background = 0x000000;
  Panel1.SetVisible(false);
  picture(Image18, 0, 0, 105, 105, true);
  Image18.SetCenter(true);
  // Same bounds as Image8 and higher in the stacking, so a visible Panel2 covers the picture box.
  Panel2.SetBounds(192, 184, 640, 473);
  Panel2.background = 0x000000;
  Panel2.SetVisible(true);
  picture(Image19, 144, 152, 105, 105, false);
}

// Each handler keeps a plain pointer to this form. That holds because the header deletes copying,
// which also rules out moving, so the form stays at one address for its whole life.
void TForm1::WireHandlers() {
  // The window runs every event inside its guard, so what escapes a handler
  // ends that event and reaches the error box.
  auto handler = [this](auto member) {
    // Taking any argument list lets one helper serve clicks, mouse moves, drags, keys and timers.
    // Perfect forwarding keeps a bool& a reference, so the accept flag set by a drag-over handler
    // gets back to the window.
    return
        [this, member](auto&&... args) { (this->*member)(std::forward<decltype(args)>(args)...); };
  };

  Image1.OnMouseMove = handler(&TForm1::Image1MouseMove);
  Image1.OnDragOver = handler(&TForm1::Image1DragOver);
  Image1.OnDragDrop = handler(&TForm1::Image1DragDrop);
  Image2.OnClick = handler(&TForm1::Image2Click);
  Image2.OnMouseMove = handler(&TForm1::Image2MouseMove);
  Image3.OnClick = handler(&TForm1::Image3Click);
  Image3.OnMouseMove = handler(&TForm1::Image3MouseMove);
  Image4.OnClick = handler(&TForm1::Image4Click);
  Image4.OnMouseMove = handler(&TForm1::Image4MouseMove);
  Image5.OnClick = handler(&TForm1::Image5Click);
  Image5.OnMouseMove = handler(&TForm1::Image5MouseMove);
  Image6.OnMouseDown = handler(&TForm1::Image6MouseDown);
  Image6.OnMouseUp = handler(&TForm1::Image6MouseUp);
  Image7.OnMouseDown = handler(&TForm1::Image7MouseDown);
  Image7.OnMouseUp = handler(&TForm1::Image7MouseUp);
  Label2.OnMouseDown = handler(&TForm1::Label2MouseDown);
  Image8.OnClick = handler(&TForm1::Image8Click);
  Image9.OnClick = handler(&TForm1::Image9Click);
  Image10.OnClick = handler(&TForm1::Image10Click);
  Image10.OnMouseMove = handler(&TForm1::Image10MouseMove);
  Image11.OnClick = handler(&TForm1::Image11Click);
  Image11.OnMouseMove = handler(&TForm1::Image11MouseMove);
  Image12.OnClick = handler(&TForm1::Image12Click);
  Image12.OnMouseMove = handler(&TForm1::Image12MouseMove);
  Image13.OnClick = handler(&TForm1::Image13Click);
  Image13.OnMouseMove = handler(&TForm1::Image13MouseMove);
  Image14.OnClick = handler(&TForm1::Image14Click);
  Image14.OnMouseMove = handler(&TForm1::Image14MouseMove);
  Image15.OnClick = handler(&TForm1::Image15Click);
  Image16.OnMouseDown = handler(&TForm1::Image16MouseDown);
  Image16.OnMouseUp = handler(&TForm1::Image16MouseUp);
  Image17.OnMouseDown = handler(&TForm1::Image17MouseDown);
  Image17.OnMouseUp = handler(&TForm1::Image17MouseUp);
  Image18.OnClick = handler(&TForm1::Image18Click);
  Image21.OnDragOver = handler(&TForm1::Image21DragOver);
  Image23.OnMouseDown = handler(&TForm1::Image23MouseDown);
  Image24.OnDragOver = handler(&TForm1::Image24DragOver);
  for (ScreenElement* e : {&Image6, &Image7, &Label2, &Image8, &Label3, &Image15, &Image16,
                           &Image17, &Image19, &Image20, &Image23}) {
    // These elements lie above the skin, so a thumb dragged across them needs its own yes from
    // each. Image1, Image21 and Image24 have drag-over handlers of their own.
    e->OnDragOver = handler(&TForm1::Image6DragOver);
  }

  // The constructor created the timers with empty handlers; these are the real ones.
  Timer1.OnTimer = handler(&TForm1::Timer1Timer);
  Timer2.OnTimer = handler(&TForm1::Timer2Timer);
  Timer3.OnTimer = handler(&TForm1::Timer3Timer);

  window.OnKeyDown = handler(&TForm1::FormKeyDown);
  window.OnKeyUp = handler(&TForm1::FormKeyUp);
  window.OnMouseWheelDown = handler(&TForm1::FormMouseWheelDown);
  window.OnMouseWheelUp = handler(&TForm1::FormMouseWheelUp);
  window.OnClose = handler(&TForm1::FormClose);
  FileList.onBusy = [this](bool busy) { window.SetBusy(busy); };
  // A change to the tree that waited for a button or a box is followed once they are gone.
  window.OnButtonsReleased = [this] { RefreshWhenFree(); };
  window.OnDialogClosed = [this] {
    // The refresh's own boxes are first in the queue, so closings count against them first. With
    // two of them and one other box, the count goes 2, 1, 0 and stays 0 at the third closing;
    // without the test the unsigned count would wrap. It is lowered before RefreshWhenFree, which
    // then sees the boxes still open.
    if (refreshBoxes_ > 0) --refreshBoxes_;
    RefreshWhenFree();
  };
}

void TForm1::FormCreate() {
  // A failing step is reported and the steps after it are skipped; the window
  // opens all the same.
  window.Guard([this] {
    // Double-buffered drawing is how the compositor always works.
    SelectedIndex = NoSelection;
    AutoAdvance = 1;
    Panel2.Show();
    // The start page comes first, so it is already loaded while the playlist is built. If this
    // throws, there is neither playlist nor music.
    PutPage(content::ResolveContentPath(ProgramFolder(), "tidewell.png"));
    // Fills Music before StartAudio runs. It works with the same three listers that the browsing
    // lists use.
    content::BuildPlaylist(Music, ProgramFolder(), SectionLister, CategoryFolder, FileList);
    StartAudio();
  });
}

// The current mode is saved before the switch, for FormClose to restore: from 1920x1080 at 60 the
// display goes to 1024x768 at 60 and later back to 1920x1080 at 60. A second call after the switch
// would save 1024x768 instead and lose the user's mode. env_.display must not be null.
void TForm1::FormShow() {
  SavedScreenWidth = env_.display->ScreenWidth();
  SavedScreenHeight = env_.display->ScreenHeight();
  SavedRefreshRate = env_.display->RefreshRate();
  SetDisplayMode(1024, 768, SavedRefreshRate);
  env_.display->PlaceWindow(0, 0, 1024, 768);
}

void TForm1::SetDisplayMode(int width, int height, int refresh) {
  env_.display->SetDisplayMode(width, height, refresh);
}

// Relies on FormShow having run, since the saved values start at 0. BASS_Free also frees the
// loaded module, so MusicHandle must not be used afterwards.
void TForm1::FormClose() {
  BASS_Free();
  SetDisplayMode(SavedScreenWidth, SavedScreenHeight, SavedRefreshRate);
}

void TForm1::ReleaseIdlePictureMemory() {
  imaging::pixel_store::ReleaseIdle(std::chrono::seconds(5));
}

void TForm1::Image9Click() {
  // Closing by way of the window, not by ending the process, lets the OnClose handler FormClose
  // free the audio and restore the display mode.
  window.Close();
}

void TForm1::Image6DragOver(ScreenElement&, int, int, DragState, bool& accept) {
  accept = true;
}

}  // namespace fw::app
