// Checking an issue of 10 000 files: 2 000 modules, 4 000 pages and 4 000 pictures in
// 100 categories. Measured: the viewer's listers listing every section and category (as
// a reader opening each one makes them), the check in process, and a whole run of
// fernwick-check, and as a floor for any check that looks inside the files, reading each
// file once. Then the same checks run again with the verdicts kept by the last one, as
// an issue maker checking again and again while editing: unchanged, and with one file
// in a hundred changed. The ratios to the listing are printed at the end.
//
// The check reads and decodes every file once; the listing reads only the folders. The
// files are small (a few kilobytes), so the ratio shows the cost per file of the check,
// which grows with the size of the pictures and modules. Pictures and pages decode on
// one thread per core, so the check's CPU column counts only the calling thread, which
// lists and loads the modules; compare real times.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "checker/check.h"
#include "content/listers.h"
#include "content/paths.h"
#include "content/playlist.h"
#include "platform/imaging/testing/encoders.h"
#include "tools/modgen/fixtures.h"
#include "tools/modgen/writer.h"

namespace {

constexpr int kCategoriesPerSection[] = {40, 20, 40};  // ASCII, MUSIC, HIRES
constexpr int kFilesPerCategory = 100;
constexpr const char* kSections[] = {"ASCII", "MUSIC", "HIRES"};

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

fw::imaging::Picture Noise(int width, int height, std::mt19937& random) {
  fw::imaging::Picture picture(width, height);
  for (std::uint32_t& pixel : picture.pixels) pixel = 0xFF000000u | (random() & 0x3F3F3F);
  return picture;
}

// The issue tree, made once per run; seeded, so every run checks the same files.
class Issue {
 public:
  Issue() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fernwick-check-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    root_ = pattern;
    std::mt19937 random(20261216);
    using fw::imaging::testing::EncodeJpeg;
    using fw::imaging::testing::EncodePng;
    using fw::imaging::testing::PngKind;
    Write(root_ + "/tidewell.png", EncodePng(Noise(640, 480, random), PngKind::kRgb8));
    const auto page = EncodePng(Noise(640, 48, random), PngKind::kRgb8);
    const auto png = EncodePng(Noise(64, 64, random), PngKind::kRgb8);
    const auto jpg = EncodeJpeg(Noise(64, 64, random), {});
    const auto module =
        fw::modgen::WriteModule(fw::modgen::MakeFixtureSong({}), fw::modgen::Format::kMod).bytes_;
    for (int s = 0; s < 3; ++s) {
      for (int c = 0; c < kCategoriesPerSection[s]; ++c) {
        const std::string folder = root_ + "/MAG/" + kSections[s] + "/CATEGORY" +
                                   std::string(1, 'A' + c % 26) + std::string(1, 'A' + c / 26);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFilesPerCategory; ++f) {
          const std::string name = folder + "/file" + std::to_string(f);
          if (s == 0) Write(name + ".png", page);
          if (s == 1) Write(name + ".mod", module);
          if (s == 2) Write(name + (f % 2 ? ".png" : ".jpg"), f % 2 ? png : jpg);
          ++files_;
        }
      }
    }
  }
  ~Issue() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::string& Root() const { return root_; }
  int Files() const { return files_; }

 private:
  std::string root_;
  int files_ = 0;
};

const Issue& BenchIssue() {
  static const Issue issue;
  return issue;
}

