// Fernwick's module-playing library: the twelve operations the player uses, with
// the names, arguments and results it expects, built on libopenmpt (decoding) and
// SDL2 audio (output).
//
// Threading: every call comes from the UI thread; the mixer runs on SDL's audio
// thread and calls lock the device. With no output device (the library opened for
// rendering on demand) tests drive the mixer with BassRenderForTest.
//
// Playback model:
// - One module sounds at a time. BASS_ChannelPlay of a module while another one
//   plays or is paused stops the other one first (as BASS_ChannelStop would).
// - Every module plays sub-song 0 once, without interpolation when loaded with
//   kBassMusicNonInter, and stops hard at libopenmpt's end of song.
// - A channel is stopped (loaded, not started, or BASS_ChannelStop), playing,
//   paused, or ended (libopenmpt reported the end of the song since the last
//   restart). Once ended, BASS_ChannelIsActive gives 0 and BASS_ChannelGetPosition
//   gives the last order of the sequence with the last row of that order's pattern
//   (row 0 when that pattern is not stored), whatever order libopenmpt would name
//   after a jump back. So the player's end test "order + 1 == number of orders and
//   the channel is no longer active" holds once the module has played to its end and
//   never before, also for songs that jump back or never reach their last order.
// - Pausing, stopping, restarting a playing module and switching modules fade the
//   old sound out over 5 ms, and resuming fades in, so there is no click. The fade
//   plays the next 5 ms of the module, so a resumed module continues 5 ms later.
// - BASS_MusicLoad releases every other module that is stopped or has ended: the
//   player only ever steers the module it loaded last, and a long session would
//   otherwise keep every module it ever played. Their handles become unknown.
// - Handles are never reused within a process, also not after BASS_Free.
// - Calls before BASS_Init, after BASS_Free, or with handle 0 or an unknown handle
//   fail silently with the error values given below.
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
// Loads a module for its name and length only, quickly: without its samples or the
// playback set-up. BASS_ChannelPlay refuses such a module.
inline constexpr BassDword kBassMusicNoSample = 0x100000;

// Results of BASS_ChannelIsActive.
inline constexpr BassDword kBassActiveStopped = 0;
inline constexpr BassDword kBassActivePlaying = 1;
inline constexpr BassDword kBassActivePaused = 3;

inline constexpr BassDword kBassVersion = 0x00010002;

// The error result of BASS_MusicGetLength and BASS_ChannelGetPosition. Its low
// 32 bits (orders 0xFFFFFFFF) and low 16 bits (order 0xFFFF) never make the
// player's end test true.
inline constexpr BassQword kBassErrorQword = ~BassQword{0};

BassDword BASS_GetVersion();
// device 1 (or -1) = the default output device; freq 8000..192000 (0 = 44100).
// Nonzero on success; 0 when no output device opens, for any other device number,
// or when the library is already initialised.
BassBool BASS_Init(int device, BassDword freq, BassDword flags, void* window, const void* clsid);
// Closes the output and releases every module. 0 when not initialised.
BassBool BASS_Free();
// Loads a module into a new handle. mem 0: `file` is a zero-terminated path and
// `length` bytes from `offset` are read (0 = to the end of the file). mem nonzero:
// `file` points at the module data in memory (offset added, `length` bytes), which
// is copied. Only the first few kilobytes are read (or copied) of data whose
// header libopenmpt does not recognise, and nothing of a file over 256 MiB. flags:
// kBassMusicNonInter turns interpolation off, kBassMusicRamp keeps libopenmpt's volume ramping
// (without it: none); freq is ignored. Nonzero handle, or 0 on failure, including when the library
// is not initialised (BassLastError says why). The new module is stopped at its beginning.
HMUSIC BASS_MusicLoad(BassBool mem, const void* file, BassQword offset, BassDword length,
                      BassDword flags, BassDword freq);
// restart nonzero: from the beginning (also when playing, paused, stopped or
// ended). restart 0: resume where it was paused or stopped; 0 for an ended module
// (nothing is left to play). Nonzero on success.
BassBool BASS_ChannelPlay(BassDword handle, BassBool restart);
// Stops; the module stays loaded and keeps its position. An ended module stays ended.
BassBool BASS_ChannelStop(BassDword handle);
// Pauses a playing module; 0 when it is not playing.
BassBool BASS_ChannelPause(BassDword handle);
// 1 playing, 3 paused, 0 stopped or ended (or unknown handle).
BassDword BASS_ChannelIsActive(BassDword handle);
// The title (UTF-8, as libopenmpt gives it), empty when the module has none;
// nullptr for an unknown handle. Valid until the module is released.
const char* BASS_MusicGetName(HMUSIC handle);
// playlen 0: low 32 bits = number of orders in the sequence (trailing "---" entries
// not counted; at least 1, so the end test can hold for a module without orders).
// playlen nonzero: libopenmpt's estimate of the play length in bytes (see
// BASS_ChannelBytes2Seconds). kBassErrorQword for an unknown handle.
BassQword BASS_MusicGetLength(HMUSIC handle, BassBool playlen);
// Low 16 bits: current order; high 16 bits: current row (see the playback model for
// an ended module). kBassErrorQword for an unknown handle.
BassQword BASS_ChannelGetPosition(BassDword handle);
// Seconds that `pos` bytes of 16-bit stereo output last at the output rate
// (176400 bytes a second at 44100 Hz). -1 for an unknown handle.
double BASS_ChannelBytes2Seconds(BassDword handle, BassQword pos);

// --- Test and host support (not part of the player's interface) ---

// While on, BASS_Init succeeds without touching SDL or any output device; the
// mixer then advances only through BassRenderForTest and BassRenderSamplesForTest.
// Tests use it, and so do tools that load modules without playing them (the checker).
void BassUseNoDevice(bool on);
// Mixes this many frames (at the output rate) on the caller's thread and returns
// how many of them were non-silent. Only with no output device (else returns 0).
std::uint64_t BassRenderForTest(std::uint64_t frames);
// Like BassRenderForTest, but writes the interleaved stereo float output to `out`
// (2 * frames floats) and returns the number of frames written.
std::uint64_t BassRenderSamplesForTest(float* out, std::uint64_t frames);
// Frames the module has rendered since it was loaded or last restarted;
// kBassErrorQword for an unknown handle.
BassQword BassChannelFramesForTest(BassDword handle);
// Keeps the output going; never waits for a device. The host calls it when SDL
// reports an output device removed (SDL_AUDIODEVICEREMOVED with iscapture 0), and
// the player on every heartbeat: it costs next to nothing while the output works.
// Once the output device has gone, the playing module moves on silently by the
// time that passes between calls (so the player's end test still comes true at
// the module's end), and the default device is reopened on another thread: at
// once, then after 1 s, 2 s, 4 s ... up to every 30 s. A reopened device plays
// the module on from where it has got to.
void BassHandleDeviceLost();
// The host calls this when SDL reports an output device added: with no output
// open, the default device is tried at once.
void BassHandleDeviceAdded();
// Pauses the output device as if it had been unplugged (tests of the reopening).
void BassSimulateDeviceLossForTest();
// Milliseconds until the next attempt to reopen a lost device (0 when a device is
// open or an attempt is under way).
std::uint64_t BassMsUntilReopenForTest();
// Bytes BASS_MusicLoad has read from files since the process started.
std::uint64_t BassFileBytesReadForTest();
// Whether an output device is open now.
bool BassHasOutputDevice();
// A readable reason for the last failed call, e.g. why a module did not load.
const char* BassLastError();
