// The artwork compiled into the program: the skin, its lit buttons, the scroll
// thumb, the glyph strip of the category list and the window icon. Each call
// returns the bytes of the file as drawn by tools/skingen (JPEG unless named
// otherwise); the spans stay valid for the life of the program.
#pragma once

#include <cstdint>
#include <span>

namespace fw::assets {

std::span<const std::uint8_t> Skin();       // 1024x768
std::span<const std::uint8_t> AsciiLit();   // 113x34 at 242,108
std::span<const std::uint8_t> MusicLit();   // 116x34 at 355,108
std::span<const std::uint8_t> HiresLit();   // 114x34 at 471,108
std::span<const std::uint8_t> InfoLit();    // 107x34 at 585,108
std::span<const std::uint8_t> RabbitLit();  // 97x84 at 0,613
std::span<const std::uint8_t> PrevLit();    // 52x26 at 390,694
std::span<const std::uint8_t> PlayLit();    // 47x26 at 442,694
std::span<const std::uint8_t> PauseLit();   // 47x26 at 489,694
std::span<const std::uint8_t> StopLit();    // 47x26 at 536,694
std::span<const std::uint8_t> NextLit();    // 52x26 at 583,694
std::span<const std::uint8_t> DotsLit();    // 69x23 at 905,287
std::span<const std::uint8_t> Knob();       // 10x17
std::span<const std::uint8_t> Glyphs();     // 415x16, 24-bit BMP
std::span<const std::uint8_t> IconPng();    // 32x32 PNG
std::span<const std::uint8_t> IconIco();    // 32x32, 24-bit ICO

}  // namespace fw::assets
