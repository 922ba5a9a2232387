// Browsing: the section menu, the category list, the file list, its scrolling,
// and opening a listed file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/ui/text.h"
#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Fixture for a form over a temporary folder that already has a start page. Tests put their files
// under MAG before they press a section button, and Lines needs the form to exist.
class BrowseTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }
  // n files named f00, f01, ... in MAG/<section>/<category>.
  void AddFiles(const std::string& section, const std::string& category, int n,
                const std::string& suffix = "") {
    // Two digits keep name order equal to number order up to 99 (f02 before f10), which tests rely
    // on when they expect a given name at a given index.
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d%s", i, suffix.c_str());
      folder_.AddFile(fs::path("MAG") / section / category / name, "x");
    }
  }
  // A plain grey picture; the tests tell such files apart by their width.
  void AddPicture(const std::string& relative, int w, int h) {
    fs::create_directories((folder_.Path() / relative).parent_path());
    picgen::WritePicture((folder_.Path() / relative).string(), picgen::RgbImage(w, h, 0xFF808080u));
  }
  // The names currently in the file list, line by line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string& t = form_->Label2.Text();
    std::size_t start = 0;
    // The bound includes t.size() so that a text ending in a line break yields a last empty line:
    // "a\r\n" gives "a" and "". An empty text gives one empty line.
    while (start <= t.size()) {
      const std::size_t end = t.find("\r\n", start);
      lines.push_back(t.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return lines;
  }
};

TEST_F(BrowseTest, SectionDrawsCategoryNamesInTheGlyphFont) {
  folder_.AddFile("MAG/HIRES/Demos/a.png", "x");
  folder_.AddFile("MAG/HIRES/PIXEL-ART/b.png", "x");
  app::TForm1& f = Create();
  f.Image4Click();
  EXPECT_EQ(f.Section, app::SectionHires);
  EXPECT_EQ(f.SelectedIndex, app::NoSelection);
  EXPECT_FALSE(f.Panel2.Visible());
  ASSERT_TRUE(f.Image23.Visible());
  ASSERT_TRUE(f.Image23.GetPicture());
  const ui::Picture& list = *f.Image23.GetPicture();
  // The longest name, PIXEL-ART, has 9 characters of 16 pixels, and two categories take 32 pixels
  // each.
  EXPECT_EQ(f.Image23.Width(), 144);
  EXPECT_EQ(f.Image23.Height(), 64);
  EXPECT_EQ(list.width, 144);
  EXPECT_EQ(list.height, 64);

  // Each cell is the glyph strip's block for its letter; "-" leaves a black cell.
  const ui::Picture& strip = *f.Image22.GetPicture();
  // Glyphs stand side by side in the strip from A on, 16 pixels wide, so D starts at x = 48. Rows
  // in the list are 32 pixels apart but only the upper 16 hold the glyph. Columns past the strip's
  // end are expected black.
  auto cellMatches = [&](int col, int row, char letter) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int sx = 16 * (letter - 'A') + x;
        const std::uint32_t want = sx < strip.width ? strip.At(sx, y) : 0xFF000000u;
        if (list.At(16 * col + x, 32 * row + y) != want) return false;
      }
    return true;
  };
  // The folder is named "Demos", so the first row also shows that lower-case letters are drawn
  // with the capital glyphs.
  const std::string rows[] = {"DEMOS", "PIXEL-ART"};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      const char ch = rows[r][c];
      if (ch == '-') {
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) ASSERT_EQ(list.At(16 * c + x, 32 * r + y), 0xFF000000u);
      } else {
        EXPECT_TRUE(cellMatches(c, r, ch)) << rows[r] << " column " << c;
      }
    }
  }
}

