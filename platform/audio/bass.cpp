// The library state lives in one Engine, created by BASS_Init and destroyed by
// BASS_Free. The Engine owns the modules (channels) and the SDL output; the SDL
// audio callback calls Engine::Mix, which renders the one current channel and adds
// the fading tail of whatever was paused, stopped or switched away from.
//
// Locking: SDL holds the device lock while the callback runs, so every UI call that
// touches the current channel, the tail or a module's libopenmpt state takes the
// same lock (SDL_LockAudioDevice). Loading and reading files happen outside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/audio/bass.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/module.h"
#include "platform/audio/probe.h"

namespace fw::audio {
namespace {

constexpr int kDefaultRate = 44100;
constexpr int kRampMilliseconds = 5;
constexpr std::size_t kChunkFrames = 1024;
constexpr std::uintmax_t kMaxModuleBytes = 256u << 20;
// A lost device is tried again after 1 s, 2 s, 4 s ... and then every 30 s.
constexpr Uint64 kFirstRetryMs = 1000;
constexpr Uint64 kLongestRetryMs = 30000;
// Time kept while no device is open is capped, so a stalled host does not make a
// module jump ahead by minutes.
constexpr Uint64 kMaxCatchUpMs = 2000;

enum class ChannelState { kStopped, kPlaying, kPaused, kEnded };

struct Channel {
  HMUSIC handle = 0;
  std::unique_ptr<Module> module;
  ChannelState state = ChannelState::kStopped;
  // libopenmpt has reported the end of the song; the channel ends once the mixer
  // has played what is left in the lookahead.
  bool song_over = false;
  // Frames of the module the mixer has played since it was loaded or restarted.
  std::uint64_t played = 0;
};

std::string& LastError() {
  static std::string error;
  return error;
}

BassBool Fail(std::string reason) {
  LastError() = std::move(reason);
  return 0;
}

bool use_no_device = false;
HMUSIC next_handle = 1;

HMUSIC NewHandle() {
  HMUSIC handle = next_handle++;
  if (next_handle == 0) next_handle = 1;
  return handle;
}

std::uint32_t PackPosition(int order, int row) {
  return (static_cast<std::uint32_t>(order) & 0xFFFF) |
         ((static_cast<std::uint32_t>(row) & 0xFFFF) << 16);
}

class Engine {
 public:
  explicit Engine(int rate)
      : rate_(rate),
        ramp_frames_(static_cast<std::size_t>(rate) * kRampMilliseconds / 1000),
        tail_(2 * ramp_frames_),
        lookahead_(2 * ramp_frames_),
        scratch_(2 * kChunkFrames) {}

  ~Engine() { CloseDevice(); }

  // SDL's audio subsystem is initialised on its own, so a missing sound card never
  // touches the video side; the open decides, because on Debian the init succeeds
  // with no device at all.
  bool OpenSubsystemAndDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Fail(std::string("SDL audio: ") + SDL_GetError());
      return false;
    }
    sdl_audio_ = true;
    return OpenDevice();
  }

