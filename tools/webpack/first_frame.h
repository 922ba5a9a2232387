// The first frame of an issue as the desktop draws it: the window built and shown
// over the issue folder, with no window on screen and no sound.
#pragma once

#include <string>

namespace fw::webpack {

// Writes the 1024x768 frame to `png`; throws std::runtime_error on failure.
void WriteFirstFrame(const std::string& issueFolder, const std::string& png);

}  // namespace fw::webpack
