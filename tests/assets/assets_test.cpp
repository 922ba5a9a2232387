// The artwork's sizes are fixed by the window layout, and each lit picture is
// shown over the skin at a fixed position, so a picture that is one pixel off
// shows as a jump when the button lights. These tests decode every file and
// compare each lit picture with the skin underneath it.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <gtest/gtest.h>

#include "app/assets/assets.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// The common result of the decoders: three bytes a pixel in the order red, green, blue, with no
// padding between rows. The tests can then compare pictures whatever format they came from.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom

  // Points at the red byte, with green and blue after it. In a picture 640 wide, (5, 2) is pixel
  // 1285 and starts at byte 3855. x and y must lie inside the picture.
  const std::uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
  // The weights add up to 1, so the result runs from 0 to 255 and a grey of (194,194,194) gives
  // 194.
  float Luma(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
};

// mgr must stay the first member. libjpeg knows only the address of mgr, and JpegErrorExit turns
// that address back into a JpegError to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its standard one ends the process. The
// jump goes back to the caller's setjmp instead, so one bad file becomes a failed test.
void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

Decoded DecodeJpeg(Bytes data) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  // Must come after jpeg_std_error, which fills in all the handlers and would put the standard one
  // back.
  err.mgr.error_exit = JpegErrorExit;
  Decoded out;
  // Returns 0 when first passed and 1 after an error. It is set before the decoder is created
  // because creation can fail too; cinfo starts zeroed, so destroying it is valid even then.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw std::runtime_error("JPEG decoding failed");
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Must stand between the header, whose reading sets the defaults, and the start of
  // decompression, which uses the choice. The output then has the three bytes a pixel that Decoded
  // expects.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // The output size is final only after jpeg_start_decompress.
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // Each call writes one row straight into its place in out.rgb, and libjpeg itself advances
  // output_scanline.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

Decoded DecodePng(Bytes data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  // The read has two steps: the first fills in the size, then the wanted format is chosen, and
  // PNG_IMAGE_SIZE gives the buffer that this format needs.
  image.format = PNG_FORMAT_RGB;
  Decoded out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows without padding, which is the layout At() counts on.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  return out;
}

// Reads size bytes, four at most, with the lowest byte first. The loop starts at the highest byte:
// 00 04 gives 4 * 256 + 0 = 1024. A field that runs past the end throws, so the header checks need
// no length tests of their own.
std::uint32_t Le(Bytes d, std::size_t at, int size) {
  if (at + size > d.size()) throw std::runtime_error("truncated header");
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | d[at + i];
  return v;
}

// A 24-bit uncompressed DIB (BITMAPINFOHEADER) at offset dib with its rows at
// offset bits; rows are bottom-up. rowsInHeader is 2 for icons, whose header
// counts the mask rows as well.
Decoded DecodeDib24(Bytes d, std::size_t dib, std::size_t bits, int rowsInHeader) {
  if (Le(d, dib, 4) != 40) throw std::runtime_error("not a BITMAPINFOHEADER");
  Decoded out;
  out.width = static_cast<int>(Le(d, dib + 4, 4));
  // The height is signed, and a negative one means rows stored from the top. This reader handles
  // bottom-up rows, so zero and negative heights are refused.
  std::int32_t headerHeight = static_cast<std::int32_t>(Le(d, dib + 8, 4));
  if (headerHeight <= 0 || headerHeight % rowsInHeader != 0) {
    throw std::runtime_error("unexpected height");
  }
  // An icon 32 pixels high states 64 in its header, and 64 / 2 gives the picture's own height.
  out.height = headerHeight / rowsInHeader;
  // The three fields are the planes, the bits per pixel and the compression, where 0 means none.
  if (Le(d, dib + 12, 2) != 1 || Le(d, dib + 14, 2) != 24 || Le(d, dib + 16, 4) != 0) {
    throw std::runtime_error("not 24-bit uncompressed");
  }
  // Stored rows are padded to a multiple of four bytes. The glyph strip's 415 pixels take 1245
  // bytes and are stored as 1248; an icon row of 32 pixels takes 96 and needs no padding.
  const std::size_t rowBytes = (static_cast<std::size_t>(out.width) * 3 + 3) & ~std::size_t{3};
  if (bits + rowBytes * out.height > d.size()) throw std::runtime_error("truncated pixels");
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    // Row 0 of the result is the last stored row, so the picture comes out with its top row first
    // like the other formats.
    const std::uint8_t* row = d.data() + bits + rowBytes * (out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* p = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
      // A DIB stores blue, green, red, so the first and third bytes change places.
      p[0] = row[x * 3 + 2];
      p[1] = row[x * 3 + 1];
      p[2] = row[x * 3];
    }
  }
  return out;
}

