// fernwick-modgen: writes the sample issue's music and test modules.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/modgen/fixtures.h"
#include "tools/modgen/tunes.h"
#include "tools/modgen/writer.h"

namespace {

using fw::modgen::Format;

const char kUsage[] =
    "usage:\n"
    "  fernwick-modgen list\n"
    "  fernwick-modgen tune FILE OUT\n"
    "  fernwick-modgen sample-issue MUSIC_DIR\n"
    "  fernwick-modgen fixture mod|s3m|xm|it OUT [--title TEXT | --long-title]\n"
    "                  [--orders N] [--loop-to-start] [--channels N] [--speed N] [--tempo N]\n"
    "  fernwick-modgen broken mod|s3m|xm|it truncated|garbage OUT\n";

// Returns 1 so that callers can report and leave in one statement; main keeps 2 for usage errors.
int Fail(const std::string& message) {
  std::fprintf(stderr, "fernwick-modgen: %s\n", message.c_str());
  return 1;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
               std::string* error) {
  std::error_code ec;
  // A bare file name has no parent to create. An error here is not reported through ec, since the
  // open below then fails and sets the message.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// Stores the value only on success, so a refused option leaves its default alone. Overflowing text
// is clamped by strtol to the limits of long and then fails the callers' ranges.
bool ParseInt(const std::string& text, int low, int high, int* value) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // An empty string needs its own test, because strtol would return 0 with end at the terminator.
  // "12x" stops at the x and is refused.
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

int WriteTune(const fw::modgen::TuneInfo& tune, const std::filesystem::path& out) {
  fw::modgen::Song song;
  fw::modgen::ComposeSampleTune(tune.fileName_, &song);
  fw::modgen::WriteResult result = fw::modgen::WriteModule(song, tune.format_);
  // Checked before the file is opened, so a tune that can't be encoded leaves an existing output
  // untouched.
  if (!result.Ok()) return Fail(tune.fileName_ + ": " + result.error_);
  std::string error;
  if (!WriteFile(out, result.bytes_, &error)) return Fail(error);
  return 0;
}

// Takes the format and output path first, then options in any order; a repeated option overrides
// the earlier one. Nothing is written until all of them have parsed.
int Fixture(const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail("fixture needs a format and an output path");
  auto format = fw::modgen::FormatFromName(args[0]);
  if (!format) return Fail("unknown format '" + args[0] + "'");
  fw::modgen::FixtureOptions options;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // A value option in last place has nothing to consume, so it falls through to the final branch
    // and is reported as incomplete.
    bool hasValue = i + 1 < args.size();
    if (flag == "--title" && hasValue) {
      // The increment consumes the value, so the loop doesn't read it as an option, even if it
      // starts with dashes.
      options.title_ = args[++i];
    } else if (flag == "--long-title") {
      options.title_ = fw::modgen::LongTitle(200);
    } else if (flag == "--loop-to-start") {
      options.loopToStart_ = true;
    } else if (flag == "--orders" && hasValue) {
      if (!ParseInt(args[++i], 1, 256, &options.orders_)) return Fail("--orders takes 1 to 256");
    } else if (flag == "--channels" && hasValue) {
      if (!ParseInt(args[++i], 1, 64, &options.channels_)) return Fail("--channels takes 1 to 64");
    } else if (flag == "--speed" && hasValue) {
      if (!ParseInt(args[++i], 1, 31, &options.speed_)) return Fail("--speed takes 1 to 31");
    } else if (flag == "--tempo" && hasValue) {
      if (!ParseInt(args[++i], 32, 255, &options.tempo_)) return Fail("--tempo takes 32 to 255");
    } else {
      return Fail("unknown or incomplete option '" + flag + "'");
    }
  }
  fw::modgen::WriteResult result =
      fw::modgen::WriteModule(fw::modgen::MakeFixtureSong(options), *format);
  if (!result.Ok()) return Fail(result.error_);
  std::string error;
  if (!WriteFile(args[1], result.bytes_, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = args[0];
  // With the command removed, the size checks below count operands only. It had to be copied
  // first, because erasing shifts the elements.
  args.erase(args.begin());
  if (command == "list" && args.empty()) {
    for (const auto& tune : fw::modgen::SampleTunes()) {
      std::printf("%s/%s\t%s\n", tune.category_.c_str(), tune.fileName_.c_str(),
                  tune.title_.c_str());
    }
    return 0;
  }
  if (command == "tune" && args.size() == 2) {
    for (const auto& tune : fw::modgen::SampleTunes()) {
      // Needs an exact match with the file name alone, without the category that `list` prints
      // before it.
      if (tune.fileName_ == args[0]) return WriteTune(tune, args[1]);
    }
    return Fail("no tune named '" + args[0] + "' (see 'fernwick-modgen list')");
  }
  if (command == "sample-issue" && args.size() == 1) {
    for (const auto& tune : fw::modgen::SampleTunes()) {
      // Gives MUSIC_DIR/category/file, and WriteFile creates the folders. The first failure ends
      // the run, leaving the files already written.
      int rc = WriteTune(tune, std::filesystem::path(args[0]) / tune.category_ / tune.fileName_);
      if (rc != 0) return rc;
    }
    return 0;
  }
  // Fixture checks its own argument count and fails with 1, whereas the other commands with a
  // wrong count drop through to the usage text and 2.
  if (command == "fixture") return Fixture(args);
  if (command == "broken" && args.size() == 3) {
    auto format = fw::modgen::FormatFromName(args[0]);
    if (!format) return Fail("unknown format '" + args[0] + "'");
    // Left unset here because each branch below either assigns it or returns.
    fw::modgen::Breakage breakage;
    if (args[1] == "truncated") {
      breakage = fw::modgen::Breakage::kTruncated;
    } else if (args[1] == "garbage") {
      breakage = fw::modgen::Breakage::kGarbage;
    } else {
      return Fail("broken takes 'truncated' or 'garbage'");
    }
    std::string error;
    if (!WriteFile(args[2], fw::modgen::MakeBrokenModule(*format, breakage), &error)) {
      return Fail(error);
    }
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
