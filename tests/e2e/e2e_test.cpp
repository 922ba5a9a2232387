// End-to-end tests: the real program in a real window.
//
// Each test starts the built program from a copy of its program folder on a
// private display server with no window manager (Xvfb, Xorg with the dummy
// driver, or weston), drives it with xdotool and reads the screen with xwd and
// ImageMagick. Every check polls for what it expects
// until a deadline, so a slow machine makes a test slower, not flaky.
//
// Usage: e2e_tests --program=<program folder> [--assets=<skin pictures folder>]
//                  [--package=<folder of the Debian package>]
// Exits with 77 (skipped) when Xvfb, xdotool, xwd or convert is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_tools.h"

namespace fw::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

fs::path g_programDir;  // the built program folder (binary beside tidewell.png and MAG/)
fs::path g_assetsDir;   // the skin pictures the program has compiled in
fs::path g_lsanSuppressions;
fs::path g_packageDir;  // where scripts/package.sh leaves the Debian package

constexpr int kWidth = 1024, kHeight = 768;
// Generous: a sanitizer build on a busy two-core machine starts slowly.
constexpr auto kStartLimit = seconds(90);
constexpr auto kReactLimit = seconds(30);
// A spot over the bare skin where the pointer lights nothing.
constexpr int kRestX = 120, kRestY = 400;

struct Rect {
  int left, top, width, height;
};
constexpr Rect kMusicButton{355, 108, 116, 34};
constexpr Rect kRabbit{0, 613, 97, 84};
constexpr Rect kViewport{192, 184, 640, 473};

// ---- Processes.

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and returns what it wrote to standard output, or
// nothing when it failed.
std::optional<std::string> Capture(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 65536> buffer;
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    out.append(buffer.data(), n);
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string Xdotool(const std::string& args) {
  return Capture("xdotool " + args + " 2>/dev/null").value_or("");
}

// A child process started with fork and exec. The arguments and environment are
// prepared before the fork so the child only calls what is safe there.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  // fd3 (or -1) becomes the child's descriptor 3; output goes to logPath.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const fs::path& workDir, const fs::path& logPath, int fd3 = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& extra : extraEnv) {
      const std::string key = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
      env.push_back(extra);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) return false;

    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(log, 1);
      dup2(log, 2);
      if (fd3 >= 0) dup2(fd3, 3);
      if (chdir(workDir.c_str()) != 0) _exit(126);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
    close(log);
    status_.reset();
    return pid_ > 0;
  }

  pid_t Pid() const { return pid_; }

  // True once the process has ended; its wait status is then in Status().
  bool Ended() {
    if (status_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }
  int Status() const { return status_.value_or(-1); }

  void Signal(int sig) {
    if (pid_ > 0 && !Ended()) kill(pid_, sig);
  }
  void Kill() {
    if (pid_ <= 0 || Ended()) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

template <class Condition>
bool WaitFor(Condition condition, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(100));
  }
}

std::string Describe(int waitStatus) {
  if (WIFEXITED(waitStatus)) return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  if (WIFSIGNALED(waitStatus)) return std::string("signal ") + strsignal(WTERMSIG(waitStatus));
  return "wait status " + std::to_string(waitStatus);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Pictures.

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Image&) const = default;
};

// Reads a binary PPM (P6, 8-bit) as ImageMagick writes it, header comments
// included.
std::optional<Image> ParsePpm(const std::string& data) {
  std::size_t pos = 0;
  auto field = [&]() -> std::string {
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const std::size_t begin = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(begin, pos - begin);
  };
  const std::string magic = field();
  const int width = std::atoi(field().c_str());
  const int height = std::atoi(field().c_str());
  const int maxValue = std::atoi(field().c_str());
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
  const std::size_t start = pos + 1;  // one blank ends the header
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (data.size() < start + count * 3) return std::nullopt;
  Image image{width, height, std::vector<std::uint32_t>(count)};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + start);
  for (std::size_t i = 0; i < count; ++i, p += 3) image.rgb[i] = p[0] << 16 | p[1] << 8 | p[2];
  return image;
}

// An area of the screen (by default the designed window's), pixel for pixel.
std::optional<Image> Screenshot(const Rect& area = Rect{0, 0, kWidth, kHeight}) {
  const auto ppm = Capture("xwd -root -silent | convert xwd:- -crop " + std::to_string(area.width) +
                           "x" + std::to_string(area.height) + "+" + std::to_string(area.left) +
                           "+" + std::to_string(area.top) + " +repage ppm:- 2>/dev/null");
  if (!ppm) return std::nullopt;
  return ParsePpm(*ppm);
}

// One window's picture (xwd -id), whatever lies above or around it.
std::optional<Image> WindowShot(const std::string& window) {
  const auto ppm = Capture("xwd -id " + window + " -silent | convert xwd:- ppm:- 2>/dev/null");
  if (!ppm) return std::nullopt;
  return ParsePpm(*ppm);
}

std::optional<Image> LoadPicture(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  const auto ppm = Capture("convert " + Quote(path.string()) + " ppm:- 2>/dev/null");
  if (!ppm) return std::nullopt;
  return ParsePpm(*ppm);
}

// How far a region of a screenshot is from a picture placed at the region's
// top-left: the mean difference per channel, and the share of pixels with a
// channel more than 24 apart. JPEG decoders may round differently, so equal
// means "both small", not "zero".
struct Difference {
  double mean = 0;
  double farShare = 0;
  bool Close() const { return mean <= 3.0 && farShare <= 0.01; }
  bool None() const { return mean == 0; }
};

Difference Compare(const Image& shot, const Rect& region, const Image& picture, int px = 0,
                   int py = 0) {
  Difference d;
  long total = 0, far = 0, pixels = 0;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      const std::uint32_t a = shot.At(region.left + x, region.top + y);
      const std::uint32_t b = picture.At(px + x, py + y);
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        const int delta =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        total += delta;
        worst = std::max(worst, delta);
      }
      far += worst > 24;
      ++pixels;
    }
  }
  d.mean = static_cast<double>(total) / (pixels * 3);
  d.farShare = static_cast<double>(far) / pixels;
  return d;
}

// The frame shown scaled: `shot` holds it at (left, top), `scale` output
// pixels per frame pixel. Compares a region of the frame with a picture placed
// at the region's top-left, reading the screen at the middle of each frame
// pixel. Linear filtering blurs edges a little, so compare the means.
double ScaledMeanDifference(const Image& shot, int left, int top, double scale, const Rect& region,
                            const Image& picture, int px = 0, int py = 0) {
  long total = 0, count = 0;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      const int sx = left + static_cast<int>((region.left + x + 0.5) * scale);
      const int sy = top + static_cast<int>((region.top + y + 0.5) * scale);
      const std::uint32_t a = shot.At(sx, sy);
      const std::uint32_t b = picture.At(px + x, py + y);
      for (int shift : {16, 8, 0})
        total +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
      count += 3;
    }
  }
  return static_cast<double>(total) / count;
}

// True when every pixel of the area is black.
bool AllBlack(const Image& shot, const Rect& area) {
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x)
      if (shot.At(x, y) != 0) return false;
  return true;
}

std::ostream& operator<<(std::ostream& os, const Difference& d) {
  return os << "mean " << d.mean << ", " << d.farShare * 100 << "% of pixels far off";
}

// True when the region of `shot` shows the same region of `before` moved up by
// `rows` pixels (down for a negative count), pixel for pixel.
bool ShiftedUp(const Image& shot, const Image& before, const Rect& region, int rows) {
  for (int y = std::max(0, -rows); y < region.height - std::max(0, rows); ++y) {
    for (int x = 0; x < region.width; ++x) {
      if (shot.At(region.left + x, region.top + y) !=
          before.At(region.left + x, region.top + y + rows))
        return false;
    }
  }
  return true;
}

