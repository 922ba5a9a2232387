// The command line: fernwick [OPTIONS] [ISSUE-FOLDER].
//
// Parsing never touches the window or the sound; main acts on the result before
// anything is opened, so a wrong command line costs nothing but one line of text.
#pragma once

#include <string>
#include <vector>

namespace fw::app {

// How the 1024x768 frame reaches the screen.
enum class Presentation {
  Automatic,  // switch the display to 1024x768; where that does not happen, scale
  Window,     // --window: a plain movable 1024x768 window, no mode switch, no scaling
  Scale,      // --scale: fill the screen scaled even where a mode switch would work
};

struct Options {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Presentation presentation = Presentation::Automatic;
  // --watch: what is on screen follows the issue folder as it is edited.
  bool watch = false;
  // The root of every content path, with a trailing "/"; empty: the program folder.
  std::string issueFolder;
  // For Action::Error: one line saying what is wrong, without the program's name.
  std::string error;
};

// argv[0] is skipped. A folder argument is checked to exist and to be a folder; with
// --watch, anything else (an archive) is refused with its own message: there is nothing
// to edit.
Options ParseCommandLine(const std::vector<std::string>& args);

// Usage text for --help, ending in a newline.
std::string UsageText();
// "fernwick 1.x.y", without a newline.
std::string VersionText();

}  // namespace fw::app
