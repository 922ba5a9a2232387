// The section menu and the category list drawn in the gold glyph font.
#include <algorithm>

#include "app/form.h"
#include "browser/gold_font.h"

namespace fw::app {
namespace {
// Glyph cells are 16 pixels square; the row pitch of 32 leaves a 16-pixel black gap under each
// name.
constexpr int kGlyph = 16;
constexpr int kRowPitch = 32;
}  // namespace

void TForm1::Image2Click() {
  OpenSection("MAG/ASCII/", SectionAscii);
}
void TForm1::Image3Click() {
  OpenSection("MAG/MUSIC/", SectionMusic);
}
void TForm1::Image4Click() {
  OpenSection("MAG/HIRES/", SectionHires);
}

// Drops what the previous section left on view, file list and selection included, and draws the
// new categories before Image23 is shown.
void TForm1::OpenSection(const std::string& folder, std::int32_t section) {
  sectionFolder_ = folder;
  SectionLister.SetDirectory(content::ResolveContentPath(ProgramFolder(), folder));
  Image21.SetTop(178);
  Image8.Hide();
  Panel2.Hide();
  Label2.Hide();
  Section = section;
  SelectedIndex = NoSelection;
  selectionGone_ = false;
  DrawCategoryList();
  Image23.Show();
}

void TForm1::DrawCategoryList() {
  const std::vector<std::string>& names = SectionLister.Subfolders();
  const int n = static_cast<int>(names.size());
  // Names count in characters, not bytes: "ÉTÉ" is three cells.
  std::vector<std::u32string> characters;
  characters.reserve(names.size());
  std::size_t longest = 0;
  for (const std::string& name : names) {
    characters.push_back(browser::CategoryCharacters(name));
    longest = std::max(longest, characters.back().size());
  }
  // The longest name sets the width for all rows: three names of at most five characters make 80
  // by 96 pixels.
  const int width = kGlyph * static_cast<int>(longest);
  const int height = kRowPitch * n;

  ui::Picture list(width, height, 0xFF000000u);
  const ui::PicturePtr& strip = Image22.GetPicture();
  for (int k = 0; k < n; ++k) {
    const std::u32string& name = characters[k];
    for (int j = 0; j < static_cast<int>(name.size()); ++j) {
      // Any other character, accented letters included, leaves its cell black.
      if (!browser::GoldFontDraws(name[j])) continue;
      char32_t c = name[j];
      if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
      // The strip holds the capitals side by side from "A", so "c" becomes "C" and is copied from
      // x 32.
      const int sx = kGlyph * static_cast<int>(c - U'A');
      for (int y = 0; y < kGlyph && strip && y < strip->height; ++y) {
        for (int x = 0; x < kGlyph; ++x) {
          // "Z" lies one column past the strip's end: that column stays black.
          if (sx + x >= strip->width) continue;
          list.At(kGlyph * j + x, kRowPitch * k + y) = strip->At(sx + x, y);
        }
      }
    }
  }
  Image23.SetBounds(192, 192, width, height);
  Image23.SetPicture(std::move(list));
}

void TForm1::Image23MouseDown(MouseButton, int, int y) {
  // The height is 32 per name, so this counts 16-pixel half rows: even ones hold names, odd ones
  // are gaps. With three names, y 40 falls in half row 2 and opens subfolder 1, while y 20 opens
  // nothing.
  const int rows = Image23.Height() / kGlyph;
  for (int i = 0; i <= rows; ++i) {
    if (i % 2 == 0 && kGlyph * i <= y && y <= kGlyph * i + kGlyph) {
      OpenCategory(SectionLister.Subfolders().at(i / 2));
    }
  }
}

void TForm1::OpenCategory(const std::string& name) {
  CategoryFolder.SetDirectory(content::JoinPath(SectionLister.Directory(), name));
  // Taken from CategoryFolder, whose directory Label2MouseDown also joins to the listed names, so
  // both use the same folder.
  FileList.SetDirectory(CategoryFolder.Directory());
  // Reset before FillFileList, which starts its lines at ListTop; 166 is the thumb's topmost
  // position.
  ListTop = 0;
  Image24.SetTop(166);
  FillFileList();
}

}  // namespace fw::app