// Names are counted in characters: a UTF-8 accented letter, or a byte of an old
// Windows name, is one black cell, and the letters after it keep their columns.
TEST_F(BrowseTest, CategoryPictureCountsCharactersNotBytes) {
  // Four characters in six bytes: counting bytes would make the picture 96 pixels wide instead of
  // 64.
  const std::string utf8Name = "ÉtéA";   // this file is UTF-8
  // Z is no hexadecimal digit, so the escape ends after E9.
  const std::string byteName = "\xE9Z";  // "éZ" with "é" as one Windows-1252 byte
  folder_.AddFile("MAG/HIRES/" + utf8Name + "/a.png", "x");
  folder_.AddFile("MAG/HIRES/" + byteName + "/b.png", "x");
  app::TForm1& f = Create();
  f.Image4Click();
  ASSERT_TRUE(f.Image23.GetPicture());
  const ui::Picture& list = *f.Image23.GetPicture();
  EXPECT_EQ(f.Image23.Width(), 16 * 4);
  EXPECT_EQ(f.Image23.Height(), 64);
  ASSERT_EQ(list.width, 16 * 4);

  const ui::Picture& strip = *f.Image22.GetPicture();
  // The cell's pixels, and those of the strip's block for a letter (black past its end).
  auto cell = [&](int col, int row) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) px.push_back(list.At(16 * col + x, 32 * row + y));
    return px;
  };
  auto glyph = [&](char letter) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int sx = 16 * (letter - 'A') + x;
        px.push_back(sx < strip.width ? strip.At(sx, y) : 0xFF000000u);
      }
    return px;
  };
  const std::vector<std::uint32_t> black(16 * 16, 0xFF000000u);
  const std::vector<std::string>& names = f.SectionLister.Subfolders();
  ASSERT_EQ(names.size(), 2u);
  // The order in which the two names are listed is not assumed; the row is looked up, and 1 - utf8
  // is the other one.
  const int utf8 = names[0] == utf8Name ? 0 : 1;
  // The small t uses the glyph of T, while accented letters have none. The shorter name is padded
  // with black up to the width of the longer.
  const std::vector<std::vector<std::uint32_t>> utf8Row = {black, glyph('T'), black, glyph('A')};
  const std::vector<std::vector<std::uint32_t>> byteRow = {black, glyph('Z'), black, black};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(cell(c, utf8), utf8Row[c]) << "UTF-8 name, column " << c;
    EXPECT_EQ(cell(c, 1 - utf8), byteRow[c]) << "Windows-1252 name, column " << c;
  }
}

TEST_F(BrowseTest, SectionWithoutCategoriesGivesAnEmptyPicture) {
  // The section folder exists but has no subfolders, so there is neither a widest name nor a row
  // to size the picture by.
  fs::create_directories(folder_.Path() / "MAG/ASCII");
  app::TForm1& f = Create();
  f.Image2Click();
  EXPECT_EQ(f.Image23.Width(), 0);
  EXPECT_EQ(f.Image23.Height(), 0);
  EXPECT_TRUE(f.Image23.Visible());
}

