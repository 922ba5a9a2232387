// imaging_peak_memory FILE...
// Loads each file in a fresh child process and prints the outcome with the
// child's peak resident memory, so every number is one load's own peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/imaging/imaging.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      std::string outcome;
      try {
        const fw::imaging::Picture picture = fw::imaging::LoadPicture(argv[i]);
        outcome = "loaded " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
      } catch (const fw::imaging::PictureError& e) {
        outcome = std::string("refused: ") + e.what();
      }
      if (write(pipe_fds[1], outcome.data(), outcome.size()) < 0) _exit(1);
      _exit(0);
    }
    close(pipe_fds[1]);
    char buffer[512] = {};
    const ssize_t n = read(pipe_fds[0], buffer, sizeof(buffer) - 1);
    close(pipe_fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-60s %7.1f MiB peak %6.3f s  %s\n", argv[i], usage.ru_maxrss / 1024.0, seconds,
                n > 0 ? buffer : "(no result: the child died)");
  }
  return 0;
}