int DistinctColours(const Image& image) {
  std::vector<std::uint32_t> colours = image.rgb;
  std::sort(colours.begin(), colours.end());
  return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// ---- The display server and the program.

// One X server for a test suite, and a copy of the program folder beside it.
struct ServerSuite {
  fs::path workDir;
  fs::path programCopy;
  std::unique_ptr<Child> server;
  std::string display;              // ":N"
  std::string error;                // why the suite cannot run its tests
  std::string skip;                 // why the suite skips its tests
  std::vector<fs::path> leftovers;  // files the server writes outside workDir

  // serverArgv must make the server write its display number to descriptor 3.
  // Makes the work folder with a copy of the program folder; false on failure.
  bool Prepare(const std::string& name) {
    workDir = fs::temp_directory_path() / ("fernwick-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(workDir);
    fs::create_directories(workDir);
    // A folder name with a blank, as under "Program Files": the program must
    // find its content from where its binary lies, whatever the path.
    programCopy = workDir / "program folder";
    std::error_code copyError;
    fs::copy(g_programDir, programCopy, fs::copy_options::recursive, copyError);
    if (copyError) {
      error =
          "cannot copy the program folder " + g_programDir.string() + ": " + copyError.message();
      return false;
    }
    return true;
  }

  void Start(const std::string& name, const std::vector<std::string>& serverArgv) {
    if (!Prepare(name)) return;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      error = "cannot make a pipe";
      return;
    }
    server = std::make_unique<Child>();
    const fs::path log = workDir / "server.log";
    server->Start(serverArgv, {}, workDir, log, pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    const auto deadline = Clock::now() + seconds(30);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char c[16];
        const ssize_t n = read(pipeFds[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, n);
      }
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
      error = serverArgv[0] + " did not start:\n" + ReadFile(log);
      return;
    }
    display = ":" + number.substr(0, number.find('\n'));
    // The number can come before the server takes connections on a busy
    // machine; a program started then would find no display.
    while (!ServerAccepts(display.c_str()) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ServerAccepts(display.c_str()))
      error = serverArgv[0] + " takes no connections on " + display;
  }

  void Stop() {
    server.reset();
    std::error_code ignored;
    if (!workDir.empty()) fs::remove_all(workDir, ignored);
    for (const fs::path& file : leftovers) fs::remove(file, ignored);
  }
};

// Starts the program on the suite's server in SetUp and waits until its window
// shows a settled picture.
class ProgramTest : public testing::Test {
 protected:
  virtual ServerSuite& Suite() = 0;

  void SetUp() override {
    ServerSuite& suite = Suite();
    if (!suite.skip.empty()) GTEST_SKIP() << suite.skip;
    ASSERT_TRUE(suite.error.empty()) << suite.error;
    setenv("DISPLAY", suite.display.c_str(), 1);
    const std::vector<std::string> command = Command(suite);
    ASSERT_TRUE(fs::exists(command[0]))
        << "no program at " << command[0] << ": build the fernwick target first";
    // Start with the pointer over bare skin so no button begins lit.
    MovePointer(kRestX, kRestY);

    std::vector<std::string> env = audioEnv_;
    // No session bus here: stop libdbus from trying to start one over X.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    if (!g_lsanSuppressions.empty())
      env.push_back("LSAN_OPTIONS=suppressions=" + g_lsanSuppressions.string() +
                    ":print_suppressions=0");
    logPath_ =
        suite.workDir /
        (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    // Run from another folder than the program's own.
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), programArgs_.begin(), programArgs_.end());
    ASSERT_TRUE(program_.Start(argv, env, suite.workDir, logPath_));

    ASSERT_TRUE(WaitFor(
        [&] {
          window_ = Xdotool("search --onlyvisible --name '^Fernwick 2005$'");
          return !window_.empty() || program_.Ended();
        },
        kStartLimit))
        << "no window titled \"Fernwick 2005\" appeared\n"
        << ProgramLog();
    ASSERT_FALSE(program_.Ended())
        << "the program ended at start with " << Describe(program_.Status()) << "\n"
        << ProgramLog();
    window_.erase(window_.find('\n'));
    // Wait for the first frame to settle: two screenshots in a row alike.
    std::optional<Image> previous;
    ASSERT_TRUE(WaitFor(
        [&] {
          auto shot = Screenshot(shotArea_);
          const bool same = shot && previous && *shot == *previous && DistinctColours(*shot) > 16;
          previous = std::move(shot);
          return same;
        },
        kStartLimit))
        << "the window's picture did not settle\n"
        << ProgramLog();
    settled_ = *previous;
  }

  // The program and its arguments: the copy of the built program folder, by default.
  virtual std::vector<std::string> Command(ServerSuite& suite) {
    return {(suite.programCopy / "fernwick").string()};
  }

  // The start page as the viewport shows it at start.
  void ExpectStartPage(const fs::path& page) {
    const auto picture = LoadPicture(page);
    ASSERT_TRUE(picture) << "cannot read " << page;
    const Difference d = Compare(settled_, kViewport, *picture);
    EXPECT_TRUE(d.Close()) << "the viewport does not show " << page << ": " << d;
  }

  void TearDown() override {
    program_.Kill();
    if (HasFailure()) std::cerr << ProgramLog();
  }

  std::string ProgramLog() const {
    return "---- program output (" + logPath_.string() + ")\n" + ReadFile(logPath_) + "----\n";
  }

  // Moves the pointer to a point of the frame (wherever the frame is shown).
  void MovePointer(int x, int y) {
    Xdotool("mousemove " + std::to_string(frameLeft_ + static_cast<int>((x + 0.5) * scale_)) + " " +
            std::to_string(frameTop_ + static_cast<int>((y + 0.5) * scale_)));
  }

  // A region of the frame on the screenshot.
  Rect OnScreen(const Rect& r) const {
    const int left = frameLeft_ + static_cast<int>(r.left * scale_);
    const int top = frameTop_ + static_cast<int>(r.top * scale_);
    return Rect{left, top, frameLeft_ + static_cast<int>((r.left + r.width) * scale_) - left,
                frameTop_ + static_cast<int>((r.top + r.height) * scale_) - top};
  }

  // Waits until the screenshot satisfies `check`; the last shot is kept for messages.
  bool WaitForScreen(const std::function<bool(const Image&)>& check) {
    return WaitFor(
        [&] {
          auto shot = Screenshot(shotArea_);
          if (!shot) return false;
          last_ = std::move(*shot);
          return check(last_);
        },
        kReactLimit);
  }

  void ClickTheRabbit() {
    MovePointer(40, 650);
    const Rect rabbit = OnScreen(kRabbit);
    ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
      return !Compare(shot, rabbit, settled_, rabbit.left, rabbit.top).None();
    })) << "the rabbit did not light";
    Xdotool("click 1");
  }

  void ExpectCleanExit() {
    ASSERT_TRUE(WaitFor([&] { return program_.Ended(); }, kReactLimit))
        << "the program is still running\n"
        << ProgramLog();
    EXPECT_TRUE(WIFEXITED(program_.Status()) && WEXITSTATUS(program_.Status()) == 0)
        << "the program ended with " << Describe(program_.Status()) << "\n"
        << ProgramLog();
  }

  // The sample issue plays music at start; no sound card is needed to test the window.
  std::vector<std::string> audioEnv_ = {"SDL_AUDIODRIVER=dummy"};
  std::vector<std::string> programArgs_;
  // What the screenshots show, and where the frame is on them, at what scale.
  Rect shotArea_{0, 0, kWidth, kHeight};
  int frameLeft_ = 0, frameTop_ = 0;
  double scale_ = 1;
  Child program_;
  fs::path logPath_;
  std::string window_;  // the window's X id, as xdotool prints it
  Image settled_;       // the first settled frame, nothing lit
  Image last_;
};

// Xvfb: one fixed mode that cannot be switched. With --window the program is
// a plain 1024x768 window, which with no window manager stays at the top left.
class E2eTest : public ProgramTest {
 protected:
  E2eTest() { programArgs_ = {"--window"}; }
  static void SetUpTestSuite() {
    suite_.Start("xvfb",
                 // -noreset: otherwise the server resets whenever its last client
                 // leaves (an xdotool call), refusing connections for a moment.
                 {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"});
  }
  static void TearDownTestSuite() { suite_.Stop(); }
  ServerSuite& Suite() override { return suite_; }
  static inline ServerSuite suite_;
};

TEST_F(E2eTest, WindowOpensAtTheTopLeftShowingTheSkin) {
  const std::string geometry = Xdotool("getwindowgeometry --shell " + window_);
  EXPECT_NE(geometry.find("X=0\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Y=0\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("WIDTH=1024\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=768\n"), std::string::npos) << geometry;

  const auto skin = LoadPicture(g_assetsDir / "skin.jpg");
  ASSERT_TRUE(skin) << "cannot read " << g_assetsDir / "skin.jpg";
  ASSERT_EQ(skin->width, kWidth);
  ASSERT_EQ(skin->height, kHeight);
  // Parts of the skin that nothing covers at start: the logo and menu band
  // above the buttons, and the strip left of the viewer.
  for (const Rect& bare : {Rect{0, 0, 1024, 100}, Rect{0, 150, 160, 450}}) {
    const Difference d = Compare(settled_, bare, *skin, bare.left, bare.top);
    EXPECT_TRUE(d.Close()) << "skin differs at " << bare.left << "," << bare.top << " "
                           << bare.width << "x" << bare.height << ": " << d;
  }
}

TEST_F(E2eTest, PointerOverMusicLightsItAndLeavingPutsItOut) {
  const auto lit = LoadPicture(g_assetsDir / "music_lit.jpg");
  ASSERT_TRUE(lit) << "cannot read " << g_assetsDir / "music_lit.jpg";
  ASSERT_EQ(lit->width, kMusicButton.width);
  ASSERT_EQ(lit->height, kMusicButton.height);
  ASSERT_FALSE(Compare(settled_, kMusicButton, *lit).Close())
      << "MUSIC is lit before the pointer came";

  MovePointer(kMusicButton.left + 58, kMusicButton.top + 17);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kMusicButton, *lit).Close();
  })) << "MUSIC did not light: "
      << Compare(last_, kMusicButton, *lit);

  MovePointer(kRestX, kRestY);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kMusicButton, settled_, kMusicButton.left, kMusicButton.top).None();
  })) << "MUSIC stayed lit after the pointer left: "
      << Compare(last_, kMusicButton, settled_, kMusicButton.left, kMusicButton.top);
}

// A lit button stays lit when the pointer leaves the window straight from it,
// although the last move the window system reports lies on the window's edge.
TEST_F(E2eTest, LitButtonStaysLitWhenThePointerLeavesTheWindow) {
  constexpr Rect kHiresButton{471, 108, 114, 34};
  const auto lit = LoadPicture(g_assetsDir / "hires_lit.jpg");
  ASSERT_TRUE(lit) << "cannot read " << g_assetsDir / "hires_lit.jpg";
  MovePointer(kHiresButton.left + 57, kHiresButton.top + 17);
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kHiresButton, *lit).Close();
  })) << "HIRES did not light: "
      << Compare(last_, kHiresButton, *lit);
  // Keys reach the window with the pointer outside it; the page key shows
  // when the program has handled everything before it.
  Xdotool("windowfocus " + window_);
  Xdotool("mousemove 1100 " + std::to_string(kHiresButton.top + 17));
  Xdotool("key Next");
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return ShiftedUp(shot, settled_, kViewport, 210);
  })) << "the page key after the leave was not handled";
  EXPECT_TRUE(Compare(last_, kHiresButton, *lit).Close())
      << "HIRES went out when the pointer left the window: " << Compare(last_, kHiresButton, *lit);
}