  bool OpenDevice() {
    std::string error;
    device_ = OpenPausedDevice(&error);
    if (device_ == 0) {
      Fail(error);
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // Opens the default output, paused, so the callback cannot run until the
  // engine adopts it. Runs on the UI thread or on the opener thread.
  SDL_AudioDeviceID OpenPausedDevice(std::string* error) {
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Engine::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the device takes, so the mixer
    // always renders interleaved stereo float at our rate.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) *error = std::string("no audio output: ") + SDL_GetError();
    return id;
  }

  void CloseDevice() {
    if (opener_.joinable()) opener_.join();
    for (SDL_AudioDeviceID* id : {&device_, &opened_, &lost_}) {
      if (*id != 0) SDL_CloseAudioDevice(*id);
      *id = 0;
    }
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_ = false;
  }

  bool HasDevice() const { return device_ != 0; }

  HMUSIC Load(std::vector<std::byte> data, BassDword flags, const std::string& name) {
    ModuleSettings settings;
    settings.interpolate = (flags & kBassMusicNonInter) == 0;
    settings.ramping = (flags & kBassMusicRamp) != 0;
    settings.playable = (flags & kBassMusicNoSample) == 0;
    std::string error;
    std::unique_ptr<Module> module = Module::Load(data, settings, &error);
    if (!module) return Fail(name + ": " + error);
    auto channel = std::make_unique<Channel>();
    channel->handle = NewHandle();
    channel->module = std::move(module);
    const HMUSIC handle = channel->handle;

    Lock lock(*this);
    for (auto it = channels_.begin(); it != channels_.end();) {
      const ChannelState state = it->second->state;
      if (state == ChannelState::kStopped || state == ChannelState::kEnded) {
        if (current_ == it->second.get()) StopLocked(*current_);
        it = channels_.erase(it);
      } else {
        ++it;
      }
    }
    channels_.emplace(handle, std::move(channel));
    return handle;
  }

  Channel* Find(BassDword handle) {
    auto it = channels_.find(handle);
    if (it == channels_.end()) {
      Fail("unknown handle " + std::to_string(handle));
      return nullptr;
    }
    return it->second.get();
  }

  BassBool Play(Channel& channel, bool restart) {
    if (!channel.module->Playable()) return Fail("the module was loaded without its samples");
    KeepTimeUntilNow();
    Lock lock(*this);
    if (current_ && current_ != &channel) StopLocked(*current_);
    if (restart) {
      if (current_ == &channel) FlushLookaheadLocked();
      channel.module->Restart();
      channel.song_over = false;
      channel.played = 0;
    } else {
      if (channel.state == ChannelState::kEnded) return Fail("the module has ended");
      if (channel.state == ChannelState::kPlaying) return 1;
      fade_in_left_ = channel.played > 0 ? ramp_frames_ : 0;
    }
    channel.state = ChannelState::kPlaying;
    current_ = &channel;
    return 1;
  }

  BassBool Stop(Channel& channel) {
    KeepTimeUntilNow();
    Lock lock(*this);
    StopLocked(channel);
    return 1;
  }

  BassBool Pause(Channel& channel) {
    KeepTimeUntilNow();
    Lock lock(*this);
    if (channel.state != ChannelState::kPlaying) return Fail("the module is not playing");
    FlushLookaheadLocked();
    channel.state = channel.song_over ? ChannelState::kEnded : ChannelState::kPaused;
    return 1;
  }

  BassDword IsActive(Channel& channel) {
    Lock lock(*this);
    switch (channel.state) {
      case ChannelState::kPlaying:
        return kBassActivePlaying;
      case ChannelState::kPaused:
        return kBassActivePaused;
      default:
        return kBassActiveStopped;
    }
  }

  BassQword Position(Channel& channel) {
    Lock lock(*this);
    Module& module = *channel.module;
    if (channel.state == ChannelState::kEnded) {
      return PackPosition(module.LastOrder(), module.LastRow());
    }
    return PackPosition(module.Order(), module.Row());
  }

  std::uint64_t Played(Channel& channel) {
    Lock lock(*this);
    return channel.played;
  }

  // Bytes of the 16-bit stereo output a second, the unit of positions and lengths.
  double BytesPerSecond() const { return 4.0 * rate_; }
  int rate() const { return rate_; }

  // Renders on the caller's thread; only without a device, where nothing else mixes.
  std::uint64_t RenderOnDemand(float* out, std::uint64_t frames, std::uint64_t* audible) {
    std::uint64_t done = 0;
    while (done < frames) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, kChunkFrames));
      float* target = out ? out + 2 * done : scratch_.data();
      Mix(target, n);
      if (audible) {
        for (std::size_t i = 0; i < n; ++i) {
          if (std::fabs(target[2 * i]) >= 1.0f / 32768 ||
              std::fabs(target[2 * i + 1]) >= 1.0f / 32768) {
            ++*audible;
          }
        }
      }
      done += n;
    }
    return done;
  }

  // Called on every heartbeat and at SDL's device events. Notices a lost device,
  // keeps the module moving while there is none, and reopens one: at once when a
  // device was added, otherwise after a growing pause. Opening and closing happen
  // on a thread of their own (an audio server that does not answer can hold them
  // up for seconds); this thread only starts it and looks at its result.
  void KeepOutput(bool device_added) {
    if (!sdl_audio_) return;
    const Uint64 now = SDL_GetTicks64();
    if (device_ != 0) {
      if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return;
      LoseDevice(now);
    }
    KeepTime(now);
    if (opener_.joinable()) {
      if (!opener_done_.load()) {
        retry_at_once_ = retry_at_once_ || device_added;
        return;
      }
      opener_.join();
      if (opened_ != 0) {
        AdoptDevice();
        return;
      }
      Fail(opener_error_);
      next_attempt_ms_ = retry_at_once_ ? now : now + retry_ms_;
      retry_ms_ = std::min(2 * retry_ms_, kLongestRetryMs);
      retry_at_once_ = false;
    }
    if (device_added || now >= next_attempt_ms_) StartOpener();
  }

  void SimulateDeviceLoss() {
    if (device_ != 0) LoseDevice(SDL_GetTicks64());
  }

  // Milliseconds from now until the next attempt to reopen the output; 0 while
  // an attempt runs or a device is open.
  Uint64 MsUntilReopen() const {
    if (device_ != 0 || opener_.joinable()) return 0;
    const Uint64 now = SDL_GetTicks64();
    return next_attempt_ms_ > now ? next_attempt_ms_ - now : 0;
  }

 private:
  class Lock {
   public:
    explicit Lock(Engine& engine) : device_(engine.device_) {
      if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~Lock() {
      if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SDL_AudioDeviceID device_;
  };

  static void Callback(void* user, Uint8* stream, int bytes) {
    static_cast<Engine*>(user)->Mix(reinterpret_cast<float*>(stream),
                                    static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
  }

  // Runs on SDL's audio thread with the device locked (or on the caller's thread
  // with no device). Allocates nothing.
  //
  // The current channel is rendered a few milliseconds ahead into the lookahead,
  // so that pausing, stopping or switching can fade out sound that follows on
  // seamlessly from what was already played, without moving the module on.
  void Mix(float* out, std::size_t frames) {
    std::size_t done = 0;
    Channel* channel = current_;
    if (channel && channel->state == ChannelState::kPlaying) {
      done = std::min(frames, lookahead_frames_);
      std::copy_n(lookahead_.begin(), 2 * done, out);
      std::copy(lookahead_.begin() + 2 * done, lookahead_.begin() + 2 * lookahead_frames_,
                lookahead_.begin());
      lookahead_frames_ -= done;
      if (done < frames && !channel->song_over) {
        const std::size_t got = channel->module->Render(out + 2 * done, frames - done, rate_);
        if (got < frames - done) channel->song_over = true;
        done += got;
      }
      if (!channel->song_over && lookahead_frames_ < ramp_frames_) {
        const std::size_t want = ramp_frames_ - lookahead_frames_;
        const std::size_t got =
            channel->module->Render(lookahead_.data() + 2 * lookahead_frames_, want, rate_);
        if (got < want) channel->song_over = true;
        lookahead_frames_ += got;
      }
      for (std::size_t i = 0; i < done && fade_in_left_ > 0; ++i, --fade_in_left_) {
        const float gain = 1.0f - static_cast<float>(fade_in_left_) / ramp_frames_;
        out[2 * i] *= gain;
        out[2 * i + 1] *= gain;
      }
      channel->played += done;
      if (channel->song_over && lookahead_frames_ == 0) channel->state = ChannelState::kEnded;
    }
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
    const std::size_t from_tail = std::min(frames, tail_frames_);
    const float* tail = tail_.data() + 2 * (ramp_frames_ - tail_frames_);
    for (std::size_t i = 0; i < 2 * from_tail; ++i) out[i] += tail[i];
    tail_frames_ -= from_tail;
    for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }

  // Moves the lookahead of the current channel into the tail with falling gain;
  // the mixer plays the tail over whatever comes next.
  void FlushLookaheadLocked() {
    const std::size_t n = lookahead_frames_;
    // Keep what is left of an earlier tail, moved to the front.
    std::copy(tail_.end() - 2 * tail_frames_, tail_.end(), tail_.begin());
    std::fill(tail_.begin() + 2 * tail_frames_, tail_.end(), 0.0f);
    const float start_gain = 1.0f - static_cast<float>(fade_in_left_) / ramp_frames_;
    for (std::size_t i = 0; i < n; ++i) {
      const float gain = start_gain * static_cast<float>(n - i) / (n + 1);
      tail_[2 * i] += lookahead_[2 * i] * gain;
      tail_[2 * i + 1] += lookahead_[2 * i + 1] * gain;
    }
    tail_frames_ = std::max(tail_frames_, n);
    // The tail is read from its end backwards in Mix: align it there.
    std::copy_backward(tail_.begin(), tail_.begin() + 2 * tail_frames_, tail_.end());
    lookahead_frames_ = 0;
    fade_in_left_ = 0;
  }

  void StopLocked(Channel& channel) {
    if (current_ == &channel) {
      FlushLookaheadLocked();
      current_ = nullptr;
    }
    if (channel.state == ChannelState::kPlaying && channel.song_over) {
      channel.state = ChannelState::kEnded;
    } else if (channel.state != ChannelState::kEnded) {
      channel.state = ChannelState::kStopped;
    }
  }

  // The device stops calling the mixer at once; the opener closes it. From here
  // the heartbeat keeps the module's time.
  void LoseDevice(Uint64 now) {
    SDL_PauseAudioDevice(device_, 1);
    lost_ = device_;
    device_ = 0;
    clock_ms_ = now;
    next_attempt_ms_ = now;
    retry_ms_ = kFirstRetryMs;
  }

  void StartOpener() {
    const SDL_AudioDeviceID old = lost_;
    lost_ = 0;
    opened_ = 0;
    opener_done_ = false;
    opener_ = std::thread([this, old] {
      if (old != 0) SDL_CloseAudioDevice(old);
      opened_ = OpenPausedDevice(&opener_error_);
      // SDL keeps its error text per thread; a thread SDL did not start frees it here.
      SDL_TLSCleanup();
      opener_done_ = true;
    });
  }

  // The module goes on where the heartbeat's time keeping left it.
  void AdoptDevice() {
    device_ = opened_;
    opened_ = 0;
    retry_ms_ = kFirstRetryMs;
    retry_at_once_ = false;
    SDL_PauseAudioDevice(device_, 0);
  }

  // Without a device, the time up to a change of what plays belongs to what
  // played before it: a module starts its time when it starts, not when the
  // heartbeat next comes (loading it may take a while).
  void KeepTimeUntilNow() {
    if (sdl_audio_ && device_ == 0) KeepTime(SDL_GetTicks64());
  }

  void KeepTime(Uint64 now) {
    const Uint64 elapsed = std::min(now - clock_ms_, kMaxCatchUpMs);
    clock_ms_ = now;
    RenderOnDemand(nullptr, elapsed * rate_ / 1000, nullptr);
  }

  int rate_;
  std::size_t ramp_frames_;
  // The fading tail occupies the last tail_frames_ frames of tail_.
  std::vector<float> tail_;
  std::size_t tail_frames_ = 0;
  std::vector<float> lookahead_;
  std::size_t lookahead_frames_ = 0;
  std::size_t fade_in_left_ = 0;
  std::vector<float> scratch_;

  std::map<HMUSIC, std::unique_ptr<Channel>> channels_;
  // The channel the mixer renders: the one playing or paused, if any.
  Channel* current_ = nullptr;

  bool sdl_audio_ = false;
  SDL_AudioDeviceID device_ = 0;
  // Where the heartbeat's time keeping has got to while no device is open.
  Uint64 clock_ms_ = 0;
  // Reopening: a lost device waiting to be closed, the opener thread and what it
  // opened (0: nothing), and when to try next.
  SDL_AudioDeviceID lost_ = 0;
  std::thread opener_;
  std::atomic<bool> opener_done_{false};
  SDL_AudioDeviceID opened_ = 0;
  std::string opener_error_;
  Uint64 next_attempt_ms_ = 0;
  Uint64 retry_ms_ = kFirstRetryMs;
  bool retry_at_once_ = false;
};

std::unique_ptr<Engine>& TheEngine() {
  static std::unique_ptr<Engine> engine;
  return engine;
}

Channel* FindChannel(BassDword handle) {
  auto& engine = TheEngine();
  if (!engine) {
    Fail("the audio library is not initialised");
    return nullptr;
  }
  return engine->Find(handle);
}

std::uint64_t file_bytes_read = 0;

bool ReadExactly(int fd, std::byte* to, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const auto got = read(fd, to + done, static_cast<unsigned>(std::min<std::size_t>(bytes - done, 1u << 30)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  file_bytes_read += bytes;
  return true;
}

// Reads the module part of a file. A file too large is refused by its size, and
// one whose first bytes libopenmpt does not recognise after reading only those:
// a music folder may hold an archive or a video, and the automatic advance may
// come back to it again and again. (POSIX calls, which take UTF-8 names everywhere.)
bool ReadFile(const char* path, BassQword offset, BassDword length, std::vector<std::byte>* data) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(std::string(path) + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail(std::string(path) + ": " + std::strerror(errno));
  const auto end = static_cast<BassQword>(info.st_size);
  if (offset > end) return Fail(std::string(path) + ": offset beyond the end of the file");
  BassQword size = end - offset;
  if (length != 0) size = std::min<BassQword>(size, length);
  if (size > kMaxModuleBytes) return Fail(std::string(path) + ": larger than 256 MiB");
  const std::size_t head =
      std::min<std::size_t>(static_cast<std::size_t>(size), ProbeHeaderBytes());
  data->resize(head);
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 || !ReadExactly(fd, data->data(), head)) {
    return Fail(std::string(path) + ": read error");
  }
  if (ProbeModuleHeader(*data, size) == ProbeResult::kNotModule) {
    return Fail(std::string(path) + ": not a module libopenmpt can play");
  }
  data->resize(static_cast<std::size_t>(size));
  if (!ReadExactly(fd, data->data() + head, data->size() - head)) {
    return Fail(std::string(path) + ": read error");
  }
  return true;
}

}  // namespace
}  // namespace fw::audio

using fw::audio::FindChannel;
using fw::audio::TheEngine;

BassDword BASS_GetVersion() {
  return kBassVersion;
}

BassBool BASS_Init(int device, BassDword freq, BassDword, void*, const void*) {
  auto& engine = TheEngine();
  if (engine) return fw::audio::Fail("the audio library is already initialised");
  if (device != 1 && device != -1) {
    return fw::audio::Fail("device " + std::to_string(device) + " is not the default output");
  }
  if (freq == 0) freq = fw::audio::kDefaultRate;
  if (freq < 8000 || freq > 192000) {
    return fw::audio::Fail("unsupported output rate " + std::to_string(freq));
  }
  auto created = std::make_unique<fw::audio::Engine>(static_cast<int>(freq));
  if (!fw::audio::use_no_device && !created->OpenSubsystemAndDevice()) return 0;
  engine = std::move(created);
  return 1;
}

BassBool BASS_Free() {
  auto& engine = TheEngine();
  if (!engine) return fw::audio::Fail("the audio library is not initialised");
  // The device closes first, so the callback never sees a released module.
  engine->CloseDevice();
  engine.reset();
  return 1;
}

HMUSIC BASS_MusicLoad(BassBool mem, const void* file, BassQword offset, BassDword length,
                      BassDword flags, BassDword) {
  auto& engine = TheEngine();
  if (!engine) return fw::audio::Fail("the audio library is not initialised");
  if (!file) return fw::audio::Fail("no module given");
  std::vector<std::byte> data;
  std::string name;
  if (mem) {
    if (length == 0) return fw::audio::Fail("module in memory: length 0");
    const auto* begin = static_cast<const std::byte*>(file) + offset;
    const std::span<const std::byte> head(
        begin, std::min<std::size_t>(length, fw::audio::ProbeHeaderBytes()));
    if (fw::audio::ProbeModuleHeader(head, length) == fw::audio::ProbeResult::kNotModule) {
      return fw::audio::Fail("module in memory: not a module libopenmpt can play");
    }
    data.assign(begin, begin + length);
    name = "module in memory";
  } else {
    name = static_cast<const char*>(file);
    if (!fw::audio::ReadFile(name.c_str(), offset, length, &data)) return 0;
  }
  return engine->Load(std::move(data), flags, name);
}

BassBool BASS_ChannelPlay(BassDword handle, BassBool restart) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->Play(*channel, restart != 0) : 0;
}

