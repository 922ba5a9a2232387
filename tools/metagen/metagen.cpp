/*
 * Builds WMF and EMF files in memory from a Drawing and predicts the pixels they should give.
 * ShapesOf turns the pattern into shapes in paint order, and the two writers, ExpectedPixel and
 * NearEdge work from that list, so a change there moves files and predictions together. MakeWmf
 * collects its records first because its header needs their total and largest size, while MakeEmf
 * writes straight through and patches sizes and counts afterwards. The writers don't check the
 * size, so callers run SizeSupported first.
 */
#include "tools/metagen/metagen.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fw::metagen {
namespace {

constexpr std::uint32_t kRed = 0xFFC02020u;
constexpr std::uint32_t kBlue = 0xFF2040C0u;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr std::uint32_t kSolid = 0xFF336699u;

struct Rect {
  int left, top, right, bottom;  // pixels, right and bottom exclusive
};

enum class ShapeKind { kRectangle, kEllipse, kPolygon };

struct Shape {
  ShapeKind kind;
  std::uint32_t colour;
  Rect box;                                 // rectangles and ellipses
  std::vector<std::pair<int, int>> points;  // polygons, in pixels
};

// 320x200 gives 200 / 8 = 25. A shorter side under 8 pixels would divide to 0, so the result is
// raised to 1 to keep a border.
int FrameWidth(const Drawing& s) {
  return std::max(1, std::min(s.width, s.height) / 8);
}

std::vector<Shape> ShapesOf(const Drawing& s) {
  const int w = s.width, h = s.height;
  switch (s.pattern) {
    case Pattern::kQuadrants:
      // Both boxes use the same w / 2 and h / 2, so they meet at a corner even for odd sizes: at
      // 5x5 red covers 0 to 1 and blue 2 to 4.
      return {{ShapeKind::kRectangle, kRed, {0, 0, w / 2, h / 2}, {}},
              {ShapeKind::kRectangle, kBlue, {w / 2, h / 2, w, h}, {}}};
    case Pattern::kFrame: {
      const int t = FrameWidth(s);
      // Top and bottom bars span the full width and the side bars fill the height between them: at
      // 320x200 the sides run from y 25 to 175.
      return {{ShapeKind::kRectangle, kGreen, {0, 0, w, t}, {}},
              {ShapeKind::kRectangle, kGreen, {0, h - t, w, h}, {}},
              {ShapeKind::kRectangle, kGreen, {0, t, t, h - t}, {}},
              {ShapeKind::kRectangle, kGreen, {w - t, t, w, h - t}, {}}};
    }
    case Pattern::kSolid:
      return {{ShapeKind::kRectangle, kSolid, {0, 0, w, h}, {}}};
    case Pattern::kShapes: {
      std::vector<Shape> shapes;
      for (int i = 0; i < 6; ++i) {
        // Each channel climbs in its own step and stays within its byte: the first band is
        // 0xFF203080 and the sixth 0xFF9880DA.
        const std::uint32_t band =
            0xFF000000u | (0x20 + i * 0x18) << 16 | (0x30 + i * 0x10) << 8 | (0x80 + i * 0x12);
        // Multiplying before dividing makes each band start where the one above ends. A height of
        // 200 gives edges 0, 16, 33, 50, 66, 83 and 100, the upper half of the picture.
        shapes.push_back({ShapeKind::kRectangle, band, {0, h * i / 12, w, h * (i + 1) / 12}, {}});
      }
      shapes.push_back({ShapeKind::kEllipse,
                        0xFFF0C040u,
                        {w * 6 / 10, h / 10, w * 6 / 10 + h / 4, h / 10 + h / 4},
                        {}});
      // This ellipse runs past the left and bottom edges on purpose of its numbers: at 320x200 its
      // box is -80, 120, 240, 280, so coordinates can be negative.
      shapes.push_back(
          {ShapeKind::kEllipse, 0xFF2E8B57u, {-w / 4, h * 6 / 10, w * 3 / 4, h * 14 / 10}, {}});
      Shape star{ShapeKind::kPolygon, 0xFFE05030u, {}, {}};
      const double cx = w * 0.3, cy = h * 0.62, r = std::min(w, h) * 0.22;
      for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer radius and odd ones on the inner. Since y grows downwards,
        // -pi/2 puts the first point at the top: (96, 80) for 320x200.
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        star.points.push_back({static_cast<int>(std::lround(cx + rr * std::cos(a))),
                               static_cast<int>(std::lround(cy + rr * std::sin(a)))});
      }
      shapes.push_back(star);
      return shapes;
    }
  }
  return {};
}

