/*
 * Turns the command line into an Options value that says what to do and on which issue, and
 * supplies the usage and version texts. Parsing has two stages: a loop reads the arguments from
 * left to right, then the one operand is looked up on disk and becomes either a folder or an
 * archive. Nothing is printed here and the process is not ended; an error travels back as an
 * action with its message, which main prints before it returns 2.
 */
#include "app/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/version.h"

namespace fw::app {

namespace {

// Starts from fresh Options, so settings read before the error, such as --watch, are dropped.
Options Fail(std::string error) {
  Options options;
  options.action = Options::Action::Error;
  options.error = std::move(error);
  return options;
}

}  // namespace

// args[0] is the program's name and is skipped. When both --window and --scale are given, the
// later one wins.
Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  bool haveFolder = false;
  bool onlyOperands = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!onlyOperands && arg == "--") {
      // From here on a leading dash means nothing special, so "-- -x" names a folder called -x,
      // and a second "--" is itself an operand.
      onlyOperands = true;
    } else if (!onlyOperands && (arg == "--help" || arg == "-h")) {
      // Help and version win over anything else on the line, as users expect.
      options.action = Options::Action::Help;
      // Returns before the operand is looked up, so help appears even after the name of a folder
      // that does not exist.
      return options;
    } else if (!onlyOperands && (arg == "--version" || arg == "-V")) {
      options.action = Options::Action::Version;
      return options;
    } else if (!onlyOperands && arg == "--window") {
      options.presentation = Presentation::Window;
    } else if (!onlyOperands && arg == "--scale") {
      options.presentation = Presentation::Scale;
    } else if (!onlyOperands && arg == "--watch") {
      options.watch = true;
    } else if (!onlyOperands && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this test and counts as an operand.
      return Fail("unknown option '" + arg + "' (try --help)");
    } else if (haveFolder) {
      return Fail("more than one issue folder given: '" + options.issueFolder + "' and '" + arg +
                  "'");
    } else {
      // A flag of its own is needed because an empty argument is also an operand: it must not pass
      // for no folder at all.
      haveFolder = true;
      options.issueFolder = arg;
    }
  }
  if (haveFolder) {
    // To main an empty issueFolder means the program's own folder, so an empty name is refused
    // here. The back() call below also needs a character to read.
    if (options.issueFolder.empty()) return Fail("the issue folder is an empty name");
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (stat(options.issueFolder.c_str(), &info) != 0) {
      return Fail("cannot open issue folder '" + options.issueFolder +
                  "': " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode) && options.watch) {
      return Fail("--watch follows an issue folder as it is edited; '" + options.issueFolder +
                  "' is not a folder, so there is nothing to edit");
    }
    if (!S_ISDIR(info.st_mode)) {
      // Whatever is not a folder is taken for an archive, and its content is left to the unpacker
      // to judge. A moved-from string has no specified value, hence the explicit clear.
      options.issueArchive = std::move(options.issueFolder);
      options.issueFolder.clear();
      return options;
    }
    // FormEnvironment wants a trailing separator: "issue" becomes "issue/", while "issue/" stays
    // as it is.
    if (options.issueFolder.back() != '/') options.issueFolder += '/';
  }
  return options;
}

// The text repeats facts settled elsewhere, such as the unpacking limits and the three lamps, and
// must be changed along with them.
std::string UsageText() {
  return "Usage: fernwick [OPTIONS] [ISSUE-FOLDER | ISSUE-ARCHIVE]\n"
         "Show one issue of a disk magazine: its music, text-art pages and pictures.\n"
         "\n"
         "ISSUE-FOLDER holds tidewell.png and MAG/; without it, the folder of the\n"
         "program is read.\n"
         "\n"
         "ISSUE-ARCHIVE is the issue packed as zip, 7z, lha, rar or tar (plain, gz, bz2,\n"
         "xz, lzma, lz, zst, lz4 or Z), known by its content. It is unpacked into a\n"
         "private folder, which is removed when the program ends; the issue is the\n"
         "archive's top or the shallowest folder in it with tidewell.png or MAG/.\n"
         "Entries that could lead outside it (absolute paths, \"..\", links, devices)\n"
         "and entries that cannot be read are left out and named on standard error.\n"
         "At most 2 GiB and 100000 entries and folders are unpacked.\n"
         "\n"
         "Options:\n"
         "  --window     a plain, movable 1024x768 window: no mode switch, no scaling\n"
         "  --scale      fill the screen with the frame scaled, even where the display\n"
         "               could switch to 1024x768\n"
         "  --watch      follow the issue folder as it is edited: lists, playlist and\n"
         "               the page or picture on screen change with the files\n"
         "  -h, --help   print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "\n"
         "Without --window or --scale the display is switched to 1024x768 where it can\n"
         "be; elsewhere (Wayland, a refused mode) the frame is scaled to fill the screen.\n"
         "\n"
         "Using it (man fernwick tells more):\n"
         "  menu         ASCII, MUSIC and HIRES list a section's categories; press a\n"
         "               name to list its files at the upper right, and a file to open\n"
         "               it (its line turns red); INFO shows the start page again\n"
         "  three lamps  under the file list: the category has more than ten files\n"
         "  pages        scroll by the arrows beside them, Up, Down, Page Up, Page\n"
         "               Down, the wheel and the thumb\n"
         "  pictures     shown uncut at their own size: a large one with its top-left\n"
         "               part in the box (its middle once a smaller picture was\n"
         "               shown); Up and Down step through the category; a click shows\n"
         "               the picture centred over the whole screen, another closes it\n"
         "  transport    previous, play (from the start), pause, stop, next\n"
         "  rabbit       lower left: quit\n"
         "  error box    Return, Space, Escape or OK closes it\n";
}

std::string VersionText() {
  // Building a std::string first makes + join text, which two character pointers cannot do.
  return std::string("fernwick ") + kVersion;
}

}  // namespace fw::app
