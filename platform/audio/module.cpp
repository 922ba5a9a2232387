#include "platform/audio/module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

#include "platform/breath/breath.h"

namespace fw::audio {
namespace {

std::string TakeString(const char* text) {
  std::string result = text ? text : "";
  openmpt_free_string(text);
  return result;
}

}  // namespace

std::unique_ptr<Module> Module::Load(std::span<const std::byte> data,
                                     const ModuleSettings& settings, std::string* error) {
  int code = 0;
  const char* message = nullptr;
  // A module loaded for its title only skips its samples.
  const openmpt_module_initial_ctl titleOnly[] = {{"load.skip_samples", "1"}, {nullptr, nullptr}};
  // The log and error functions keep libopenmpt from writing to stderr; the
  // reason for a refusal comes back through `message`.
  openmpt_module* mod = openmpt_module_create_from_memory2(
      data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store, nullptr,
      &code, &message, settings.playable ? nullptr : titleOnly);
  if (!mod) {
    std::string reason = TakeString(message);
    *error = "not a module libopenmpt can play" + (reason.empty() ? "" : " (" + reason + ")");
    return nullptr;
  }
  openmpt_free_string(message);
  std::unique_ptr<Module> module(new Module(mod));
  breath::LetPageBreathe();
  module->playable_ = settings.playable;

  // The playback settings rebuild libopenmpt's resampler tables, which costs far more
  // than reading a small module; a module that is never played skips them.
  const bool configured =
      openmpt_module_set_repeat_count(mod, 0) &&
      (!settings.playable ||
       (openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                        settings.interpolate ? 0 : 1) &&
        openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                        settings.ramping ? -1 : 0) &&
        openmpt_module_ctl_set_boolean(mod, "render.resampler.emulate_amiga", 0) &&
        openmpt_module_ctl_set_text(mod, "play.at_end", "stop"))) &&
      openmpt_module_select_subsong(mod, 0);
  if (!configured) {
    *error = "libopenmpt refused the playback settings";
    return nullptr;
  }
  breath::LetPageBreathe();

  module->num_orders_ = std::max(0, static_cast<int>(openmpt_module_get_num_orders(mod)));
  module->last_order_ = std::max(0, module->num_orders_ - 1);
  const int pattern = openmpt_module_get_order_pattern(mod, module->last_order_);
  module->last_row_ =
      std::max(0, static_cast<int>(openmpt_module_get_pattern_num_rows(mod, pattern)) - 1);
  module->duration_seconds_ = openmpt_module_get_duration_seconds(mod);
  // UTF-8, as libopenmpt gives it: the title line draws UTF-8.
  module->title_ = TakeString(openmpt_module_get_metadata(mod, "title"));
  return module;
}

Module::~Module() {
  openmpt_module_destroy(mod_);
}

std::size_t Module::Render(float* interleaved_stereo, std::size_t frames, int rate) {
  if (frames == 0) return 0;
  return openmpt_module_read_interleaved_float_stereo(mod_, rate, frames, interleaved_stereo);
}

void Module::Restart() {
  openmpt_module_select_subsong(mod_, 0);
}

int Module::Order() {
  return openmpt_module_get_current_order(mod_);
}

int Module::Row() {
  return openmpt_module_get_current_row(mod_);
}

}  // namespace fw::audio