// Drops alpha and swaps red and blue, as a COLORREF keeps red in the low byte: 0xFF2040C0 becomes
// 0x00C04020.
std::uint32_t ColorRef(std::uint32_t argb) {
  return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

// Appends integers low byte first, the order both formats use, whatever the host's own byte order.
struct Writer {
  std::vector<std::uint8_t> bytes;
  void U16(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  // Keeps the low 16 bits, so -80 is stored as 0xFFB0. The unsigned colour words that MakeWmf
  // passes as int, such as 0xA020, keep their bits too.
  void I16(int v) { U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // Overwrites four bytes already written; `at` must be an offset saved earlier, because nothing
  // is appended here.
  void Set32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Set16(std::size_t at, unsigned v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
};

// WMF record: size in 16-bit words, function, parameters.
struct WmfRecords {
  Writer w;
  std::uint32_t max_words = 0;
  void Record(unsigned function, const std::vector<int>& params) {
    // The 3 counts the record's own size field (two words) and function number (one), so an
    // ellipse with four parameters is 7 words. MakeWmf puts the largest record in the header.
    const std::uint32_t words = 3 + static_cast<std::uint32_t>(params.size());
    max_words = std::max(max_words, words);
    w.U32(words);
    w.U16(function);
    for (int p : params) w.I16(p);
  }
};

}  // namespace

std::optional<Pattern> ParsePattern(std::string_view name) {
  if (name == "quadrants") return Pattern::kQuadrants;
  if (name == "frame") return Pattern::kFrame;
  if (name == "solid") return Pattern::kSolid;
  if (name == "shapes") return Pattern::kShapes;
  return std::nullopt;
}

bool SizeSupported(int width, int height) {
  return width >= 1 && height >= 1 && width <= 32767 && height <= 32767;
}

std::vector<std::uint8_t> MakeWmf(const Drawing& drawing) {
  // Logical units per pixel: as fine as the 16-bit coordinates allow, at most 15
  // (twips, 1440 per inch).
  const int scale = std::clamp(32767 / std::max(drawing.width, drawing.height), 1, 15);
  WmfRecords r;
  r.Record(0x020B, {0, 0});                                           // SETWINDOWORG y, x
  r.Record(0x020C, {drawing.height * scale, drawing.width * scale});  // SETWINDOWEXT y, x
  r.Record(0x0102, {1});                                              // SETBKMODE transparent
  // Objects take the lowest free slot, so creating the pen first fixes it at 0 and leaves 1 for
  // the brushes.
  r.Record(0x02FA, {5, 0, 0, 0, 0});  // CREATEPENINDIRECT null pen -> 0
  r.Record(0x012D, {0});              // SELECTOBJECT 0
  for (const Shape& shape : ShapesOf(drawing)) {
    const std::uint32_t c = ColorRef(shape.colour);
    r.Record(0x02FC,
             {0, static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16), 0});  // solid brush -> 1
    r.Record(0x012D, {1});
    const Rect& b = shape.box;
    if (shape.kind == ShapeKind::kPolygon) {
      std::vector<int> params = {static_cast<int>(shape.points.size())};
      for (auto [x, y] : shape.points) params.push_back(x * scale), params.push_back(y * scale);
      r.Record(0x0324, params);
    } else {
      // RECTANGLE / ELLIPSE take bottom, right, top, left.
      r.Record(shape.kind == ShapeKind::kRectangle ? 0x041B : 0x0418,
               {b.bottom * scale, b.right * scale, b.top * scale, b.left * scale});
    }
    // Frees slot 1 for the next shape's brush. Without it the brushes would take slots 2, 3 and
    // up, and both SELECTOBJECT 1 and the header's object count of 2 would be wrong.
    r.Record(0x01F0, {1});  // DELETEOBJECT 1
  }
  r.Record(0x0000, {});  // end of file

  Writer out;
  // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
  out.U32(0x9AC6CDD7u);
  out.U16(0);
  out.I16(0), out.I16(0), out.I16(drawing.width * scale), out.I16(drawing.height * scale);
  // The scale cancels out: 320 pixels at scale 15 is 4800 units at 1440 per inch, which is 320 /
  // 96 inches.
  out.U16(96 * scale);
  out.U32(0);
  unsigned checksum = 0;
  // XOR of the ten 16-bit words before the checksum field, so this must run after they are all in
  // place.
  for (std::size_t i = 0; i < 20; i += 2) checksum ^= out.bytes[i] | out.bytes[i + 1] << 8;
  out.U16(checksum);
  // Standard header: memory metafile, 9-word header, version 3.
  const std::uint32_t total_words = 9 + static_cast<std::uint32_t>(r.w.bytes.size() / 2);
  out.U16(1), out.U16(9), out.U16(0x0300), out.U32(total_words), out.U16(2), out.U32(r.max_words),
      out.U16(0);
  out.bytes.insert(out.bytes.end(), r.w.bytes.begin(), r.w.bytes.end());
  return out.bytes;
}

std::vector<std::uint8_t> MakeEmf(const Drawing& drawing) {
  Writer w;
  std::uint32_t records = 0;
  // Writes the type and a zero size, and returns the offset of that size for `end` to fill in.
  auto begin = [&](std::uint32_t type) {
    ++records;
    w.U32(type);
    const std::size_t at = w.bytes.size();
    w.U32(0);
    return at;
  };
  auto end = [&](std::size_t size_at) {
    // The 4 adds the type field, which lies before size_at: SETMAPMODE has 8 bytes from there on,
    // so its size is 12.
    w.Set32(size_at, static_cast<std::uint32_t>(w.bytes.size() - size_at + 4));
  };

  // Header: bounds in device pixels (inclusive), frame in 0.01 mm, reference
  // device of 96 dots per inch.
  const std::size_t header = begin(1);
  w.I32(0), w.I32(0), w.I32(drawing.width - 1), w.I32(drawing.height - 1);
  // 320 pixels becomes 8466.67, rounded to 8467; converted back that is 320.01, which still rounds
  // to 320.
  w.I32(0), w.I32(0), w.I32(static_cast<std::int32_t>(std::lround(drawing.width * 2540.0 / 96)));
  w.I32(static_cast<std::int32_t>(std::lround(drawing.height * 2540.0 / 96)));
  w.U32(0x464D4520u);  // " EMF"
  w.U32(0x10000);
  const std::size_t bytes_at = w.bytes.size();
  w.U32(0);  // file size, set below
  const std::size_t records_at = w.bytes.size();
  w.U32(0);                      // record count, set below
  w.U16(2), w.U16(0);            // handles (one brush + the reserved 0), reserved
  w.U32(0), w.U32(0), w.U32(0);  // description length and offset, palette entries
  // 1920 pixels at 96 per inch is exactly 508 mm, but 1080 is 285.75 mm and has to be rounded
  // here; the micrometre fields below hold it exactly.
  w.I32(1920), w.I32(1080), w.I32(508), w.I32(286);  // device pixels and millimetres
  w.U32(0), w.U32(0), w.U32(0);                      // pixel format size, offset, OpenGL
  w.I32(508000), w.I32(285750);                      // micrometres
  end(header);

  std::size_t at = begin(17);  // SETMAPMODE MM_TEXT
  w.U32(1);
  end(at);
  at = begin(18);  // SETBKMODE transparent
  w.U32(1);
  end(at);
  at = begin(37);  // SELECTOBJECT NULL_PEN
  w.U32(0x80000008u);
  end(at);
  for (const Shape& shape : ShapesOf(drawing)) {
    at = begin(39);  // CREATEBRUSHINDIRECT 1: solid
    w.U32(1), w.U32(0), w.U32(ColorRef(shape.colour)), w.U32(0);
    end(at);
    at = begin(37);
    w.U32(1);
    end(at);
    const Rect& b = shape.box;
    if (shape.kind == ShapeKind::kPolygon) {
      at = begin(86);  // POLYGON16
      // The bounds start inverted so that the first point replaces all four values.
      int l = INT32_MAX, t = INT32_MAX, rr = INT32_MIN, bb = INT32_MIN;
      for (auto [x, y] : shape.points) {
        l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), bb = std::max(bb, y);
      }
      w.I32(l), w.I32(t), w.I32(rr), w.I32(bb);
      w.U32(static_cast<std::uint32_t>(shape.points.size()));
      for (auto [x, y] : shape.points) w.I16(x), w.I16(y);
      while (w.bytes.size() % 4) w.bytes.push_back(0);
      end(at);
    } else {
      at = begin(shape.kind == ShapeKind::kRectangle ? 43 : 42);  // RECTANGLE / ELLIPSE
      w.I32(b.left), w.I32(b.top), w.I32(b.right), w.I32(b.bottom);
      end(at);
    }
    at = begin(40);  // DELETEOBJECT 1
    w.U32(1);
    end(at);
  }
  at = begin(14);  // EOF: no palette
  // The last value repeats the record's size, 8 bytes of type and size plus these 12, so that the
  // end record can be found from the end of the file.
  w.U32(0), w.U32(16), w.U32(20);
  end(at);
  // Patched after the EOF record, so the size and the count include it as well as the header.
  w.Set32(bytes_at, static_cast<std::uint32_t>(w.bytes.size()));
  w.Set32(records_at, records);
  return w.bytes;
}

std::optional<std::uint32_t> ExpectedPixel(const Drawing& drawing, int x, int y) {
  if (drawing.pattern == Pattern::kShapes) return std::nullopt;
  std::uint32_t colour = 0;
  for (const Shape& shape : ShapesOf(drawing)) {
    const Rect& b = shape.box;
    // A later shape overrides an earlier one, as when painting. With 320x200 quadrants (159, 99)
    // is red, (160, 100) is blue and (160, 0) stays 0.
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) colour = shape.colour;
  }
  return colour;
}

bool NearEdge(const Drawing& drawing, int x, int y) {
  for (const Shape& shape : ShapesOf(drawing)) {
    const Rect& b = shape.box;
    const bool in_x = x >= b.left - 1 && x <= b.right;
    const bool in_y = y >= b.top - 1 && y <= b.bottom;
    const bool near_x = std::abs(x - b.left) <= 1 || std::abs(x - b.right) <= 1;
    const bool near_y = std::abs(y - b.top) <= 1 || std::abs(y - b.bottom) <= 1;
    // Being near an edge's line isn't enough; the point must also lie along that edge, give or
    // take a pixel. For a right edge at 160, x from 159 to 161 counts, but only beside the box's
    // height.
    if ((near_x && in_y) || (near_y && in_x)) return true;
  }
  return false;
}

}  // namespace fw::metagen
