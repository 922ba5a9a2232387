/*
 * Folds libopenmpt's header probe into three outcomes: only its explicit success and failure codes
 * decide, and any other result leaves the question open. Logging is silenced, and no state is kept
 * between calls.
 */
#include "platform/audio/probe.h"

#include <libopenmpt/libopenmpt.h>

namespace fw::audio {

std::size_t ProbeHeaderBytes() {
  return openmpt_probe_file_header_get_recommended_size();
}

ProbeResult ProbeModuleHeader(std::span<const std::byte> header, std::uint64_t file_size) {
  int code = 0;
  const char* message = nullptr;
  const int result = openmpt_probe_file_header(
      OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, header.data(), header.size(), file_size,
      openmpt_log_func_silent, nullptr, openmpt_error_func_store, nullptr, &code, &message);
  // The string comes from libopenmpt's allocator, so libopenmpt's own function must release it.
  openmpt_free_string(message);
  switch (result) {
    case OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS:
      return ProbeResult::kModule;
    case OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE:
      return ProbeResult::kNotModule;
    default:
      // Wanting more data, or an internal error: leave the decision to the load.
      return ProbeResult::kUndecided;
  }
}

}  // namespace fw::audio
