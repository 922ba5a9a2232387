// The command line: fernwick [OPTIONS] [ISSUE-FOLDER | ISSUE-ARCHIVE].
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
  // An archive given instead of a folder; main unpacks it and sets issueFolder.
  std::string issueArchive;
  // For Action::Error: one line saying what is wrong, without the program's name.
  std::string error;
};

// argv[0] is skipped. An issue argument is checked to exist; one that is not a folder is
// taken as an archive, whatever its name, except with --watch, which refuses it with its
// own message: there is nothing to edit.
Options ParseCommandLine(const std::vector<std::string>& args);

// Usage text for --help, ending in a newline.
std::string UsageText();
// "fernwick 1.x.y", without a newline.
std::string VersionText();

}  // namespace fw::app
