// One loaded tracker module on libopenmpt, set up the way the player wants it
// played: sub-song 0, once through, a hard stop at the end of the song.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct openmpt_module;

namespace fw::audio {

struct ModuleSettings {
  // false: no interpolation (filter length 1); true: libopenmpt's default filter.
  bool interpolate = false;
  // true: libopenmpt's default volume ramping; false: none.
  bool ramping = true;
  // false: loaded for its title and length only; the samples and the settings above
  // are skipped, and the module cannot be played.
  bool playable = true;
};

class Module {
 public:
  // Returns nullptr and a readable reason in *error when libopenmpt refuses the
  // data or one of the settings.
  static std::unique_ptr<Module> Load(std::span<const std::byte> data,
                                      const ModuleSettings& settings, std::string* error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Renders up to `frames` interleaved stereo float frames. Fewer frames than
  // asked (possibly none) means the song has ended; later calls render nothing
  // until Restart.
  std::size_t Render(float* interleaved_stereo, std::size_t frames, int rate);
  // Back to the start of sub-song 0.
  void Restart();

  int Order();
  int Row();
  // Orders of the sequence as libopenmpt counts them (trailing "---" entries excluded).
  int NumOrders() const { return num_orders_; }
  // The last order of the sequence and the last row of its pattern (0 when the
  // pattern is not stored): where the player expects the position once the song ended.
  int LastOrder() const { return last_order_; }
  int LastRow() const { return last_row_; }
  // The title as libopenmpt gives it, in UTF-8.
  const std::string& Title() const { return title_; }
  bool Playable() const { return playable_; }
  double DurationSeconds() const { return duration_seconds_; }

 private:
  explicit Module(openmpt_module* mod) : mod_(mod) {}

  openmpt_module* mod_;
  int num_orders_ = 0;
  int last_order_ = 0;
  int last_row_ = 0;
  double duration_seconds_ = 0;
  std::string title_;
  bool playable_ = true;
};

}  // namespace fw::audio