BassBool BASS_ChannelStop(BassDword handle) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->Stop(*channel) : 0;
}

BassBool BASS_ChannelPause(BassDword handle) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->Pause(*channel) : 0;
}

BassDword BASS_ChannelIsActive(BassDword handle) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->IsActive(*channel) : kBassActiveStopped;
}

const char* BASS_MusicGetName(HMUSIC handle) {
  auto* channel = FindChannel(handle);
  return channel ? channel->module->Title().c_str() : nullptr;
}

BassQword BASS_MusicGetLength(HMUSIC handle, BassBool playlen) {
  auto* channel = FindChannel(handle);
  if (!channel) return kBassErrorQword;
  const fw::audio::Module& module = *channel->module;
  if (!playlen) return static_cast<BassQword>(std::max(1, module.NumOrders()));
  const double frames = std::round(module.DurationSeconds() * TheEngine()->rate());
  return static_cast<BassQword>(std::max(0.0, frames)) * 4;
}

BassQword BASS_ChannelGetPosition(BassDword handle) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->Position(*channel) : kBassErrorQword;
}

double BASS_ChannelBytes2Seconds(BassDword handle, BassQword pos) {
  auto* channel = FindChannel(handle);
  return channel ? static_cast<double>(pos) / TheEngine()->BytesPerSecond() : -1.0;
}