Decoded DecodeBmp(Bytes d) {
  // 54 bytes are the 14 of the file header and the 40 of the bitmap header behind it.
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') throw std::runtime_error("not a BMP");
  if (Le(d, 2, 4) != d.size()) throw std::runtime_error("BMP size field is wrong");
  // The pixel offset is taken from the file header at byte 10 and not assumed to be 54.
  return DecodeDib24(d, 14, Le(d, 10, 4), 1);
}

// An icon file starts with 6 bytes of header and one entry of 16 bytes for each image. With a
// single image the entry begins at byte 6, so its size field is at 14 and its offset field at 18.
Decoded DecodeIco(Bytes d) {
  if (Le(d, 0, 2) != 0 || Le(d, 2, 2) != 1 || Le(d, 4, 2) != 1) {
    throw std::runtime_error("not a one-image icon");
  }
  const std::size_t size = Le(d, 14, 4);
  const std::size_t offset = Le(d, 18, 4);
  if (offset + size != d.size()) throw std::runtime_error("icon entry does not cover the file");
  // A bitmap inside an icon has no file header, so its pixels follow directly after the 40 bytes
  // of the bitmap header.
  Decoded out = DecodeDib24(d, offset, offset + 40, 2);
  // The entry holds width and height in one byte each. Reading d[6] and d[7] directly is within
  // bounds, because the offset field up to byte 21 has already been read.
  if (d[6] != out.width || d[7] != out.height || Le(d, 12, 2) != 24) {
    throw std::runtime_error("icon directory disagrees with its bitmap");
  }
  return out;
}

enum class Format { kJpeg, kPng, kBmp, kIco };

Decoded Decode(Bytes data, Format f) {
  switch (f) {
    case Format::kJpeg:
      return DecodeJpeg(data);
    case Format::kPng:
      return DecodePng(data);
    case Format::kBmp:
      return DecodeBmp(data);
    case Format::kIco:
      return DecodeIco(data);
  }
  // Reached only by a value outside the enumeration, since each listed format returns above.
  throw std::logic_error("format");
}

struct AssetCase {
  const char* name;
  Bytes (*bytes)();
  Format format;
  int width;
  int height;
};

// The sizes are those the window layout is built on. The glyph strip is 415 wide, one less than 26
// cells of 16.
const AssetCase kAssets[] = {
    {"Skin", fw::assets::Skin, Format::kJpeg, 1024, 768},
    {"AsciiLit", fw::assets::AsciiLit, Format::kJpeg, 113, 34},
    {"MusicLit", fw::assets::MusicLit, Format::kJpeg, 116, 34},
    {"HiresLit", fw::assets::HiresLit, Format::kJpeg, 114, 34},
    {"InfoLit", fw::assets::InfoLit, Format::kJpeg, 107, 34},
    {"RabbitLit", fw::assets::RabbitLit, Format::kJpeg, 97, 84},
    {"PrevLit", fw::assets::PrevLit, Format::kJpeg, 52, 26},
    {"PlayLit", fw::assets::PlayLit, Format::kJpeg, 47, 26},
    {"PauseLit", fw::assets::PauseLit, Format::kJpeg, 47, 26},
    {"StopLit", fw::assets::StopLit, Format::kJpeg, 47, 26},
    {"NextLit", fw::assets::NextLit, Format::kJpeg, 52, 26},
    {"DotsLit", fw::assets::DotsLit, Format::kJpeg, 69, 23},
    {"Knob", fw::assets::Knob, Format::kJpeg, 10, 17},
    {"Glyphs", fw::assets::Glyphs, Format::kBmp, 415, 16},
    {"IconPng", fw::assets::IconPng, Format::kPng, 32, 32},
    {"IconIco", fw::assets::IconIco, Format::kIco, 32, 32},
};