// Wheel notches and keys reach the form: on the start page one notch moves the
// page 60 pixels and Page Down 210 (the page is 1264 pixels tall).
TEST_F(E2eTest, WheelNotchesAndPageKeysScrollTheStartPage) {
  const std::vector<std::pair<std::string, int>> steps = {
      {"click 5", 60},   {"click 5", 120}, {"click 4", 60},      {"click 4", 0},
      {"key Next", 210}, {"key Prior", 0}, {"key KP_Next", 210}, {"key KP_Prior", 0},
  };
  for (const auto& [command, rows] : steps) {
    Xdotool(command);
    EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
      return ShiftedUp(shot, settled_, kViewport, rows);
    })) << "after xdotool "
        << command << " the page is not " << rows << " pixels down";
  }
}

// A left press on the page knob drags it at once; over the background it
// follows the pointer down to its lowest place, and the page follows it.
TEST_F(E2eTest, DraggingThePageKnobScrollsThePage) {
  constexpr Rect kKnobAtTop{863, 178, 10, 17};
  constexpr Rect kKnobAtBottom{863, 618, 10, 17};
  Xdotool("mousemove 868 186 mousedown 1");
  MovePointer(868, 400);
  MovePointer(868, 700);
  Xdotool("mouseup 1");
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kKnobAtBottom, settled_, kKnobAtTop.left, kKnobAtTop.top).None() &&
           !Compare(shot, kViewport, settled_, kViewport.left, kViewport.top).Close();
  })) << "the knob is not at the bottom with the page scrolled";
}

TEST_F(E2eTest, ClickOnTheRabbitEndsTheProgram) {
  ClickTheRabbit();
  ExpectCleanExit();
}

// The desktop ties a window to its entry, org.fernwick.Fernwick.desktop, by its class.
TEST_F(E2eTest, WindowClassIsTheApplicationId) {
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop is not installed (x11-utils)";
  EXPECT_EQ(Capture("xprop -id " + window_ + " WM_CLASS").value_or("no answer"),
            "WM_CLASS(STRING) = \"org.fernwick.Fernwick\", \"org.fernwick.Fernwick\"\n");
}

TEST_F(E2eTest, CloseRequestEndsTheProgram) {
  ASSERT_TRUE(SendCloseRequest(std::stoul(window_))) << "cannot reach the window";
  ExpectCleanExit();
}

TEST_F(E2eTest, TerminationSignalEndsTheProgramLikeClosing) {
  program_.Signal(SIGTERM);
  ExpectCleanExit();
}

// A file named in UTF-8, as Linux writes names, in a category of the issue: it
// is listed, a press on its line opens it, and the line's drawn glyphs turn red.
TEST_F(E2eTest, FileNamedInUtf8IsListedOpenedAndPaintedRed) {
  const Rect kHiresButton{471, 108, 114, 34};
  const Rect kFirstLine{884, 154, 115, 13};
  const fs::path category = suite_.programCopy / "MAG/HIRES/WORLD";
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } cleanup{category};
  fs::create_directories(category);
  // The picture fills the viewer exactly (640x473), so the screen shows it pixel for pixel.
  const fs::path picture = suite_.programCopy / "MAG/HIRES/PIXELS/lake.png";
  fs::copy_file(picture, category / "Привет café.png");
  const auto lake = LoadPicture(picture);
  ASSERT_TRUE(lake) << "cannot read " << picture;

  // HIRES lists PIXELS, PLASMA and WORLD, one row of gold letters each, 32 pixels apart.
  MovePointer(kHiresButton.left + 57, kHiresButton.top + 17);
  Xdotool("click 1");
  const Rect kWorldRow{192, 192 + 64, 16 * 5, 16};
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return !Compare(shot, kWorldRow, settled_, kWorldRow.left, kWorldRow.top).Close();
  })) << "the category names did not appear";
  MovePointer(kWorldRow.left + 8, kWorldRow.top + 8);
  Xdotool("click 1");

  // Listed: light text on the first line, the only one.
  auto inkColumns = [&](const Image& shot, auto isInk) {
    std::pair<int, int> span{-1, -1};
    for (int y = kFirstLine.top; y < kFirstLine.top + kFirstLine.height; ++y)
      for (int x = kFirstLine.left; x < kFirstLine.left + kFirstLine.width; ++x) {
        if (!isInk(shot.At(x, y))) continue;
        if (span.first < 0 || x < span.first) span.first = x;
        span.second = std::max(span.second, x);
      }
    return span;
  };
  auto light = [](std::uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) > 150;
  };
  auto red = [](std::uint32_t p) { return p == 0xFF0000; };
  ASSERT_LT(inkColumns(settled_, light).first, 0) << "the skin under the list is not dark";
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) { return inkColumns(shot, light).first >= 0; }))
      << "the file was not listed";
  const std::pair<int, int> listed = inkColumns(last_, light);
  // Fifteen characters of Tahoma at 11 pixels: about 75 pixels, far from the width of
  // its 22 bytes drawn one by one.
  EXPECT_GT(listed.second - listed.first, 50);
  EXPECT_LT(listed.second - listed.first, 100);

  MovePointer(kFirstLine.left + 3, kFirstLine.top + 6);
  Xdotool("click 1");
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kViewport, *lake).Close() && inkColumns(shot, red) == listed &&
           inkColumns(shot, light).first < 0;
  })) << "the picture or the red line did not appear: "
      << Compare(last_, kViewport, *lake) << "\n"
      << ProgramLog();
}

// --watch: the program follows the issue folder as it is edited. One run, one table of
// edits; each row says what the frame shows once the program has followed it. The trace
// on standard error counts the changes seen and the refreshes made.
class WatchTest : public E2eTest {
 protected:
  WatchTest() {
    programArgs_ = {"--window", "--watch"};
    audioEnv_.push_back("FERNWICK_WATCH_TRACE=1");
  }
  int Traced(const std::string& what) const {
    const std::string log = ReadFile(logPath_);
    const std::string key = "fernwick: watch: " + what + " ";
    int n = 0;
    for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) ++n;
    return n;
  }
};

