// Where every painted control of the skin lies, in window pixels. The lit
// pictures are cut from the skin at exactly these rectangles, and the program
// places them at the same positions, so a lit button always covers its painted
// twin pixel for pixel.
#pragma once

#include "tools/skingen/canvas.h"

namespace fw::skingen::layout {

inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 768;

inline constexpr Rect kAscii{242, 108, 113, 34};
inline constexpr Rect kMusic{355, 108, 116, 34};
inline constexpr Rect kHires{471, 108, 114, 34};
inline constexpr Rect kInfo{585, 108, 107, 34};
inline constexpr Rect kRabbit{0, 613, 97, 84};
inline constexpr Rect kPrev{390, 694, 52, 26};
inline constexpr Rect kPlay{442, 694, 47, 26};
inline constexpr Rect kPause{489, 694, 47, 26};
inline constexpr Rect kStop{536, 694, 47, 26};
inline constexpr Rect kNext{583, 694, 52, 26};
inline constexpr Rect kDots{905, 287, 69, 23};

// The black area around the page viewport, and the viewport itself.
inline constexpr Rect kViewer{170, 158, 684, 508};
inline constexpr Rect kViewport{192, 184, 640, 473};

// Page scroll bar: arrows at their hotspots, the thumb's left edge and travel.
inline constexpr Rect kPageUp{860, 159, 16, 16};
inline constexpr Rect kPageDown{861, 638, 16, 14};
inline constexpr int kPageThumbX = 863;
inline constexpr int kPageThumbTop = 178;
inline constexpr int kPageThumbBottom = 618;

// File list box, its bar and arrows.
inline constexpr Rect kListBox{882, 144, 118, 147};
inline constexpr Rect kListUp{1001, 148, 17, 16};
inline constexpr Rect kListDown{1000, 274, 16, 15};
inline constexpr int kListThumbX = 1004;
inline constexpr int kListThumbTop = 166;
inline constexpr int kListThumbBottom = 256;

inline constexpr Rect kLadybird{797, 678, 25, 25};
// The title line: centred at x 512 with its top at 682, 13 pixels high, so its last row
// is 694, the transport buttons' top row. Its band reaches below that row and opens into
// the transport strip's well.
inline constexpr Rect kTitleBand{250, 676, 524, 20};
inline constexpr Rect kTransportWell{386, 691, 253, 32};

inline constexpr int kKnobWidth = 10;
inline constexpr int kKnobHeight = 17;

}  // namespace fw::skingen::layout