// What the viewer reads to show every list of the issue: the playlist at start-up, then
// each section's categories and each category's files, as the menu and category presses
// read them.
void ViewerListsTheIssue(benchmark::State& state) {
  const std::string root = BenchIssue().Root() + "/";
  std::size_t listed = 0;
  for (auto _ : state) {
    fw::content::PlaylistState playlist;
    fw::content::DirectoryLister sectionLister, categoryFolder;
    fw::content::FileLister fileList;
    fw::content::BuildPlaylist(playlist, root, sectionLister, categoryFolder, fileList);
    listed = 0;
    for (const char* section : {"MAG/ASCII/", "MAG/MUSIC/", "MAG/HIRES/"}) {
      sectionLister.SetDirectory(fw::content::ResolveContentPath(root, section));
      for (const std::string& name : sectionLister.Subfolders()) {
        categoryFolder.SetDirectory(fw::content::JoinPath(sectionLister.Directory(), name));
        fileList.SetDirectory(categoryFolder.Directory());
        listed += static_cast<std::size_t>(fileList.Count());
      }
    }
    benchmark::DoNotOptimize(listed);
  }
  state.counters["files"] = static_cast<double>(listed);
}
BENCHMARK(ViewerListsTheIssue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under any check that looks inside the files: reading each one once.
void ReadEveryFile(benchmark::State& state) {
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BenchIssue().Root())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount()) {
        bytes += static_cast<std::size_t>(in.gcount());
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(ReadEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckInProcess(benchmark::State& state) {
  std::size_t problems = 0;
  for (auto _ : state) {
    const fw::checker::Report report = fw::checker::CheckIssue(BenchIssue().Root());
    problems = report.problems.size();
    benchmark::DoNotOptimize(problems);
  }
  if (problems != 0) state.SkipWithError("the bench issue has problems");
  state.SetItemsProcessed(state.iterations() * BenchIssue().Files());
}
BENCHMARK(CheckInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A folder for kept verdicts, made once per run.
const std::string& CacheFolder() {
  static const std::string folder = [] {
    std::string pattern = std::filesystem::temp_directory_path() / "fernwick-check-cache-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return pattern;
  }();
  return folder;
}

const fw::checker::CheckOptions& Kept() {
  static const fw::checker::CheckOptions options{.cache = true,
                                                 .cacheFile = CacheFolder() + "/verdicts"};
  return options;
}

// Checks again with the verdicts of the check before; every `changeEvery`th file is
// touched before each check (0: none), so it is read again.
void CheckAgain(benchmark::State& state, int changeEvery) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BenchIssue().Root())) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  fw::checker::CheckIssue(BenchIssue().Root(), Kept());
  std::size_t unchanged = 0, problems = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; changeEvery > 0 && i < files.size(); i += changeEvery) {
      std::filesystem::last_write_time(files[i], std::filesystem::file_time_type::clock::now());
    }
    state.ResumeTiming();
    const fw::checker::Report report = fw::checker::CheckIssue(BenchIssue().Root(), Kept());
    unchanged = report.unchangedFiles;
    problems = report.problems.size();
    benchmark::DoNotOptimize(problems);
  }
  if (problems != 0) state.SkipWithError("the bench issue has problems");
  state.counters["unchanged"] = static_cast<double>(unchanged);
}
BENCHMARK_CAPTURE(CheckAgain, Unchanged, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CheckAgain, OneInAHundredChanged, 100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void CheckWholeRunAgain(benchmark::State& state) {
  const std::string command = "XDG_CACHE_HOME='" + CacheFolder() + "' '" + FERNWICK_CHECK +
                              "' '" + BenchIssue().Root() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) {  // the first check, which keeps the verdicts
    state.SkipWithError(("failed: " + command).c_str());
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
  }
}
BENCHMARK(CheckWholeRunAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckWholeRun(benchmark::State& state) {
  const std::string command = std::string("'") + FERNWICK_CHECK + "' --no-cache '" +
                              BenchIssue().Root() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
  }
}
BENCHMARK(CheckWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps each benchmark's real time per iteration so the ratios can be printed after the
// table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto listing = seconds_.find("ViewerListsTheIssue");
    if (listing == seconds_.end()) return;
    for (const char* name :
         {"ReadEveryFile", "CheckInProcess", "CheckWholeRun", "CheckAgain/Unchanged",
          "CheckAgain/OneInAHundredChanged", "CheckWholeRunAgain"}) {
      const auto check = seconds_.find(name);
      if (check == seconds_.end()) continue;
      std::printf("%s / ViewerListsTheIssue = %.1f (%.0f us a file)\n", name,
                  check->second / listing->second, check->second / BenchIssue().Files() * 1e6);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("%d files in %s\n", BenchIssue().Files(), BenchIssue().Root().c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::error_code ignored;
  std::filesystem::remove_all(CacheFolder(), ignored);
  benchmark::Shutdown();
  return 0;
}