TEST(Assets, EveryFileDecodesToItsSize) {
  for (const AssetCase& c : kAssets) {
    SCOPED_TRACE(c.name);
    Decoded d;
    // A decoder that throws ends the test here, with the picture's name in the trace, as there
    // would be no size to compare.
    ASSERT_NO_THROW(d = Decode(c.bytes(), c.format));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
  }
}

TEST(Assets, JpegsUseFullResolutionColour) {
  // Halved chroma would smear the one-pixel bevels between touching buttons.
  for (const AssetCase& c : kAssets) {
    if (c.format != Format::kJpeg) continue;
    SCOPED_TRACE(c.name);
    Bytes data = c.bytes();
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    // The decoder is driven by hand because Decoded does not keep the sampling factors. FAIL
    // leaves the test, so the decoder is destroyed before it.
    if (setjmp(err.jump)) {
      jpeg_destroy_decompress(&cinfo);
      FAIL() << "header unreadable";
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    // The sampling factors are in the header, so no pixels need decoding.
    jpeg_read_header(&cinfo, TRUE);
    // This has to stop the test, since the loop below indexes three components. Factors of 1 by 1
    // for all three mean the colour is stored at the same resolution as the brightness.
    ASSERT_EQ(cinfo.num_components, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cinfo.comp_info[i].h_samp_factor, 1);
      EXPECT_EQ(cinfo.comp_info[i].v_samp_factor, 1);
    }
    jpeg_destroy_decompress(&cinfo);
  }
}

// left and top are the skin pixel under the picture's upper left corner. The buttons join without
// a gap: AsciiLit starts at 242 and is 113 wide, so it ends where MusicLit starts, at 355.
struct Placement {
  const char* name;
  Bytes (*bytes)();
  int left;
  int top;
};

// Where the program shows each lit picture.
const Placement kLit[] = {
    {"AsciiLit", fw::assets::AsciiLit, 242, 108}, {"MusicLit", fw::assets::MusicLit, 355, 108},
    {"HiresLit", fw::assets::HiresLit, 471, 108}, {"InfoLit", fw::assets::InfoLit, 585, 108},
    {"RabbitLit", fw::assets::RabbitLit, 0, 613}, {"PrevLit", fw::assets::PrevLit, 390, 694},
    {"PlayLit", fw::assets::PlayLit, 442, 694},   {"PauseLit", fw::assets::PauseLit, 489, 694},
    {"StopLit", fw::assets::StopLit, 536, 694},   {"NextLit", fw::assets::NextLit, 583, 694},
    {"DotsLit", fw::assets::DotsLit, 905, 287},
};

// Gradient magnitude of the luminance, so that a brighter copy of the same
// drawing still matches edge for edge.
std::vector<float> Edges(const Decoded& img, int left, int top, int w, int h) {
  // The outermost ring stays 0, because a difference needs a neighbour on both sides. So nothing
  // outside the given rectangle is read, even where it touches the border of the image.
  std::vector<float> e(static_cast<std::size_t>(w) * h, 0.f);
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      // Differences between the pixels on either side: a constant added to the brightness cancels
      // out, and a brightening by a factor scales all the edges alike.
      float gx = img.Luma(left + x + 1, top + y) - img.Luma(left + x - 1, top + y);
      float gy = img.Luma(left + x, top + y + 1) - img.Luma(left + x, top + y - 1);
      e[static_cast<std::size_t>(y) * w + x] = std::sqrt(gx * gx + gy * gy);
    }
  }
  return e;
}

// Gives 1 for edge maps that differ just by a positive factor or a constant, about 0 for unrelated
// ones and -1 for opposite ones. Both vectors must have the same length.
float Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= a.size();
  mb /= b.size();
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // A flat area has no variation and would divide by zero; it counts as no match.
  return saa > 0 && sbb > 0 ? static_cast<float>(sab / std::sqrt(saa * sbb)) : 0.f;
}

// The skin is the largest picture, so it is decoded once for the whole suite and shared. The tests
// only read it.
class LitPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { skin_ = new Decoded(DecodeJpeg(fw::assets::Skin())); }
  static void TearDownTestSuite() {
    delete skin_;
    skin_ = nullptr;
  }
  static Decoded* skin_;
};

Decoded* LitPictures::skin_ = nullptr;