TEST_F(WatchTest, TheViewFollowsEditsToTheIssue) {
  const fs::path issue = suite_.programCopy;
  const fs::path pixels = issue / "MAG/HIRES/PIXELS";
  const Rect kHiresButton{471, 108, 114, 34};
  const Rect kTitle{300, 680, 424, 16};
  auto line = [](int row) { return Rect{884, 154 + 13 * row, 115, 13}; };
  auto any = [](const Image& shot, const Rect& r, auto is) {
    for (int y = r.top; y < r.top + r.height; ++y)
      for (int x = r.left; x < r.left + r.width; ++x)
        if (is(shot.At(x, y))) return true;
    return false;
  };
  auto light = [](std::uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) > 150;
  };
  auto red = [](std::uint32_t p) { return p == 0xFF0000; };
  auto listed = [&](const Image& shot, int row) { return any(shot, line(row), light); };
  auto redLine = [&](const Image& shot) { return any(shot, Rect{884, 154, 115, 130}, red); };
  const auto lake = LoadPicture(pixels / "lake.png");
  const auto blocks = LoadPicture(issue / "MAG/ASCII/LOGOS/blocks.png");
  ASSERT_TRUE(lake && blocks);
  auto shows = [](const Image& shot, const Image& picture) {
    const Rect shown{kViewport.left, kViewport.top, std::min(kViewport.width, picture.width),
                     std::min(kViewport.height, picture.height)};
    return Compare(shot, shown, picture).Close();
  };
  auto press = [&](int x, int y) {
    MovePointer(x, y);
    Xdotool("click 1");
  };
  // The trace says each settled burst reached the window ("change") and was followed.
  auto followed = [&](int refreshes) {
    return WaitFor([&] { return Traced("refresh") >= refreshes; }, kReactLimit);
  };
  const fs::path stage = suite_.workDir / "stage";
  fs::create_directories(stage);
  Image before;

  struct Edit {
    const char* name;
    std::function<void()> prepare;            // the view before the edit
    std::function<void()> edit;               // what the issue maker does
    std::function<bool(const Image&)> shows;  // the frame once followed
  };
  const Edit edits[] = {
      {"a page rewritten while shown", [] {},
       [&] {
         fs::copy_file(issue / "MAG/ASCII/LOGOS/blocks.png", issue / "tidewell.new");
         fs::rename(issue / "tidewell.new", issue / "tidewell.png");
       },
       [&](const Image& shot) { return shows(shot, *blocks); }},
      {"a module deleted while it plays", [&] { before = last_; },
       [&] { fs::remove(issue / "MAG/MUSIC/AMBIENT/fernlight.s3m"); },
       [&](const Image& shot) {
         // It plays on: the title line and the page stay as they were.
         return Compare(shot, kTitle, before, kTitle.left, kTitle.top).None() &&
                shows(shot, *blocks);
       }},
      {"a category added",
       [&] {
         press(kHiresButton.left + 57, kHiresButton.top + 17);
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return !Compare(shot, Rect{192, 192, 80, 16}, settled_, 192, 192).Close();
         })) << "the category names did not appear";
       },
       [&] {
         fs::create_directories(issue / "MAG/HIRES/WAVES");
         fs::copy_file(pixels / "lake.png", issue / "MAG/HIRES/WAVES/w.png");
       },
       [&](const Image& shot) {
         return !Compare(shot, Rect{192, 256, 80, 16}, settled_, 192, 256).Close();
       }},
      {"a picture added to the shown category",
       [&] {
         press(200, 200);  // PIXELS, the first row
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return listed(shot, 5) && !listed(shot, 6);
         })) << "PIXELS did not list its six files";
       },
       [&] { fs::copy_file(pixels / "lake.png", pixels / "zebra.png"); },
       [&](const Image& shot) { return listed(shot, 6); }},
      {"the selected file renamed",
       [&] {
         press(890, 154 + 13 * 6 + 6);
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return shows(shot, *lake) && redLine(shot);
         })) << "zebra.png did not open";
       },
       [&] { fs::rename(pixels / "zebra.png", pixels / "a0.png"); },
       [&](const Image& shot) {
         return !redLine(shot) && listed(shot, 0) && listed(shot, 6) && shows(shot, *lake);
       }},
      {"a change made while a button is held",
       [&] {
         MovePointer(kRestX, kRestY);
         Xdotool("mousedown 1");
       },
       [&] {
         const int changes = Traced("change");
         const int refreshes = Traced("refresh");
         fs::copy_file(pixels / "lake.png", pixels / "b1.png");
         ASSERT_TRUE(WaitFor([&] { return Traced("change") > changes; }, kReactLimit))
             << "the change did not reach the window";
         ASSERT_TRUE(WaitForScreen([](const Image&) { return true; }));
         EXPECT_FALSE(listed(last_, 7)) << "the list changed under the held button";
         EXPECT_EQ(Traced("refresh"), refreshes);
         Xdotool("mouseup 1");
       },
       [&](const Image& shot) { return listed(shot, 7); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.prepare();
    ASSERT_FALSE(HasFatalFailure());
    const int refreshes = Traced("refresh");
    e.edit();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(followed(refreshes + 1)) << "no refresh\n" << ProgramLog();
    EXPECT_TRUE(WaitForScreen(e.shows)) << "the frame does not show the edit\n" << ProgramLog();
    EXPECT_EQ(Traced("refresh"), refreshes + 1);
  }

  // 200 files copied into the shown category: one refresh, or two if the copy straddles a
  // pause, never one per file. The list's dots show it holds more than ten.
  constexpr Rect kDots{905, 287, 69, 23};
  ASSERT_TRUE(Compare(last_, kDots, settled_, kDots.left, kDots.top).None());
  for (int i = 0; i < 200; ++i) {
    fs::copy_file(pixels / "lake-small.bmp", stage / ("copy" + std::to_string(1000 + i) + ".bmp"));
  }
  const int refreshes = Traced("refresh");
  ASSERT_EQ(
      std::system(("cp " + Quote((stage).string()) + "/*.bmp " + Quote(pixels.string())).c_str()),
      0);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return !Compare(shot, kDots, settled_, kDots.left, kDots.top).None();
  })) << "the list's dots did not show";
  EXPECT_TRUE(followed(refreshes + 1));
  const int burst = Traced("refresh") - refreshes;
  EXPECT_GE(burst, 1);
  EXPECT_LE(burst, 2) << ProgramLog();
}

// --watch as issue makers really work: the issue in a folder of its own that build
// scripts replace, slow saves, boxes, a module replaced, a category renamed, a list
// scrolled. One run, one table; each row is followed by exactly one refresh.
class WatchMakersTest : public WatchTest {
 protected:
  static int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
  std::vector<std::string> Command(ServerSuite& suite) override {
    issue_ = suite.workDir / "issue";
    if (!fs::exists(issue_)) {
      fs::create_directories(issue_);
      fs::rename(suite.programCopy / "tidewell.png", issue_ / "tidewell.png");
      fs::rename(suite.programCopy / "MAG", issue_ / "MAG");
    }
    return {(suite.programCopy / "fernwick").string(), issue_.string()};
  }
  fs::path issue_;
};

TEST_F(WatchMakersTest, TheViewFollowsTheWaysIssueMakersWork) {
  const fs::path issue = issue_;
  const fs::path work = suite_.workDir;
  const fs::path stage = work / "stage";
  fs::create_directories(stage);
  fs::copy(issue, stage / "original", fs::copy_options::recursive);
  const fs::path pictures = stage / "original/MAG/HIRES/PIXELS";
  const auto start = LoadPicture(issue / "tidewell.png");
  const auto lake = LoadPicture(pictures / "lake.png");
  const auto blocks = LoadPicture(stage / "original/MAG/ASCII/LOGOS/blocks.png");
  ASSERT_TRUE(start && lake && blocks);
  const Rect kTitle{300, 680, 424, 16};
  const Rect kList{884, 154, 115, 130};
  const Rect kBox{312, 284, 400, 200};  // the middle of the window, where boxes open
  auto shows = [](const Image& shot, const Image& picture) {
    const Rect shown{kViewport.left, kViewport.top, std::min(kViewport.width, picture.width),
                     std::min(kViewport.height, picture.height)};
    return Compare(shot, shown, picture).Close();
  };
  auto light = [](std::uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) > 150;
  };
  auto listed = [&](const Image& shot, int row) {
    for (int y = 154 + 13 * row; y < 167 + 13 * row; ++y)
      for (int x = 884; x < 999; ++x)
        if (light(shot.At(x, y))) return true;
    return false;
  };
  auto press = [&](int x, int y) {
    MovePointer(x, y);
    Xdotool("click 1");
  };
  auto followed = [&](int refreshes) {
    return WaitFor([&] { return Traced("refresh") >= refreshes; }, kReactLimit);
  };
  // A new version of a file written beside it and renamed over it.
  auto replace = [&](const fs::path& with, const fs::path& target) {
    fs::copy_file(with, target.string() + ".new", fs::copy_options::overwrite_existing);
    fs::rename(target.string() + ".new", target);
  };
  auto run = [&](const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  const std::string q = Quote(issue.string());
  Image before;
  int goneBefore = 0, backBefore = 0;  // the folder's messages so far

  struct Edit {
    const char* name;
    std::function<void()> prepare;            // the view before the edit
    std::function<void()> edit;               // what the issue maker does
    std::function<bool(const Image&)> shows;  // the frame once followed
  };
  const Edit edits[] = {
      {"the folder replaced by mv",
       [&] {
         fs::copy(stage / "original", stage / "new", fs::copy_options::recursive);
         replace(stage / "original/MAG/ASCII/LOGOS/blocks.png", stage / "new/tidewell.png");
       },
       [&] {
         run("mv " + q + " " + Quote((work / "issue-old").string()) + " && mv " +
             Quote((stage / "new").string()) + " " + q);
       },
       [&](const Image& shot) { return shows(shot, *blocks); }},
      {"a later edit in the new folder", [] {},
       [&] { replace(pictures / "lake.png", issue / "tidewell.png"); },
       [&](const Image& shot) { return shows(shot, *lake); }},
      {"the folder replaced by rm -r and cp -r", [] {},
       [&] { run("rm -r " + q + " && cp -r " + Quote((stage / "original").string()) + " " + q); },
       [&](const Image& shot) { return shows(shot, *start); }},
      {"the folder moved away and back: said once each, the frame stays meanwhile", [] {},
       [&] {
         goneBefore = Count(ReadFile(logPath_), " is gone");
         backBefore = Count(ReadFile(logPath_), " is back");
         fs::rename(issue, work / "away");
         ASSERT_TRUE(WaitFor(
             [&] { return Count(ReadFile(logPath_), " is gone") == goneBefore + 1; },
             kReactLimit))
             << ProgramLog();
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) { return shows(shot, *start); }));
         fs::rename(work / "away", issue);
       },
       [&](const Image& shot) {
         const std::string log = ReadFile(logPath_);
         return shows(shot, *start) && Count(log, " is gone") == goneBefore + 1 &&
                Count(log, " is back") == backBefore + 1;
       }},
      {"the folder deleted, made again empty, then filled by cp -r: back once it holds an issue",
       [&] {
         fs::copy(stage / "original", stage / "again", fs::copy_options::recursive);
         replace(pictures / "lake.png", stage / "again/tidewell.png");
       },
       [&] {
         goneBefore = Count(ReadFile(logPath_), " is gone");
         backBefore = Count(ReadFile(logPath_), " is back");
         run("rm -r " + q);
         ASSERT_TRUE(WaitFor(
             [&] { return Count(ReadFile(logPath_), " is gone") == goneBefore + 1; },
             kReactLimit))
             << ProgramLog();
         fs::create_directory(issue);
         std::ofstream(issue / "README.txt") << "the issue comes here\n";
         std::this_thread::sleep_for(std::chrono::seconds(1));  // ten quiet times
         EXPECT_EQ(Count(ReadFile(logPath_), " is back"), backBefore) << "back while it held no issue";
         run("cp -r " + Quote((stage / "again").string()) + "/. " + q);
       },
       [&](const Image& shot) {
         return shows(shot, *lake) && Count(ReadFile(logPath_), " is back") == backBefore + 1;
       }},
      {"a later edit in the copy", [] {},
       [&] { replace(stage / "original/MAG/ASCII/LOGOS/blocks.png", issue / "tidewell.png"); },
       [&](const Image& shot) { return shows(shot, *blocks); }},
      {"a slow save that pauses mid-write", [] {},
       [&] {
         const std::string bytes = ReadFile(pictures / "lake.png");
         std::ofstream out(issue / "tidewell.png", std::ios::binary | std::ios::trunc);
         out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
         out.flush();
         std::this_thread::sleep_for(std::chrono::milliseconds(600));
         out.write(bytes.data() + bytes.size() / 2,
                   static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
       },
       [&](const Image& shot) {
         return shows(shot, *lake) && Compare(shot, kBox, *lake, kBox.left - kViewport.left,
                                              kBox.top - kViewport.top)
                                          .Close();
       }},
      {"a box from a refresh closed by the next change",
       [&] {
         const int refreshes = Traced("refresh");
         before = last_;
         fs::copy_file(pictures / "night.png", issue / "broken.new");
         fs::resize_file(issue / "broken.new", 200);
         fs::rename(issue / "broken.new", issue / "tidewell.png");
         ASSERT_TRUE(followed(refreshes + 1));
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return !Compare(shot, kBox, before, kBox.left, kBox.top).Close();
         })) << "no box for the broken page";
       },
       [&] { replace(stage / "original/MAG/ASCII/LOGOS/blocks.png", issue / "tidewell.png"); },
       [&](const Image& shot) {
         return shows(shot, *blocks) &&
                Compare(shot, kBox, *blocks, kBox.left - kViewport.left, kBox.top - kViewport.top)
                    .Close();
       }},
      {"the playing module replaced: it plays on, then Play starts the new one",
       [&] { ASSERT_TRUE(WaitForScreen([&](const Image& shot) { return before = shot, true; })); },
       [&] {
         // Whichever module plays now, its file gets another module's title.
         const fs::path one = stage / "original/MAG/MUSIC/AMBIENT/fernlight.s3m";
         const fs::path other = stage / "original/MAG/MUSIC/CHIPTUNE/bytehop.s3m";
         std::vector<fs::path> modules;
         for (const auto& entry : fs::recursive_directory_iterator(issue / "MAG/MUSIC"))
           if (entry.is_regular_file()) modules.push_back(entry.path());
         for (const fs::path& module : modules)
           replace(module.filename() == other.filename() ? one : other, module);
       },
       [&](const Image& shot) {
         if (!Compare(shot, kTitle, before, kTitle.left, kTitle.top).None()) return false;
         press(465, 707);  // Play
         return WaitForScreen([&](const Image& after) {
           return !Compare(after, kTitle, before, kTitle.left, kTitle.top).None();
         });
       }},
      {"a category renamed while open",
       [&] {
         press(471 + 57, 108 + 17);  // HIRES
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return !Compare(shot, Rect{192, 192, 80, 16}, settled_, 192, 192).Close();
         }));
         press(200, 200);  // PIXELS, the first row
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return listed(shot, 5) && !listed(shot, 6);
         })) << "PIXELS did not list its six files";
       },
       [&] { fs::rename(issue / "MAG/HIRES/PIXELS", issue / "MAG/HIRES/PICTURES"); },
       [&](const Image& shot) { return listed(shot, 5) && !listed(shot, 6); }},
      {"a file added above the scrolled list",
       [&] {
         const int refreshes = Traced("refresh");
         for (int i = 0; i < 10; ++i)
           fs::copy_file(pictures / "lake-small.bmp",
                         issue / "MAG/HIRES/PICTURES" / ("m" + std::to_string(i) + ".bmp"));
         ASSERT_TRUE(followed(refreshes + 1));
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) { return listed(shot, 9); }));
         before = last_;
         MovePointer(1008, 281);  // the list's down arrow, held until the list moves
         Xdotool("mousedown 1");
         ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
           return !Compare(shot, kList, before, kList.left, kList.top).None();
         }));
         Xdotool("mouseup 1");
         std::optional<Image> previous;
         ASSERT_TRUE(WaitFor(
             [&] {
               auto shot = Screenshot(shotArea_);
               const bool same = shot && previous && *shot == *previous;
               previous = std::move(shot);
               return same;
             },
             kReactLimit));
         before = *previous;
       },
       [&] { fs::copy_file(pictures / "gem.ico", issue / "MAG/HIRES/PICTURES/aaa.ico"); },
       [&](const Image& shot) { return Compare(shot, kList, before, kList.left, kList.top).None(); }},
  };
  // Until no change has reached the window for a while (a copy's last burst).
  auto quiet = [&] {
    int changes = -1;
    auto since = Clock::now();
    WaitFor(
        [&] {
          const int now = Traced("change");
          if (now != changes) since = Clock::now();
          changes = now;
          return Clock::now() - since >= seconds(1);
        },
        kReactLimit);
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.prepare();
    ASSERT_FALSE(HasFatalFailure());
    quiet();
    const int refreshes = Traced("refresh");
    e.edit();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(followed(refreshes + 1)) << "no refresh\n" << ProgramLog();
    EXPECT_TRUE(WaitForScreen(e.shows)) << "the frame does not show the edit\n" << ProgramLog();
    quiet();
    // A copy on a loaded machine can pause longer than the settle time: two bursts.
    const bool copy = std::string(e.name).find("cp -r") != std::string::npos;
    EXPECT_GE(Traced("refresh"), refreshes + 1);
    EXPECT_LE(Traced("refresh"), refreshes + (copy ? 2 : 1)) << ProgramLog();
  }
}

