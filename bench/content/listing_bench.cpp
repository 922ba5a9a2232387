// Listing a folder of 10 000 files: the file lister in process, a whole run of a command
// built on it, and a whole run of "ls -f | sort -f" on the same folder. The ratio of the
// whole runs is printed at the end.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "content/listers.h"

namespace {

constexpr int kFiles = 10000;

// Mixed-case names of varied length, as a large module collection has them; seeded, so
// every run lists the same folder.
class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fernwick-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
    std::mt19937 random(20240601);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ";
    const char* const extensions[] = {".mod", ".S3M", ".xm", ".IT"};
    for (int i = 0; i < kFiles; ++i) {
      std::string name;
      const int length = 4 + static_cast<int>(random() % 24);
      for (int c = 0; c < length; ++c) name += letters[random() % letters.size()];
      name += '_';
      name += std::to_string(i);
      name += extensions[random() % 4];
      std::ofstream(path_ + "/" + name);
    }
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const Folder& BenchFolder() {
  static const Folder folder;
  return folder;
}

void RunShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
  }
}

void FileListerInProcess(benchmark::State& state) {
  const std::string& path = BenchFolder().Path();
  for (auto _ : state) {
    fw::content::FileLister files;
    files.SetDirectory(path);
    benchmark::DoNotOptimize(files.Count());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(FileListerInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void FileListerWholeRun(benchmark::State& state) {
  RunShell(state,
           std::string("'") + CONTENT_LIST_FOLDER + "' '" + BenchFolder().Path() + "' > /dev/null");
}
BENCHMARK(FileListerWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void LsSortWholeRun(benchmark::State& state) {
  RunShell(state, "ls -f '" + BenchFolder().Path() + "' | sort -f > /dev/null");
}
BENCHMARK(LsSortWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration so the ratios can be printed after the
// table: the median when repetitions give one, otherwise the run itself.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds_[name] = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
        from_median_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !from_median_[name]) {
        seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto ls = seconds_.find("LsSortWholeRun");
    if (ls == seconds_.end()) return;
    for (const char* name : {"FileListerWholeRun", "FileListerInProcess"}) {
      const auto ours = seconds_.find(name);
      if (ours == seconds_.end()) continue;
      std::printf("%s / LsSortWholeRun = %.2f\n", name, ours->second / ls->second);
    }
  }

 private:
  static double Multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-9;
      case benchmark::kMicrosecond:
        return 1e-6;
      case benchmark::kMillisecond:
        return 1e-3;
      case benchmark::kSecond:
        return 1.0;
    }
    return 1.0;
  }

  std::map<std::string, double> seconds_;
  std::map<std::string, bool> from_median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("%d files in %s; LC_ALL=%s LANG=%s\n", kFiles, BenchFolder().Path().c_str(),
              std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "",
              std::getenv("LANG") ? std::getenv("LANG") : "");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