void BassUseNoDevice(bool on) {
  fw::audio::use_no_device = on;
}

std::uint64_t BassRenderForTest(std::uint64_t frames) {
  auto& engine = TheEngine();
  if (!engine || engine->HasDevice()) return 0;
  std::uint64_t audible = 0;
  engine->RenderOnDemand(nullptr, frames, &audible);
  return audible;
}

std::uint64_t BassRenderSamplesForTest(float* out, std::uint64_t frames) {
  auto& engine = TheEngine();
  if (!engine || engine->HasDevice() || !out) return 0;
  return engine->RenderOnDemand(out, frames, nullptr);
}

BassQword BassChannelFramesForTest(BassDword handle) {
  auto* channel = FindChannel(handle);
  return channel ? TheEngine()->Played(*channel) : kBassErrorQword;
}

void BassHandleDeviceLost() {
  if (auto& engine = TheEngine()) engine->KeepOutput(false);
}

void BassHandleDeviceAdded() {
  if (auto& engine = TheEngine()) engine->KeepOutput(true);
}

std::uint64_t BassMsUntilReopenForTest() {
  auto& engine = TheEngine();
  return engine ? engine->MsUntilReopen() : 0;
}

void BassSimulateDeviceLossForTest() {
  if (auto& engine = TheEngine()) engine->SimulateDeviceLoss();
}

std::uint64_t BassFileBytesReadForTest() {
  return fw::audio::file_bytes_read;
}

bool BassHasOutputDevice() {
  auto& engine = TheEngine();
  return engine && engine->HasDevice();
}

const char* BassLastError() {
  return fw::audio::LastError().c_str();
}