// SDL's disk audio driver writes what the program plays into a file.
// The issue lies in a folder of its own and the program starts from yet another folder;
// the program folder keeps no start page, so only the folder argument can show one.
class IssueFolderTest : public E2eTest {
 protected:
  std::vector<std::string> Command(ServerSuite& suite) override {
    issue_ = suite.workDir / "an issue";
    if (!fs::exists(issue_)) {
      fs::create_directories(issue_);
      fs::rename(suite.programCopy / "tidewell.png", issue_ / "tidewell.png");
      fs::rename(suite.programCopy / "MAG", issue_ / "MAG");
    }
    return {(suite.programCopy / "fernwick").string(), issue_.string()};
  }
  fs::path issue_;
};

TEST_F(IssueFolderTest, StartPageComesFromTheFolderGiven) {
  ExpectStartPage(issue_ / "tidewell.png");
}

// The sample issue zipped with a top folder, as issues are downloaded, opened from the zip.
// The program folder keeps no issue, so everything shown comes from the archive.
class IssueArchiveTest : public E2eTest {
 protected:
  std::vector<std::string> Command(ServerSuite& suite) override {
    const fs::path zip = suite.workDir / "issue 42.zip";
    issue_ = suite.workDir / "unzipped";
    runtime_ = suite.workDir / "runtime";
    if (!fs::exists(zip)) {
      fs::create_directories(issue_);
      fs::rename(suite.programCopy / "tidewell.png", issue_ / "tidewell.png");
      fs::rename(suite.programCopy / "MAG", issue_ / "MAG");
      const std::string script =
          "import os, sys, zipfile\n"
          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
          "    for folder, _, names in os.walk(sys.argv[2]):\n"
          "        for n in names:\n"
          "            p = os.path.join(folder, n)\n"
          "            z.write(p, 'issue42/' + os.path.relpath(p, sys.argv[2]))\n";
      std::system(
          ("python3 -c " + Quote(script) + " " + Quote(zip.string()) + " " + Quote(issue_.string()))
              .c_str());
      fs::create_directories(runtime_);
      fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }
    audioEnv_.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
    return {(suite.programCopy / "fernwick").string(), zip.string()};
  }

  std::vector<fs::path> PrivateFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(runtime_)) {
      if (entry.path().filename().string().rfind("fernwick-archive-", 0) == 0)
        found.push_back(entry.path());
    }
    return found;
  }

  // Presses the point, the pointer moved there first so the press lands where meant.
  void Press(int x, int y) {
    MovePointer(x, y);
    Xdotool("click 1");
  }

  fs::path issue_, runtime_;
};

TEST_F(IssueArchiveTest, OpensStartPagePageAndPictureAndSigtermRemovesThePrivateFolder) {
  ExpectStartPage(issue_ / "tidewell.png");
  const std::vector<fs::path> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u) << "one private folder while the program runs";
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);

  // ASCII, then LOGOS (the first row of gold letters), then its first file: blocks.png.
  const auto page = LoadPicture(issue_ / "MAG/ASCII/LOGOS/blocks.png");
  ASSERT_TRUE(page);
  Press(242 + 56, 108 + 17);
  const Rect kFirstRow{192, 192, 16 * 5, 16};
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return !Compare(shot, kFirstRow, settled_, kFirstRow.left, kFirstRow.top).Close();
  })) << "the ASCII categories did not appear";
  Press(kFirstRow.left + 8, kFirstRow.top + 8);
  const Rect kFirstLine{884, 154, 115, 13};
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return !Compare(shot, kFirstLine, settled_, kFirstLine.left, kFirstLine.top).Close();
  })) << "the LOGOS files were not listed";
  Press(kFirstLine.left + 3, kFirstLine.top + 6);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kViewport, *page).Close();
  })) << "the page did not open: "
      << Compare(last_, kViewport, *page) << "\n"
      << ProgramLog();

  // HIRES, PIXELS, then lake.png, the fourth line, which fills the picture box exactly.
  const auto lake = LoadPicture(issue_ / "MAG/HIRES/PIXELS/lake.png");
  ASSERT_TRUE(lake);
  Press(471 + 57, 108 + 17);
  ASSERT_TRUE(WaitForScreen([&](const Image& shot) {
    return !Compare(shot, kViewport, *page).Close();
  })) << "the HIRES categories did not appear";
  Press(kFirstRow.left + 8, kFirstRow.top + 8);
  Press(kFirstLine.left + 3, kFirstLine.top + 3 * 13 + 6);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kViewport, *lake).Close();
  })) << "the picture did not open: "
      << Compare(last_, kViewport, *lake) << "\n"
      << ProgramLog();

  program_.Signal(SIGTERM);
  ExpectCleanExit();
  EXPECT_TRUE(WaitFor([&] { return PrivateFolders().empty(); }, kReactLimit))
      << "the private folder is still there after SIGTERM";
}

