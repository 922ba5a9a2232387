// Fernwick's module-playing library: the twelve operations the player uses, with
// the names, arguments and results it expects, built on libopenmpt (decoding) and
// SDL2 audio (output).
//
// Threading: every call comes from the UI thread; the mixer runs on SDL's audio
// thread and calls lock the device. With no output device (BASS_Init failed, or
// the library was opened for rendering on demand) tests drive the mixer with
// BassRenderForTest.
#pragma once

#include <cstdint>

using BassDword = std::uint32_t;
using BassQword = std::uint64_t;
using BassBool = int;
using HMUSIC = BassDword;

// Module load flags: normal volume ramping, stop notes on position reset,
// non-interpolated mixing.
inline constexpr BassDword kBassMusicRamp = 0x200;
inline constexpr BassDword kBassMusicPosReset = 0x8000;
inline constexpr BassDword kBassMusicNonInter = 0x10000;
inline constexpr BassDword kBassMusicFlags = 0x18200;

// Results of BASS_ChannelIsActive.
inline constexpr BassDword kBassActiveStopped = 0;
inline constexpr BassDword kBassActivePlaying = 1;
inline constexpr BassDword kBassActivePaused = 3;

inline constexpr BassDword kBassVersion = 0x00010002;

BassDword BASS_GetVersion();
// device 1 = the default output device. Nonzero on success, 0 when no output opens.
BassBool BASS_Init(int device, BassDword freq, BassDword flags, void* window, const void* clsid);
BassBool BASS_Free();
// Loads a module file (mem must be 0). Nonzero handle, or 0 on failure, including
// when the library is not initialised.
HMUSIC BASS_MusicLoad(BassBool mem, const void* file, BassQword offset, BassDword length,
                      BassDword flags, BassDword freq);
BassBool BASS_ChannelPlay(BassDword handle, BassBool restart);
BassBool BASS_ChannelStop(BassDword handle);
BassBool BASS_ChannelPause(BassDword handle);
// 1 playing, 3 paused, 0 stopped or ended (or unknown handle).
BassDword BASS_ChannelIsActive(BassDword handle);
// The title, empty when the module has none; nullptr for an unknown handle.
const char* BASS_MusicGetName(HMUSIC handle);
// Low 32 bits: number of orders in the sequence.
BassQword BASS_MusicGetLength(HMUSIC handle, BassBool playlen);
// Low 16 bits: current order; high 16 bits: current row.
BassQword BASS_ChannelGetPosition(BassDword handle);
double BASS_ChannelBytes2Seconds(BassDword handle, BassQword pos);

// --- Test and host support (not part of the player's interface) ---

// Makes the next BASS_Init succeed without opening any output device; the mixer
// then advances only through BassRenderForTest.
void BassUseNoDeviceForTest(bool on);
// Mixes this many frames (44100 per second) on the caller's thread and returns
// how many of them were non-silent. Only with no output device.
std::uint64_t BassRenderForTest(std::uint64_t frames);
