#include "platform/audio/module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace fw::audio {
namespace {

std::string TakeString(const char* text) {
  std::string result = text ? text : "";
  openmpt_free_string(text);
  return result;
}

}  // namespace

std::string Utf8ToCp1252(const std::string& text) {
  // The code points of bytes 0x80-0x9F in Windows-1252 (0 = unassigned).
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? lead & 0x1F
                  : extra == 2 ? lead & 0x0F
                               : lead & 0x07;
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += valid ? extra + 1 : 1;
    char byte = '?';
    if (valid && (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))) {
      byte = static_cast<char>(cp);
    } else if (valid) {
      for (int k = 0; k < 32; ++k) {
        if (kHigh[k] != 0 && kHigh[k] == cp) byte = static_cast<char>(0x80 + k);
      }
    }
    out += byte;
  }
  return out;
}

std::unique_ptr<Module> Module::Load(std::span<const std::byte> data,
                                     const ModuleSettings& settings, std::string* error) {
  int code = 0;
  const char* message = nullptr;
  // The log and error functions keep libopenmpt from writing to stderr; the
  // reason for a refusal comes back through `message`.
  openmpt_module* mod = openmpt_module_create_from_memory2(
      data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store, nullptr,
      &code, &message, nullptr);
  if (!mod) {
    std::string reason = TakeString(message);
    *error = "not a module libopenmpt can play" + (reason.empty() ? "" : " (" + reason + ")");
    return nullptr;
  }
  openmpt_free_string(message);
  std::unique_ptr<Module> module(new Module(mod));

  const bool configured =
      openmpt_module_set_repeat_count(mod, 0) &&
      openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                      settings.interpolate ? 0 : 1) &&
      openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                      settings.ramping ? -1 : 0) &&
      openmpt_module_ctl_set_boolean(mod, "render.resampler.emulate_amiga", 0) &&
      openmpt_module_ctl_set_text(mod, "play.at_end", "stop") &&
      openmpt_module_select_subsong(mod, 0);
  if (!configured) {
    *error = "libopenmpt refused the playback settings";
    return nullptr;
  }

  module->num_orders_ = std::max(0, static_cast<int>(openmpt_module_get_num_orders(mod)));
  module->last_order_ = std::max(0, module->num_orders_ - 1);
  const int pattern = openmpt_module_get_order_pattern(mod, module->last_order_);
  module->last_row_ =
      std::max(0, static_cast<int>(openmpt_module_get_pattern_num_rows(mod, pattern)) - 1);
  module->duration_seconds_ = openmpt_module_get_duration_seconds(mod);
  // Titles are 8-bit text of the system's code page, as everywhere in the program.
  module->title_ = Utf8ToCp1252(TakeString(openmpt_module_get_metadata(mod, "title")));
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
