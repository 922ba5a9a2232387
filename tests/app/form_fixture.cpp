#include "tests/app/form_fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "tools/modgen/fixtures.h"
#include "tools/modgen/writer.h"

namespace fw::test {

namespace fs = std::filesystem;

std::string MakeTestModule(const std::string& title, int orders) {
  modgen::FixtureOptions options;
  options.title_ = title;
  options.orders_ = orders;
  options.speed_ = 1;
  options.tempo_ = 255;
  const modgen::WriteResult r =
      modgen::WriteModule(modgen::MakeFixtureSong(options), modgen::Format::kIt);
  EXPECT_TRUE(r.Ok()) << r.error_;
  return std::string(r.bytes_.begin(), r.bytes_.end());
}

ProgramFolder::ProgramFolder() {
  std::random_device rd;
  root_ = fs::temp_directory_path() / ("fernwick-form-" + std::to_string(rd()));
  fs::create_directories(root_);
}

ProgramFolder::~ProgramFolder() {
  // Passing an error_code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void ProgramFolder::AddStartPage() {
  CopyFile(fs::path(FERNWICK_SOURCE_DIR) / "magazine" / "tidewell.png", "tidewell.png");
}

void ProgramFolder::AddFile(const fs::path& relative, const std::string& bytes) {
  fs::create_directories((root_ / relative).parent_path());
  std::ofstream(root_ / relative, std::ios::binary) << bytes;
}

void ProgramFolder::CopyFile(const fs::path& from, const fs::path& relative) {
  fs::create_directories((root_ / relative).parent_path());
  fs::copy_file(from, root_ / relative, fs::copy_options::overwrite_existing);
}

void FormTest::SetUp() {
  BassUseNoDevice(true);
  // The section lister starts on the working directory, as a launched program's does.
  savedCwd_ = fs::current_path();
  fs::current_path(folder_.Path());
}

void FormTest::TearDown() {
  // The form goes first, while the audio library and its folder are still there. The working
  // directory moves back before folder_ is destroyed and deletes it.
  form_.reset();
  BASS_Free();
  BassUseNoDevice(false);
  fs::current_path(savedCwd_);
}

app::TForm1& FormTest::Create() {
  app::FormEnvironment env;
  env.display = &display_;
  env.programFolder = folder_.Folder();
  env.fatalMessage = [this](const std::string& m) { fatal_.push_back(m); };
  // A test that wants another library version sets version_ before Create; otherwise the
  // environment keeps its own audioVersion.
  if (version_) env.audioVersion = version_;
  form_ = std::make_unique<app::TForm1>(std::move(env));
  return *form_;
}

}  // namespace fw::test