// A row answers from its top pixel to 16 below it, both included, and the rest of its 32 pixels is
// dead: 0 to 16 opens the first category, 17 to 31 nothing, 32 to 48 the second.
TEST_F(BrowseTest, CategoryPressesAnswerOnTheirRowsOnly) {
  AddFiles("ASCII", "AAA", 3);
  AddFiles("ASCII", "BBB", 12);
  app::TForm1& f = Create();
  f.Image2Click();
  struct Case {
    int y;
    const char* opened;  // category whose files are listed afterwards, "" = none
  } cases[] = {{0, "AAA"}, {16, "AAA"}, {17, ""}, {31, ""}, {32, "BBB"}, {48, "BBB"}, {49, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // Each case starts with the list hidden and the category folder back at the root, so a result
    // left by the case before cannot pass for a new one.
    f.Label2.Hide();
    f.CategoryFolder.SetDirectory(folder_.Folder());
    f.Image23MouseDown(ui::MouseButton::Left, 5, c.y);
    EXPECT_EQ(f.Label2.Visible(), *c.opened != 0);
    if (*c.opened) {
      EXPECT_EQ(f.CategoryFolder.Name(), c.opened);
    }
  }
}

TEST_F(BrowseTest, FileListShowsTenLinesAndTheIndicator) {
  AddFiles("ASCII", "SHORT", 3);
  AddFiles("ASCII", "LONG", 11);
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("SHORT");
  // Breaks stand only between the names when all files fit, and the label is 13 pixels high for
  // each line.
  EXPECT_EQ(f.Label2.Text(), "f00\r\nf01\r\nf02");
  EXPECT_EQ(f.Label2.Height(), 3 * 13);
  EXPECT_FALSE(f.Image20.Visible());
  // Eleven files are one more than the list shows, the smallest count that needs scrolling.
  f.OpenCategory("LONG");
  EXPECT_EQ(Lines().size(), 11u) << "ten names, each followed by a line break";
  EXPECT_EQ(Lines().back(), "");
  EXPECT_EQ(f.Label2.Height(), 10 * 13);
  EXPECT_TRUE(f.Image20.Visible());
  EXPECT_TRUE(f.Label2.Visible());
}

TEST_F(BrowseTest, LongNamesAreCutAt115Pixels) {
  // Sixty capital W are far wider than the limit, so the label's width comes from the cap and not
  // from the text.
  folder_.AddFile("MAG/ASCII/CAT/" + std::string(60, 'W') + ".png", "x");
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("CAT");
  EXPECT_EQ(f.Label2.Width(), 115);
}

TEST_F(BrowseTest, HeldListArrowsScrollOneLinePerTickAndStopAtTheEnds) {
  // With ten lines visible, 14 files leave 4 as the last list top.
  AddFiles("ASCII", "CAT", 14);
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("CAT");
  f.window.PointerDown(ui::MouseButton::Left, 1005, 280);  // down arrow hotspot
  f.window.AdvanceTime(99);
  EXPECT_EQ(f.ListTop, 0) << "the first step comes 100 ms after the press";
  f.window.AdvanceTime(1);
  EXPECT_EQ(f.ListTop, 1);
  // The thumb travels from 166 to 256. One step of four is 22.5 pixels, and 188.5 rounds to the
  // even 188.
  EXPECT_EQ(f.Image24.Top(), 188);
  // Time for ten more steps, though only three remain.
  f.window.AdvanceTime(1000);
  EXPECT_EQ(f.ListTop, 4) << "stops with the last file on the last line";
  EXPECT_EQ(f.Image24.Top(), 256);
  f.window.PointerUp(ui::MouseButton::Left, 500, 500);     // released anywhere: captured
  f.window.PointerDown(ui::MouseButton::Left, 1005, 150);  // up arrow
  f.window.AdvanceTime(200);
  f.window.PointerUp(ui::MouseButton::Left, 1005, 150);
  // Two steps in the 200 ms of the press take the top from 4 to 2; the time after the release must
  // add none.
  f.window.AdvanceTime(500);
  EXPECT_EQ(f.ListTop, 2);
}

TEST_F(BrowseTest, DraggingTheListThumbOverTheBackgroundMovesTheList) {
  AddFiles("ASCII", "CAT", 55);
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("CAT");
  f.window.PointerDown(ui::MouseButton::Left, 1008, 170);  // on the thumb: a drag starts
  ASSERT_TRUE(f.window.Dragging());
  // Once the drag has begun, the moves lie off the thumb and must still reach it.
  f.window.PointerMove(1030 - 20, 211);  // over the background, right of the thumb
  f.window.PointerMove(990, 211);
  // The thumb's top goes to the pointer's y. Halfway along its travel, 45 of 90 pixels, the list
  // top is half of 45, and 22.5 rounds to the even 22.
  EXPECT_EQ(f.Image24.Top(), 211);
  EXPECT_EQ(f.ListTop, 22);
  // Far below the track, the thumb stops at 256 and the list at 55 - 10 = 45.
  f.window.PointerMove(990, 400);
  f.window.PointerUp(ui::MouseButton::Left, 990, 400);
  EXPECT_EQ(f.Image24.Top(), 256);
  EXPECT_EQ(f.ListTop, 45);
  EXPECT_EQ(Lines().front(), "f45");
}

TEST_F(BrowseTest, PressOnALineOpensItsFileAndPaintsItRed) {
  AddFiles("ASCII", "CAT", 30, ".txt");
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("CAT");
  f.ListTop = 20;
  // ListTop was set directly, so the label's text has to be filled again before the press.
  f.FillFileList();
  f.window.Compose();
  f.Label2MouseDown(ui::MouseButton::Left, 3, 2 * 13 + 5);
  EXPECT_EQ(f.SelectedIndex, 22);
  EXPECT_EQ(f.HighlightedRow(), 2);
  EXPECT_FALSE(f.Image23.Visible()) << "opening a file hides the category list";

  // Light text pixels in the band turn pure red; none outside it.
  f.window.Compose();
  const ui::Rect r = f.Label2.WindowRect();
  // The counters split the red pixels by whether they lie in that 13-pixel band, so a highlight on
  // a wrong line shows up in redOutside.
  int red = 0, redOutside = 0;
  for (int y = r.top; y < r.Bottom(); ++y)
    for (int x = r.left; x < r.Right(); ++x) {
      if (f.window.PixelAt(x, y) != 0xFF0000) continue;
      (y >= r.top + 26 && y < r.top + 39 ? red : redOutside)++;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(redOutside, 0);

  // Selections off the visible lines paint nothing.
  for (int selected : {19, 30, 35}) {
    f.SelectedIndex = selected;
    f.FillFileList();
    EXPECT_EQ(f.HighlightedRow().has_value(), selected == 19) << selected;
  }
}

// Names as Linux writes them, and one copied raw from Windows media: listed
// unchanged, measured and highlighted as drawn, and opened by their own bytes.
TEST_F(BrowseTest, NamesInUtf8AreListedByTheirDrawnWidthAndOpen) {
  // Each width is used once, so the width of the opened picture tells which file was read.
  const std::vector<std::pair<std::string, int>> files = {
      {"Café.png", 40}, {"Привет мир.png", 50}, {"\xE9t\xE9.png", 60}};  // name, picture width
  for (const auto& [name, width] : files) AddPicture("MAG/HIRES/CAT/" + name, width, 30);
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), files.size());
  int widest = 0;
  for (const auto& [name, width] : files) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
    // The label is as wide as its widest name as drawn. The check against 115 makes sure the cap
    // plays no part here.
    widest = std::max(widest, f.window.Text().Measure(name, f.Label2.GetFont()).width);
  }
  EXPECT_LT(widest, 115);
  EXPECT_EQ(f.Label2.Width(), widest);

  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    SCOPED_TRACE(lines[row]);
    // Guard turns an error raised by the handler into a dialog, so the absence of one shows that
    // the file was opened. The offset 6 aims at the middle of the line.
    f.window.Guard([&] { f.Label2MouseDown(ui::MouseButton::Left, 2, 13 * row + 6); });
    ASSERT_EQ(f.window.CurrentDialog(), nullptr) << f.window.CurrentDialog()->text;
    // The expected width is found by the line's text, since the order of these names in the list
    // is not assumed.
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const auto& entry) { return entry.first == lines[row]; });
    ASSERT_TRUE(f.Image8.Visible());
    ASSERT_TRUE(f.Image8.GetPicture());
    EXPECT_EQ(f.Image8.GetPicture()->width, file->second) << "another file opened";

    // The red covers the drawn glyphs of this line only.
    f.window.Compose();
    const ui::Rect r = f.Label2.WindowRect();
    // Shorter names leave room to the right of their text, and red there counts as misplaced too.
    const int drawn = f.window.Text().Measure(lines[row], f.Label2.GetFont()).width;
    int red = 0, redElsewhere = 0;
    for (int y = r.top; y < r.Bottom(); ++y)
      for (int x = r.left; x < r.Right(); ++x) {
        if (f.window.PixelAt(x, y) != 0xFF0000) continue;
        const bool inLine = y >= r.top + 13 * row && y < r.top + 13 * row + 13;
        (inLine && x < r.left + drawn ? red : redElsewhere)++;
      }
    EXPECT_GT(red, 10);
    EXPECT_EQ(redElsewhere, 0);
  }
}

TEST_F(BrowseTest, PressOnTheLineOfAnEmptyCategoryIsAnError) {
  fs::create_directories(folder_.Path() / "MAG/HIRES/EMPTY");
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("EMPTY");
  // The list has no file 0, so the press raises an error, which Guard keeps from ending the test
  // and shows as a dialog.
  f.window.Guard([&] { f.Label2MouseDown(ui::MouseButton::Left, 1, 2); });
  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr);
  // ")" sorts below ".", so no full stop is added.
  EXPECT_EQ(box->text, "List index out of bounds (0)");
  // The category list is already hidden when the error comes, but the selection has not been
  // changed.
  EXPECT_FALSE(f.Image23.Visible());
  EXPECT_EQ(f.SelectedIndex, app::NoSelection);
}

}  // namespace
}  // namespace fw::test
