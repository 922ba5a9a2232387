// Writes Windows metafiles (WMF with the placeable header, and EMF) whose size and
// content are known exactly, for tests and for the sample issue's pictures.
//
// The size is in pixels at 96 dots per inch: a WMF's bounding box and units per inch,
// and an EMF's frame rectangle, are chosen so that a reader computing
// "size in inches x 96" gets exactly width x height. Shapes are drawn with a null
// pen and solid brushes; areas a pattern leaves undrawn should show as transparent.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fw::metagen {

enum class Pattern {
  kQuadrants,  // top-left quarter red, bottom-right quarter blue, the rest undrawn
  kFrame,      // a green border an eighth of the shorter side wide, the inside undrawn
  kSolid,      // the whole picture one colour
  kShapes,     // a small scene of ellipses, a star and bands (for showing, not for exact tests)
};

std::optional<Pattern> ParsePattern(std::string_view name);

struct Drawing {
  int width = 320;
  int height = 200;
  Pattern pattern = Pattern::kQuadrants;
};

// Sizes from 1 to 32767 pixels a side can be written.
bool SizeSupported(int width, int height);

std::vector<std::uint8_t> MakeWmf(const Drawing& drawing);
std::vector<std::uint8_t> MakeEmf(const Drawing& drawing);

// The 0xAARRGGBB colour the exact patterns give at a pixel, 0 where nothing is
// drawn. Renderers may differ within one pixel of a shape's edge; kShapes has no
// exact answer and returns nullopt.
std::optional<std::uint32_t> ExpectedPixel(const Drawing& drawing, int x, int y);

// True when (x, y) lies within one pixel of an edge of the pattern's shapes.
bool NearEdge(const Drawing& drawing, int x, int y);

}  // namespace fw::metagen
