// TForm1: the one window of the program. It holds every element, timer and folder
// lister, the program-wide state, and every event handler under its
// element-then-event name. Handlers are defined in the folder of the subsystem
// that owns them: app/ (layout, start-up, shutdown, display mode, hover),
// player/ (audio start-up, title line, transport, automatic advance).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/listers.h"
#include "content/paths.h"
#include "content/playlist.h"
#include "platform/audio/bass.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"

namespace fw::app {

using ui::DragState;
using ui::MouseButton;
using ui::ScreenElement;

inline constexpr std::int32_t SectionMusic = 1;
inline constexpr std::int32_t SectionAscii = 2;
inline constexpr std::int32_t SectionHires = 3;
inline constexpr std::int32_t SectionInfo = 4;
inline constexpr std::int32_t NoSelection = 666;

// What the form needs from outside: where it lives and what it may call.
struct FormEnvironment {
  ui::Display* display = nullptr;
  std::string programFolder;  // with a trailing separator
  // Shows a message with no window yet and ends the process (status 0). Tests
  // record it instead; the form stops its start-up either way.
  std::function<void(const std::string&)> fatalMessage;
  // The audio library's version word; tests replace it to see the refusal.
  std::function<BassDword()> audioVersion = [] { return BASS_GetVersion(); };
};

class TForm1 {
 public:
  // Builds every element in its start state, then runs FormCreate.
  explicit TForm1(FormEnvironment environment);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  ui::Screen window;

  // Elements, bottom to top.
  ScreenElement& Image1;
  ScreenElement& Image2;
  ScreenElement& Image3;
  ScreenElement& Image4;
  ScreenElement& Image5;
  ScreenElement& Image6;
  ScreenElement& Image7;
  ScreenElement& Label2;
  ScreenElement& Image8;
  ScreenElement& Image9;
  ScreenElement& Label3;
  ScreenElement& Image10;
  ScreenElement& Image11;
  ScreenElement& Image12;
  ScreenElement& Image13;
  ScreenElement& Image14;
  ScreenElement& Image15;
  ScreenElement& Image16;
  ScreenElement& Image17;
  ScreenElement& Image20;
  ScreenElement& Image21;
  ScreenElement& Image22;
  ScreenElement& Image23;
  ScreenElement& Image24;
  ScreenElement& Panel1;
  ScreenElement& Image18;
  ScreenElement& Panel2;
  ScreenElement& Image19;

  ui::Timer& Timer1;
  ui::Timer& Timer2;
  ui::Timer& Timer3;

  content::DirectoryLister DirectoryListBox1;  // SectionLister
  content::DirectoryLister DirectoryListBox2;  // CategoryFolder
  content::FileLister FileListBox1;            // FileList
  content::DirectoryLister& SectionLister = DirectoryListBox1;
  content::DirectoryLister& CategoryFolder = DirectoryListBox2;
  content::FileLister& FileList = FileListBox1;

  // Program-wide state.
  content::PlaylistState Music;  // Playlist, PlaylistCount, CurrentTrack
  HMUSIC MusicHandle = 0;
  std::uint8_t AutoAdvance = 0;
  std::int32_t Section = 0;
  std::int32_t ListTop = 0;
  std::int32_t SelectedIndex = 0;
  std::int32_t ListScrollDirection = 0;
  std::int32_t PageTargetTop = 0;
  std::int32_t PageScrollDirection = 0;
  std::int32_t PageScrollStep = 0;
  std::int32_t SavedScreenWidth = 0;
  std::int32_t SavedScreenHeight = 0;
  std::int32_t SavedRefreshRate = 0;

  const std::string& ProgramFolder() const { return env_.programFolder; }
  // The row of the list that HighlightSelectedLine painted red, if any.
  std::optional<std::int32_t> HighlightedRow() const { return highlightRow_; }
  // True once the audio library has been initialised by start-up.
  bool AudioReady() const { return audioReady_; }

  // Window.
  void FormCreate();
  void FormShow();
  void FormClose();
  void SetDisplayMode(int width, int height, int refresh);
  void Image9Click();

