#include "tools/webpack/first_frame.h"

#include <filesystem>
#include <stdexcept>

#include "app/form.h"
#include "platform/audio/bass.h"
#include "tools/picgen/image_io.h"

namespace fw::webpack {
namespace {

// The page's display: always the frame's own mode, as in the browser.
class FrameDisplay final : public ui::Display {
 public:
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  int RefreshRate() override { return 60; }
  void SetDisplayMode(int, int, int) override {}
  void PlaceWindow(int, int, int, int) override {}
};

}  // namespace

void WriteFirstFrame(const std::string& issueFolder, const std::string& png) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(issueFolder)) throw std::runtime_error(issueFolder + " is not a folder");
  std::string folder = fs::absolute(issueFolder).string();
  if (folder.back() != '/') folder += '/';
  // The first module is loaded and its title shown, but nothing is heard.
  BassUseNoDevice(true);
  FrameDisplay display;
  app::FormEnvironment env;
  env.display = &display;
  env.programFolder = folder;
  std::string fatal;
  env.fatalMessage = [&fatal](const std::string& message) { fatal = message; };
  picgen::RgbImage image(1024, 768);
  {
    app::TForm1 form(std::move(env));
    if (!fatal.empty()) throw std::runtime_error(fatal);
    // The same steps as the host's: shown, then composed whole.
    form.FormShow();
    const auto& frame = form.window.Compose();
    for (std::size_t i = 0; i < frame.size(); ++i) image.pixels[i] = 0xFF000000u | frame[i];
  }
  BASS_Free();
  picgen::WritePng(png, image);
}

}  // namespace fw::webpack