TEST_F(LitPictures, EdgesLineUpWithThePaintedButtonAtTheirPosition) {
  // The lit picture's edges are compared with the skin's at its own position and
  // at every offset of up to three pixels; its own position must match best.
  constexpr int kReach = 3;
  for (const Placement& p : kLit) {
    SCOPED_TRACE(p.name);
    Decoded lit = DecodeJpeg(p.bytes());
    std::vector<float> litEdges = Edges(lit, 0, 0, lit.width, lit.height);
    float atPlace = 0;
    // Starts at the lowest value a correlation can have, so the first offset tried replaces it or
    // equals it.
    float bestElsewhere = -1;
    for (int dy = -kReach; dy <= kReach; ++dy) {
      for (int dx = -kReach; dx <= kReach; ++dx) {
        int left = p.left + dx;
        int top = p.top + dy;
        // Offsets that would leave the skin are skipped. RabbitLit stands at left 0, so it is not
        // tried further left.
        if (left < 0 || top < 0 || left + lit.width > skin_->width ||
            top + lit.height > skin_->height) {
          continue;
        }
        float c = Correlation(litEdges, Edges(*skin_, left, top, lit.width, lit.height));
        if (dx == 0 && dy == 0) {
          atPlace = c;
        } else {
          bestElsewhere = std::max(bestElsewhere, c);
        }
      }
    }
    // Being the best of the places tried is not enough, as a poor match could also be the best. A
    // place that was skipped keeps 0 and fails here too.
    EXPECT_GT(atPlace, 0.5f);
    EXPECT_GT(atPlace, bestElsewhere);
  }
}

TEST_F(LitPictures, AreBrighterThanTheSkinUnderThem) {
  for (const Placement& p : kLit) {
    SCOPED_TRACE(p.name);
    Decoded lit = DecodeJpeg(p.bytes());
    double litSum = 0, skinSum = 0;
    for (int y = 0; y < lit.height; ++y) {
      for (int x = 0; x < lit.width; ++x) {
        litSum += lit.Luma(x, y);
        skinSum += skin_->Luma(p.left + x, p.top + y);
      }
    }
    // Both sums cover the same number of pixels, so they compare without dividing. The lit picture
    // must be more than three percent brighter overall.
    EXPECT_GT(litSum, skinSum * 1.03);
  }
}

TEST_F(LitPictures, OuterRowsAndColumnsMatchTheSkinsFrame) {
  // Neighbouring buttons touch, so the lit picture's outermost ring is the
  // button's own bevel: light above and left, dark below and right, as on the
  // skin. A picture cut one pixel too far would carry the neighbour's bevel.
  const char* const kButtons[] = {"AsciiLit", "MusicLit", "HiresLit", "InfoLit", "PrevLit",
                                  "PlayLit",  "PauseLit", "StopLit",  "NextLit"};
  for (const Placement& p : kLit) {
    // Leaves out RabbitLit and DotsLit, which are not in the list of framed buttons.
    if (std::find_if(std::begin(kButtons), std::end(kButtons), [&](const char* n) {
          return std::strcmp(n, p.name) == 0;
        }) == std::end(kButtons)) {
      continue;
    }
    SCOPED_TRACE(p.name);
    Decoded lit = DecodeJpeg(p.bytes());
    // The same measure is taken on the lit picture from its own corner and on the skin from the
    // button's position, so the trace shows which of the two is wrong.
    for (const Decoded* img : {&lit, skin_}) {
      int ox = img == skin_ ? p.left : 0;
      int oy = img == skin_ ? p.top : 0;
      double left = 0, right = 0;
      // Four pixels at each end are left out to keep the corners, where the bevels meet, out of
      // the sums. A button 34 high is measured over rows 4 to 29.
      for (int y = 4; y < lit.height - 4; ++y) {
        left += img->Luma(ox, oy + y);
        right += img->Luma(ox + lit.width - 1, oy + y);
      }
      // With a cut one pixel too far left, the left column would be the dark right bevel of the
      // neighbour, and this ratio would fail.
      EXPECT_GT(left, right * 1.5) << (img == skin_ ? "on the skin" : "in the lit picture");
    }
  }
}

TEST(Skin, ViewportIsPureBlack) {
  // Pages narrower or shorter than the viewport leave the skin visible there.
  Decoded skin = DecodeJpeg(fw::assets::Skin());
  // Counts the bad pixels and reports once, as an expectation for each of the 302720 pixels would
  // flood the output. JPEG loses detail, yet these pixels must still decode to exact zeros.
  int notBlack = 0;
  for (int y = 184; y < 184 + 473; ++y) {
    for (int x = 192; x < 192 + 640; ++x) {
      const std::uint8_t* p = skin.At(x, y);
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++notBlack;
    }
  }
  EXPECT_EQ(notBlack, 0);
}