  // Hover lighting.
  void ShowIfUnderMouse(ScreenElement& picture, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image2MouseMove(int x, int y);
  void Image3MouseMove(int x, int y);
  void Image4MouseMove(int x, int y);
  void Image5MouseMove(int x, int y);
  void Image10MouseMove(int x, int y);
  void Image11MouseMove(int x, int y);
  void Image12MouseMove(int x, int y);
  void Image13MouseMove(int x, int y);
  void Image14MouseMove(int x, int y);

  // Music: start-up, title line, transport, automatic advance.
  void StartAudio();
  void PlayModule(const std::string& path, const std::string& category);
  void PlayTrack(std::int32_t index);
  void ShowTitle(const std::string& text);
  void Image10Click();
  void Image11Click();
  void Image12Click();
  void Image13Click();
  void Image14Click();
  void Timer2Timer();  // the heartbeat
  // Freed picture buffers are kept while pictures or pages are being stepped
  // through; a few idle seconds later they go back to the system.
  void ReleaseIdlePictureMemory();
  void CheckEndOfModule();

  // Shared drag-over handler: accepts, nothing else.
  void Image6DragOver(ScreenElement& source, int x, int y, DragState state, bool& accept);
  void Image15Click() {}

  // Browsing: section menu, category list, file list, list scrolling, opening files.
  void Image2Click();
  void Image3Click();
  void Image4Click();
  void OpenSection(const std::string& folder, std::int32_t section);
  void Image23MouseDown(MouseButton button, int x, int y);
  void OpenCategory(const std::string& name);
  void FillFileList();
  void HighlightSelectedLine();
  void Image16MouseDown(MouseButton button, int x, int y);
  void Image17MouseDown(MouseButton button, int x, int y);
  void Image16MouseUp(MouseButton button, int x, int y);
  void Image17MouseUp(MouseButton button, int x, int y);
  void Timer3Timer();
  void Image24DragOver(ScreenElement& source, int x, int y, DragState state, bool& accept);
  void ListTopFromThumb();
  void ListThumbFromTop();
  void Label2MouseDown(MouseButton button, int x, int y);

  // Viewing: page view and picture view.
  void Image5Click();
  void ShowPage(const std::string& path);
  void Image6MouseDown(MouseButton button, int x, int y);
  void Image7MouseDown(MouseButton button, int x, int y);
  void Image6MouseUp(MouseButton button, int x, int y);
  void Image7MouseUp(MouseButton button, int x, int y);
  void Timer1Timer();
  void FormKeyDown(int key);
  void FormKeyUp(int key);
  void FormMouseWheelDown(int x, int y);
  void FormMouseWheelUp(int x, int y);
  void Image21DragOver(ScreenElement& source, int x, int y, DragState state, bool& accept);
  void Image1DragOver(ScreenElement& source, int x, int y, DragState state, bool& accept);
  void Image1DragDrop(ScreenElement& source, int x, int y);
  void PageTargetFromThumb();
  void PageThumbFromTop();
  void PageEasing();
  void ShowPicture(const std::string& path);
  void Image8Click();
  void Image18Click();

  // Live view (--watch): the tree changed. What is on screen follows it once no
  // button is held and no box is open; until then the change waits, and then counts once.
  // A box that an earlier refresh opened does not hold it back: it is closed first.
  // Folders renamed in the change (old path, new path; absolute, without "." or ".."
  // components or a trailing separator) let an open category follow.
  struct TreeChange {
    std::vector<std::pair<std::string, std::string>> renamedFolders;
  };
  void TreeChanged(const TreeChange& change = {});
  // How many times the view has followed the tree, and who is told each time.
  std::int32_t RefreshCount() const { return refreshCount_; }
  std::function<void()> OnRefreshed;

 private:
  void BuildElements();
  void WireHandlers();
  void LoadAndPlay(const std::string& path, const std::string& category);
  void ShowPreviousPictureUncut();
  // Loads a page into the viewport at its top (auto-size on) and shows it.
  void PutPage(const std::string& path);
  // The open section's category names in gold, from SectionLister.
  void DrawCategoryList();
  // Sizes the picture element to the box, centring what is smaller.
  void FitPictureBox();
  // The full-screen picture from the one in the box.
  void FillFullScreen();
  // Live view: the steps of following the tree (app/refresh.cpp).
  void RefreshWhenFree();
  void RefreshFromTree();
  void RefreshLists(const TreeChange& change);
  void RefreshPlaylist();
  void RefreshShownFile();

  FormEnvironment env_;
  bool audioReady_ = false;
  bool audioStarted_ = false;
  // Loads that failed in a row since the last press that loaded a module (or
  // start-up). Once the automatic advance has tried every entry, it waits.
  std::int32_t failedLoads_ = 0;
  std::optional<std::int32_t> highlightRow_;
  // The file of the picture in the box, which the live view loads again when it changes.
  std::string boxPicturePath_;
  // The files on screen as they were loaded, so a live view knows when they change.
  content::FileStamp boxPictureStamp_;
  std::string pagePath_;
  content::FileStamp pageStamp_;
  std::string sectionFolder_;  // the open section's folder, as the menu asks for it
  bool refreshPending_ = false;
  TreeChange pendingChange_;
  // How many of the open boxes the last refresh opened (they are the first in the queue).
  std::size_t refreshBoxes_ = 0;
  // The live view found the selected file gone. Only a refresh sets it: without the
  // live view, NoSelection's value is an index like any other for the picture keys.
  bool selectionGone_ = false;
  // The module in hand as it was loaded; Play loads it again once the live view has seen
  // its file replaced.
  std::string musicPath_, musicCategory_;
  content::FileStamp musicStamp_;
  bool musicReplaced_ = false;
  std::int32_t refreshCount_ = 0;
};

}  // namespace fw::app