// A hang-up kills the program outright; its guardian removes the private folder.
TEST_F(IssueArchiveTest, HangUpLeavesNoPrivateFolder) {
  ASSERT_EQ(PrivateFolders().size(), 1u);
  program_.Signal(SIGHUP);
  ASSERT_TRUE(WaitFor([&] { return program_.Ended(); }, kReactLimit)) << ProgramLog();
  EXPECT_TRUE(WaitFor([&] { return PrivateFolders().empty(); }, kReactLimit))
      << "the private folder is still there after SIGHUP";
}

// The Debian package unpacked into a private root, its program started on its sample issue.
class PackageTest : public ProgramTest {
 protected:
  // Xvfb cannot switch modes: a plain window keeps the frame at 1:1 for the comparison.
  PackageTest() { programArgs_ = {"--window"}; }
  static void SetUpTestSuite() {
    suite_.Start("package", {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp", "-noreset"});
    if (!suite_.error.empty()) return;
    fs::path deb;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(g_packageDir, ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("fernwick_", 0) == 0 && entry.path().extension() == ".deb") deb = entry.path();
    }
    if (deb.empty()) {
      suite_.skip = "no package in " + g_packageDir.string() + ": build it with scripts/package.sh";
      return;
    }
    root_ = suite_.workDir / "root";
    if (!Capture("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(root_.string()))) {
      suite_.error = "dpkg-deb cannot unpack " + deb.string();
    }
  }
  static void TearDownTestSuite() { suite_.Stop(); }
  ServerSuite& Suite() override { return suite_; }
  std::vector<std::string> Command(ServerSuite&) override {
    return {(root_ / "usr/bin/fernwick").string(), (root_ / "usr/share/fernwick/sample").string()};
  }
  static inline ServerSuite suite_;
  static inline fs::path root_;
};

TEST_F(PackageTest, InstalledProgramShowsTheInstalledSampleIssue) {
  EXPECT_EQ(Capture(Quote((root_ / "usr/bin/fernwick").string()) + " --version"),
            "fernwick " FERNWICK_VERSION "\n");
  ExpectStartPage(root_ / "usr/share/fernwick/sample/tidewell.png");
}

class SoundTest : public E2eTest {
 protected:
  SoundTest() { audioEnv_ = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output_.string()}; }
  ~SoundTest() override {
    std::error_code ignored;
    fs::remove(output_, ignored);
  }
  // Bytes of output so far that are not silence (silence is all zero bytes in
  // every sample format SDL writes here).
  std::size_t SoundingBytes() const {
    const std::string data = ReadFile(output_);
    return static_cast<std::size_t>(
        std::count_if(data.begin(), data.end(), [](char c) { return c != 0; }));
  }
  const fs::path output_ =
      fs::temp_directory_path() / ("fernwick-sound-" + std::to_string(getpid()) + ".raw");
};

TEST_F(SoundTest, FirstModuleOfTheIssueSoundsAtStart) {
  // About a second of 16-bit stereo at 44.1 kHz, most of it not silent.
  EXPECT_TRUE(WaitFor([&] { return SoundingBytes() > 100000; }, kReactLimit))
      << "the output holds " << SoundingBytes() << " non-silent bytes\n"
      << ProgramLog();
  ClickTheRabbit();
  ExpectCleanExit();
}

// The dummy desktop: 1280x1024 at 60 Hz, also offering 1024x768 at 75 and 60 Hz.
constexpr const char* kModeSwitchConfig = R"(
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x1024_60" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
  Modeline "1024x768_75" 78.75 1024 1040 1136 1312 768 769 772 800 +hsync +vsync
  Modeline "1024x768_60" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024_60" "1024x768_75" "1024x768_60"
    Virtual 1280 1024
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
)";

// Starts Xorg with the dummy video driver and the given configuration, and
// checks that its desktop runs 1280x1024 at 60 Hz.
void StartDummyXorg(ServerSuite& suite, const std::string& name, const char* config) {
  constexpr const char* kDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
  if (!OnPath("Xorg") || !fs::exists(kDriver)) {
    suite.skip =
        "Xorg with the dummy video driver is not installed "
        "(xserver-xorg-core, xserver-xorg-video-dummy)";
    return;
  }
  const std::string base =
      (fs::temp_directory_path() / ("fernwick-e2e-" + name + "-" + std::to_string(getpid())))
          .string();
  const std::string configFile = base + ".conf", log = base + ".log";
  suite.leftovers = {configFile, log, log + ".old"};
  std::ofstream(configFile) << config;
  suite.Start(name, {"Xorg", "-config", configFile, "-logfile", log, "-noreset", "-nolisten", "tcp",
                     "-displayfd", "3"});
  if (suite.error.empty()) {
    setenv("DISPLAY", suite.display.c_str(), 1);
    const ScreenMode desktop = CurrentScreenMode();
    if (desktop.width != 1280 || desktop.height != 1024 || desktop.refresh != 60)
      suite.error = "the dummy display did not start at 1280x1024, 60 Hz";
  }
}

// Xorg with the dummy video driver: a display that can switch modes. The
// desktop runs 1280x1024 at 60 Hz and also offers 1024x768 at 75 and 60 Hz.
class ModeSwitchTest : public ProgramTest {
 protected:
  static void SetUpTestSuite() { StartDummyXorg(suite_, "xorg", kModeSwitchConfig); }
  static void TearDownTestSuite() { suite_.Stop(); }
  ServerSuite& Suite() override { return suite_; }
  static inline ServerSuite suite_;
};

std::string Describe(const ScreenMode& m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + " at " +
         std::to_string(m.refresh) + " Hz";
}

TEST_F(ModeSwitchTest, ShownWindowSwitchesTo1024x768AtTheDesktopRateAndClosingRestores) {
  ScreenMode mode;
  EXPECT_TRUE(WaitFor(
      [&] {
        mode = CurrentScreenMode();
        return mode.width == 1024 && mode.height == 768;
      },
      kReactLimit))
      << "the display stayed at " << Describe(mode);
  // 75 Hz is offered too; the program keeps the desktop's 60.
  EXPECT_EQ(mode.refresh, 60);
  const std::string geometry = Xdotool("getwindowgeometry --shell " + window_);
  EXPECT_NE(geometry.find("X=0\nY=0\nWIDTH=1024\nHEIGHT=768\n"), std::string::npos) << geometry;

  // The picture shows the skin and lights a button as in a window.
  const auto lit = LoadPicture(g_assetsDir / "music_lit.jpg");
  ASSERT_TRUE(lit) << "cannot read " << g_assetsDir / "music_lit.jpg";
  MovePointer(kMusicButton.left + 58, kMusicButton.top + 17);
  EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
    return Compare(shot, kMusicButton, *lit).Close();
  })) << "MUSIC did not light: "
      << Compare(last_, kMusicButton, *lit);

  ClickTheRabbit();
  ExpectCleanExit();
  mode = CurrentScreenMode();
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
  EXPECT_EQ(mode.refresh, 60);
}

TEST_F(ModeSwitchTest, CloseRequestRestoresTheDesktopMode) {
  ASSERT_TRUE(WaitFor([&] { return CurrentScreenMode().width == 1024; }, kReactLimit));
  ASSERT_TRUE(SendCloseRequest(std::stoul(window_)));
  ExpectCleanExit();
  const ScreenMode mode = CurrentScreenMode();
  EXPECT_EQ(mode.width, 1280);
  EXPECT_EQ(mode.height, 1024);
}

// The frame on the dummy 1280x1024 desktop when the display is not switched:
// the window covers the desktop and the frame fills 1280x960 at y 32, 1.25
// output pixels to a frame pixel, with black bars above and below.
class ScaledFrameTest : public ProgramTest {
 protected:
  ScaledFrameTest() {
    shotArea_ = Rect{0, 0, 1280, 1024};
    frameTop_ = 32;
    scale_ = 1.25;
  }

  double ScaledDifference(const Image& shot, const Rect& region, const Image& picture, int px = 0,
                          int py = 0) const {
    return ScaledMeanDifference(shot, frameLeft_, frameTop_, scale_, region, picture, px, py);
  }