TEST(Skin, TextAreasAreDarkUnderLightGreyText) {
  // The file list and the title line are drawn in RGB(194,194,194). The title line's
  // whole 13-pixel height counts, descenders included, across its band.
  struct Area {
    const char* name;
    int x, y, w, h;
  };
  const Area kAreas[] = {{"file list", 884, 154, 115, 130}, {"title line", 254, 682, 516, 13}};
  Decoded skin = DecodeJpeg(fw::assets::Skin());
  for (const Area& a : kAreas) {
    SCOPED_TRACE(a.name);
    // Takes the brightest pixel and not the mean, because a single bright spot could spoil a
    // letter drawn over it.
    float brightest = 0;
    for (int y = a.y; y < a.y + a.h; ++y) {
      for (int x = a.x; x < a.x + a.w; ++x) brightest = std::max(brightest, skin.Luma(x, y));
    }
    // The text has a luma of 194, so a limit of 70 leaves a distance of more than 120 at each
    // pixel.
    EXPECT_LT(brightest, 70.f);
  }
}

TEST(Skin, ArrowsArePaintedUnderTheirHotspots) {
  // Each arrow button stands out brighter than the dark slot next to it.
  struct Hotspot {
    const char* name;
    int x, y, w, h;
    bool up;
  };
  const Hotspot kHotspots[] = {{"page up", 860, 159, 16, 16, true},
                               {"page down", 861, 638, 16, 14, false},
                               {"list up", 1001, 148, 17, 16, true},
                               {"list down", 1000, 274, 16, 15, false}};
  Decoded skin = DecodeJpeg(fw::assets::Skin());
  auto mean = [&](int x, int y, int w, int h) {
    double s = 0;
    for (int yy = y; yy < y + h; ++yy) {
      for (int xx = x; xx < x + w; ++xx) s += skin.Luma(xx, yy);
    }
    return s / (w * h);
  };
  for (const Hotspot& h : kHotspots) {
    SCOPED_TRACE(h.name);
    // The slot lies below an up arrow and above a down arrow. The sample is 6 rows high and keeps
    // 3 pixels away from the hotspot: page up gives rows 178 to 183, page down rows 629 to 634.
    int slotY = h.up ? h.y + h.h + 3 : h.y - 9;
    // Both samples are drawn in from the sides, so the borders of arrow and slot do not count. The
    // arrow must be brighter by more than 25 on average.
    EXPECT_GT(mean(h.x + 2, h.y + 2, h.w - 4, h.h - 4), mean(h.x + 4, slotY, h.w - 8, 6) + 25);
  }
}

TEST(Glyphs, TwentySixGoldLettersOnBlackThatKeepOffTheCellsLastColumn) {
  // The strip is one column short of 26 cells, so a letter that used the last
  // column would lose it on Z and run into the next letter elsewhere.
  Decoded g = DecodeBmp(fw::assets::Glyphs());
  // Has to stop the test on a wrong width, because the loops below place the cells by it.
  ASSERT_EQ(g.width, 415);
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + i)));
    int lit = 0;
    double red = 0, blue = 0;
    for (int y = 0; y < 16; ++y) {
      // Covers the first 15 columns of the cell. Z starts at 400 and its columns end at 414, the
      // last one in the strip.
      for (int x = 16 * i; x < std::min(16 * i + 15, g.width); ++x) {
        const std::uint8_t* p = g.At(x, y);
        if (g.Luma(x, y) > 80) {
          ++lit;
          red += p[0];
          blue += p[2];
        }
      }
      // False for Z alone, whose sixteenth column would be x = 415, just outside the strip.
      if (16 * i + 15 < g.width) {
        EXPECT_LT(g.Luma(16 * i + 15, y), 24.f) << "row " << y;
      }
    }
    EXPECT_GT(lit, 12);
    // Gold means clearly more red than blue. The sums take in the lit pixels only, so the black
    // ground does not weigh in.
    EXPECT_GT(red, blue * 1.5);
  }
}

}  // namespace