  void ExpectTheFrameScaledAndThePointerMapped() {
    EXPECT_EQ(Describe(CurrentScreenMode()), "1280x1024 at 60 Hz") << "the mode was switched";
    std::string geometry;
    EXPECT_TRUE(WaitFor(
        [&] {
          geometry = Xdotool("getwindowgeometry --shell " + window_);
          return geometry.find("X=0\nY=0\nWIDTH=1280\nHEIGHT=1024\n") != std::string::npos;
        },
        kReactLimit))
        << geometry;
    EXPECT_TRUE(AllBlack(settled_, Rect{0, 0, 1280, 32})) << "no black bar above the frame";
    EXPECT_TRUE(AllBlack(settled_, Rect{0, 992, 1280, 32})) << "no black bar below the frame";
    EXPECT_FALSE(AllBlack(settled_, Rect{0, 32, 1280, 1})) << "the frame does not start at y 32";
    EXPECT_FALSE(AllBlack(settled_, Rect{0, 991, 1280, 1})) << "the frame does not reach y 991";
    const auto skin = LoadPicture(g_assetsDir / "skin.jpg");
    ASSERT_TRUE(skin) << "cannot read " << g_assetsDir / "skin.jpg";
    for (const Rect& bare : {Rect{0, 0, 1024, 100}, Rect{0, 150, 160, 450}}) {
      EXPECT_LE(ScaledDifference(settled_, bare, *skin, bare.left, bare.top), kScaledClose)
          << "the scaled skin differs at " << bare.left << "," << bare.top;
    }

    // The pointer over the scaled MUSIC button lights MUSIC.
    const auto lit = LoadPicture(g_assetsDir / "music_lit.jpg");
    ASSERT_TRUE(lit) << "cannot read " << g_assetsDir / "music_lit.jpg";
    ASSERT_GT(ScaledDifference(settled_, kMusicButton, *lit), kScaledClose)
        << "MUSIC is lit before the pointer came";
    MovePointer(kMusicButton.left + 58, kMusicButton.top + 17);
    EXPECT_TRUE(WaitForScreen([&](const Image& shot) {
      return ScaledDifference(shot, kMusicButton, *lit) <= kScaledClose;
    })) << "MUSIC did not light: mean difference "
        << ScaledDifference(last_, kMusicButton, *lit);

    ClickTheRabbit();
    ExpectCleanExit();
    EXPECT_EQ(Describe(CurrentScreenMode()), "1280x1024 at 60 Hz");
  }

  // Mean difference per channel of a scaled picture read back at the middle
  // of each frame pixel (JPEG rounding and the linear step's blur).
  static constexpr double kScaledClose = 8.0;
};

// --scale fills the desktop scaled although 1024x768 is offered.
class ScaleOptionTest : public ScaledFrameTest {
 protected:
  ScaleOptionTest() { programArgs_ = {"--scale"}; }
  static void SetUpTestSuite() { StartDummyXorg(suite_, "xorg-scale", kModeSwitchConfig); }
  static void TearDownTestSuite() { suite_.Stop(); }
  ServerSuite& Suite() override { return suite_; }
  static inline ServerSuite suite_;
};

TEST_F(ScaleOptionTest, FrameFillsTheDesktopScaledAndThePointerReachesItsButtons) {
  ExpectTheFrameScaledAndThePointerMapped();
}

// A monitor that offers no 1024x768 mode: with no option the program scales.
class NoMatchingModeTest : public ScaledFrameTest {
 protected:
  static void SetUpTestSuite() { StartDummyXorg(suite_, "xorg-nomode", kNoMatchingModeConfig); }
  static void TearDownTestSuite() { suite_.Stop(); }
  ServerSuite& Suite() override { return suite_; }
  static inline ServerSuite suite_;

  static constexpr const char* kNoMatchingModeConfig = R"(
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 63.0 - 65.0
  VertRefresh 59.0 - 61.0
  Modeline "1280x1024_60" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024_60"
    Virtual 1280 1024
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
)";
};

TEST_F(NoMatchingModeTest, FrameFillsTheDesktopScaledAndThePointerReachesItsButtons) {
  ExpectTheFrameScaledAndThePointerMapped();
}

// ---- Weston, Debian's own Wayland compositor, with no GPU.
//
// Its headless backend offers no seat (no keyboard or pointer), and Xwayland
// 22 takes no injected pointer input, so there the tests read pictures only.
// SDL 2.26 cannot start its Wayland driver on a compositor without a seat, so
// the native window is shown on weston's X11 backend, nested in Xvfb: that
// compositor has a seat fed by the Xvfb's pointer, and its output is an X
// window that xwd reads.
struct WestonSuite {
  ServerSuite base;  // the work folder, and the Xvfb of the nested compositor
  std::unique_ptr<Child> weston;
  fs::path runtimeDir;
  std::string socket;
  std::string xwaylandDisplay;  // ":N" with Xwayland

  void Start(const std::string& name, bool nested, bool xwayland) {
    if (!OnPath("weston") || (xwayland && !OnPath("Xwayland"))) {
      base.skip = "weston (and Xwayland) are not installed (weston, xwayland)";
      return;
    }
    if (nested) {
      base.Start(name, {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten",
                        "tcp", "-noreset"});
    } else {
      base.Prepare(name);
    }
    if (!base.error.empty()) return;
    runtimeDir = base.workDir / "runtime";
    fs::create_directories(runtimeDir);
    fs::permissions(runtimeDir, fs::perms::owner_all);
    socket = "fernwick-" + std::to_string(getpid());
    std::vector<std::string> argv = {"weston", "--no-config", "--idle-time=0",
                                     "--socket=" + socket};
    if (nested) {
      // A HiDPI output: 1920x1080 pixels at scale 2, 960x540 points.
      argv.insert(argv.end(), {"--backend=x11-backend.so", "--use-pixman", "--width=960",
                               "--height=540", "--scale=2"});
    } else {
      argv.insert(argv.end(), {"--backend=headless-backend.so", "--width=1920", "--height=1080"});
    }
    if (xwayland) {
      argv.push_back("--xwayland");
      // Xwayland listens where every X server does; on a machine that never
      // ran one the folder may be missing.
      std::error_code ignored;
      if (fs::create_directories("/tmp/.X11-unix", ignored))
        fs::permissions("/tmp/.X11-unix", fs::perms::all | fs::perms::sticky_bit, ignored);
    }
    const fs::path log = base.workDir / "weston.log";
    weston = std::make_unique<Child>();
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir.string(), "WAYLAND_DISPLAY="};
    if (nested) env.push_back("DISPLAY=" + base.display);
    if (!weston->Start(argv, env, base.workDir, log)) {
      base.error = "cannot start weston";
      return;
    }
    const bool ready = WaitFor(
        [&] {
          if (weston->Ended()) return true;
          if (!fs::exists(runtimeDir / socket)) return false;
          if (!xwayland) return true;
          const std::string text = ReadFile(log);
          const std::string mark = "xserver listening on display ";
          const std::size_t at = text.find(mark);
          if (at == std::string::npos) return false;
          xwaylandDisplay = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
          return true;
        },
        seconds(30));
    if (!ready || weston->Ended()) base.error = "weston did not start:\n" + ReadFile(log);
  }

  void Stop() {
    weston.reset();
    base.Stop();
  }

  // The environment of a program on this compositor, as a Wayland session
  // gives it (DISPLAY only with Xwayland).
  std::vector<std::string> SessionEnv() const {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir.string(),
                                    "WAYLAND_DISPLAY=" + socket,
                                    "DISPLAY=" + xwaylandDisplay,
                                    "SDL_VIDEODRIVER=",
                                    "SDL_AUDIODRIVER=dummy",
                                    "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    if (!g_lsanSuppressions.empty())
      env.push_back("LSAN_OPTIONS=suppressions=" + g_lsanSuppressions.string() +
                    ":print_suppressions=0");
    return env;
  }
};

// The frame on a 1920x1080 output: 1440x1080 at x 240, black bars beside it,
// the skin where nothing covers it.
bool ShowsTheFrameScaledAndCentred(const Image& shot, const Image& skin) {
  constexpr double kScale = 1080.0 / 768;
  if (shot.width != 1920 || shot.height != 1080) return false;
  if (!AllBlack(shot, Rect{0, 0, 240, 1080}) || !AllBlack(shot, Rect{1680, 0, 240, 1080}))
    return false;
  if (AllBlack(shot, Rect{240, 0, 1, 1080}) || AllBlack(shot, Rect{1679, 0, 1, 1080})) return false;
  for (const Rect& bare : {Rect{0, 0, 1024, 100}, Rect{0, 150, 160, 450}}) {
    if (ScaledMeanDifference(shot, 240, 0, kScale, bare, skin, bare.left, bare.top) > 8.0)
      return false;
  }
  return true;
}

class WestonTest : public testing::Test {
 protected:
  void StartProgram(WestonSuite& suite, const std::vector<std::string>& extraEnv = {}) {
    if (!suite.base.skip.empty()) GTEST_SKIP() << suite.base.skip;
    ASSERT_TRUE(suite.base.error.empty()) << suite.base.error;
    const auto skin = LoadPicture(g_assetsDir / "skin.jpg");
    ASSERT_TRUE(skin) << "cannot read " << g_assetsDir / "skin.jpg";
    skin_ = *skin;
    std::vector<std::string> env = suite.SessionEnv();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    logPath_ =
        suite.base.workDir /
        (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    ASSERT_TRUE(program_.Start({(suite.base.programCopy / "fernwick").string()}, env,
                               suite.base.workDir, logPath_));
  }

  void TearDown() override {
    program_.Kill();
    if (HasFailure()) std::cerr << "---- program output\n" << ReadFile(logPath_) << "----\n";
  }

  void ExpectCleanExitOnTermination() {
    ASSERT_FALSE(program_.Ended()) << "the program ended with " << Describe(program_.Status());
    program_.Signal(SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return program_.Ended(); }, kReactLimit))
        << "the program is still running";
    EXPECT_TRUE(WIFEXITED(program_.Status()) && WEXITSTATUS(program_.Status()) == 0)
        << "the program ended with " << Describe(program_.Status());
  }

  Child program_;
  fs::path logPath_;
  Image skin_;
  Image last_;
};

class WestonXwaylandTest : public WestonTest {
 protected:
  static void SetUpTestSuite() { suite_.Start("weston-xwayland", false, true); }
  static void TearDownTestSuite() { suite_.Stop(); }
  static inline WestonSuite suite_;
};

TEST_F(WestonXwaylandTest, FrameShowsScaledAndCentredAndTerminationEndsCleanly) {
  StartProgram(suite_);
  if (IsSkipped() || HasFatalFailure()) return;
  setenv("DISPLAY", suite_.xwaylandDisplay.c_str(), 1);
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Xdotool("search --onlyvisible --name '^Fernwick 2005$'");
        return !window.empty() || program_.Ended();
      },
      kStartLimit))
      << "no window titled \"Fernwick 2005\" appeared";
  ASSERT_FALSE(program_.Ended()) << "the program ended with " << Describe(program_.Status());
  window.erase(window.find('\n'));
  EXPECT_TRUE(WaitFor(
      [&] {
        auto shot = WindowShot(window);
        if (shot) last_ = std::move(*shot);
        return shot && ShowsTheFrameScaledAndCentred(last_, skin_);
      },
      kStartLimit))
      << "the window (" << last_.width << "x" << last_.height
      << ") does not show the frame scaled to 1440x1080 at x 240";
  ExpectCleanExitOnTermination();
}

// Natively the pointer comes from the Xvfb weston is nested in. Its output is
// HiDPI: the window system speaks in points, the frame is scaled in pixels.
class WestonNativeTest : public WestonTest {
 protected:
  static void SetUpTestSuite() { suite_.Start("weston-native", true, false); }
  static void TearDownTestSuite() { suite_.Stop(); }
  static inline WestonSuite suite_;
};

TEST_F(WestonNativeTest, FrameShowsScaledAndCentredHoverIsMappedAndTerminationEndsCleanly) {
  // No DISPLAY for the program: only the Wayland display is there. SDL draws
  // through OpenGL on Wayland, here Mesa's software driver, whose allocations
  // the leak checker cannot tell from ours: it is off for this run.
  StartProgram(suite_, {"ASAN_OPTIONS=detect_leaks=0"});
  if (IsSkipped() || HasFatalFailure()) return;
  setenv("DISPLAY", suite_.base.display.c_str(), 1);
  const Rect whole{0, 0, 1920, 1080};
  EXPECT_TRUE(WaitFor(
      [&] {
        auto shot = Screenshot(whole);
        if (shot) last_ = std::move(*shot);
        return (shot && ShowsTheFrameScaledAndCentred(last_, skin_)) || program_.Ended();
      },
      kStartLimit))
      << "the output does not show the frame scaled to 1440x1080 at x 240";
  ASSERT_FALSE(program_.Ended()) << "the program ended with " << Describe(program_.Status());

  constexpr double kScale = 1080.0 / 768;
  const auto lit = LoadPicture(g_assetsDir / "music_lit.jpg");
  ASSERT_TRUE(lit) << "cannot read " << g_assetsDir / "music_lit.jpg";
  // The compositor draws its pointer into the output, twice as large here:
  // the pointer stands on the button's right end, the left part is compared.
  constexpr Rect kMusicLeftPart{kMusicButton.left, kMusicButton.top, 80, kMusicButton.height};
  const auto litDifference = [&](const Image& shot) {
    return ScaledMeanDifference(shot, 240, 0, kScale, kMusicLeftPart, *lit);
  };
  ASSERT_GT(litDifference(last_), 8.0) << "MUSIC is lit before the pointer came";
  Xdotool("mousemove " +
          std::to_string(240 + static_cast<int>((kMusicButton.left + 100) * kScale)) + " " +
          std::to_string(static_cast<int>((kMusicButton.top + 17) * kScale)));
  EXPECT_TRUE(WaitFor(
      [&] {
        auto shot = Screenshot(whole);
        if (shot) last_ = std::move(*shot);
        return shot && litDifference(last_) <= 8.0;
      },
      kReactLimit))
      << "MUSIC did not light: mean difference " << litDifference(last_);
  ExpectCleanExitOnTermination();
}

// The compositor learns the window's app ID from the request the program sends; the
// client side of the protocol, logged by libwayland, shows it.
TEST_F(WestonNativeTest, WindowAppIdIsTheApplicationId) {
  StartProgram(suite_, {"ASAN_OPTIONS=detect_leaks=0", "WAYLAND_DEBUG=client"});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string request = "set_app_id(\"org.fernwick.Fernwick\")";
  EXPECT_TRUE(WaitFor(
      [&] { return ReadFile(logPath_).find(request) != std::string::npos || program_.Ended(); },
      kStartLimit))
      << "no " << request << " was sent";
  EXPECT_NE(ReadFile(logPath_).find(request), std::string::npos)
      << "the program ended with " << Describe(program_.Status());
  ExpectCleanExitOnTermination();
}

// The headless compositor has no seat: with no X display beside it the
// program names the Wayland display and why it cannot use it, and ends.
class WestonHeadlessTest : public WestonTest {
 protected:
  static void SetUpTestSuite() { suite_.Start("weston-headless", false, false); }
  static void TearDownTestSuite() { suite_.Stop(); }
  static inline WestonSuite suite_;
};

TEST_F(WestonHeadlessTest, WithoutASeatTheProgramSaysWhyAndEnds) {
  StartProgram(suite_);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return program_.Ended(); }, kReactLimit)) << "the program kept running";
  const std::string output = ReadFile(logPath_);
  EXPECT_TRUE(WIFEXITED(program_.Status()) && WEXITSTATUS(program_.Status()) == 1)
      << Describe(program_.Status()) << "\n"
      << output;
  EXPECT_NE(output.find("Cannot open the display"), std::string::npos) << output;
  EXPECT_NE(output.find("wayland: the Wayland compositor offers no seat"), std::string::npos)
      << output;
}

// Without any display the program must say so and end, not run unseen.
TEST(NoDisplayTest, ProgramEndsWithAMessage) {
  const fs::path binary = g_programDir / "fernwick";
  ASSERT_TRUE(fs::exists(binary)) << "no program at " << binary;
  const fs::path log =
      fs::temp_directory_path() / ("fernwick-e2e-nodisplay-" + std::to_string(getpid()) + ".log");
  Child program;
  ASSERT_TRUE(program.Start({binary.string()},
                            {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=",
                             "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:"},
                            fs::temp_directory_path(), log));
  const bool ended = WaitFor([&] { return program.Ended(); }, kReactLimit);
  program.Kill();
  const std::string output = ReadFile(log);
  fs::remove(log);
  ASSERT_TRUE(ended) << "the program kept running with no display";
  EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 1)
      << Describe(program.Status()) << "\n"
      << output;
  EXPECT_NE(output.find("Cannot open the display"), std::string::npos) << output;
}

// A wrong command line ends the program with one line on standard error and status 2
// before any window opens: with no display at all, a window would end it with status 1.
TEST(CommandLineTest, WrongCommandLinesEndBeforeAnyWindow) {
  const fs::path binary = g_programDir / "fernwick";
  ASSERT_TRUE(fs::exists(binary)) << "no program at " << binary;
  const fs::path log =
      fs::temp_directory_path() / ("fernwick-e2e-cli-" + std::to_string(getpid()) + ".log");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, 2, "fernwick: unknown option '--frobnicate' (try --help)\n"},
      {{"/no/such/issue"},
       2,
       "fernwick: cannot open issue folder '/no/such/issue': No such file or directory\n"},
      // A file that is not a folder is read as an archive, known by its content.
      {{binary.string()},
       2,
       "fernwick: cannot read '" + binary.string() + "': Unrecognized archive format\n"},
      {{"--watch", binary.string()},
       2,
       "fernwick: --watch follows an issue folder as it is edited; '" + binary.string() +
           "' is not a folder, so there is nothing to edit\n"},
      {{"--version"}, 0, "fernwick " FERNWICK_VERSION "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {binary.string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(argv.back());
    Child program;
    ASSERT_TRUE(program.Start(argv,
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                               "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:"},
                              fs::temp_directory_path(), log));
    const bool ended = WaitFor([&] { return program.Ended(); }, kReactLimit);
    program.Kill();
    const std::string output = ReadFile(log);
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == c.status)
        << Describe(program.Status()) << "\n"
        << output;
    EXPECT_EQ(output, c.output);
  }
  fs::remove(log);
}

}  // namespace
}  // namespace fw::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  namespace fs = std::filesystem;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--program=", 0) == 0) fw::e2e::g_programDir = arg.substr(10);
    if (arg.rfind("--assets=", 0) == 0) fw::e2e::g_assetsDir = arg.substr(9);
    if (arg.rfind("--lsan-suppressions=", 0) == 0) fw::e2e::g_lsanSuppressions = arg.substr(20);
    if (arg.rfind("--package=", 0) == 0) fw::e2e::g_packageDir = arg.substr(10);
  }
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (fw::e2e::g_programDir.empty()) {
    std::cerr << "usage: " << argv[0] << " --program=<program folder> [--assets=<folder>]\n";
    return 2;
  }
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"}) {
    if (!fw::e2e::OnPath(tool)) missing += std::string(" ") + tool;
  }
  if (!missing.empty()) {
    std::cout << "Skipping the end-to-end tests: not installed:" << missing << "\n";
    return 77;
  }
  if (fw::e2e::g_assetsDir.empty()) fw::e2e::g_assetsDir = fw::e2e::g_programDir;
  return RUN_ALL_TESTS();
}
