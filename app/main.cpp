// Program entry: the window, its start-up, and the event loop until it closes.
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

#include "app/assets/assets.h"
#include "app/form.h"
#include "app/options.h"
#include "content/listers.h"
#include "content/paths.h"
#include "platform/archive/archive.h"
#include "platform/imaging/imaging.h"
#include "platform/quote/quote.h"
#include "platform/ui/sdl/sdl_host.h"
#include "platform/watch/folder_watch.h"

namespace {

fw::ui::Presentation PresentationFor(fw::app::Presentation p) {
  switch (p) {
    case fw::app::Presentation::Window:
      return fw::ui::Presentation::Window;
    case fw::app::Presentation::Scale:
      return fw::ui::Presentation::Scale;
    case fw::app::Presentation::Automatic:
      break;
  }
  return fw::ui::Presentation::Automatic;
}

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --watch: a thread waits (in poll, no timer) for each settled burst of changes and hands
// it to the window's loop, where the form follows the tree. The issue folder is followed
// by its path: while nothing is there the last frame stays; a folder put there again is
// followed once it holds an issue.
class LiveView {
 public:
  LiveView(std::unique_ptr<fw::watch::FolderWatch> watch, fw::ui::SdlHost& host,
           fw::app::TForm1& form)
      : watch_(std::move(watch)), host_(host), form_(form) {
    // FERNWICK_WATCH_TRACE=1 reports each refresh and the frame after it on standard
    // error, for the tests and the benchmark; unset, nothing is looked at.
    const char* trace = std::getenv("FERNWICK_WATCH_TRACE");
    trace_ = trace && *trace && std::string(trace) != "0";
    if (trace_) {
      form_.OnRefreshed = [this] {
        std::fprintf(stderr, "fernwick: watch: refresh %d %lld\n", form_.RefreshCount(),
                     SteadyMs());
        framePending_ = true;
      };
      host_.OnFramePresented = [this] {
        // Every frame, so a benchmark can time a fresh load by a press as well.
        std::fprintf(stderr, "fernwick: watch: presented %lld%s\n", SteadyMs(),
                     framePending_ ? " after refresh" : "");
        framePending_ = false;
      };
    }
    thread_ = std::thread([this] { Watch(); });
  }
  ~LiveView() {
    watch_->Stop();
    thread_.join();
  }
  LiveView(const LiveView&) = delete;
  LiveView& operator=(const LiveView&) = delete;

 private:
  void Watch() {
    for (;;) {
      fw::watch::Burst burst;
      try {
        burst = watch_->WaitForBurst();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "fernwick: watching stopped: %s\n",
                     fw::quote::ForTerminal(e.what()).c_str());
        return;
      }
      if (burst.stopped) return;
      host_.Post([this, burst = std::move(burst)] { Follow(burst); });
    }
  }

  // On the window's thread.
  void Follow(const fw::watch::Burst& burst) {
    if (trace_) std::fprintf(stderr, "fernwick: watch: change %lld\n", SteadyMs());
    const std::string& root = watch_->Root();
    if (!burst.rootPresent) {
      if (!gone_) {
        std::fprintf(stderr, "fernwick: the issue folder %s is gone; waiting for it\n",
                     fw::quote::ForTerminal(root).c_str());
      }
      gone_ = true;
      return;
    }
    // A folder put in its place is followed once it holds the start page or MAG.
    if (gone_ || burst.replaced || incomplete_) {
      incomplete_ = !fw::content::HoldsIssue(root);
      if (incomplete_) return;
      if (gone_) {
        std::fprintf(stderr, "fernwick: the issue folder %s is back\n",
                     fw::quote::ForTerminal(root).c_str());
      }
      gone_ = false;
    }
    fw::app::TForm1::TreeChange change;
    change.renamedFolders = burst.renamed;
    form_.window.Guard([this, &change] { form_.TreeChanged(change); });
  }

  std::unique_ptr<fw::watch::FolderWatch> watch_;
  fw::ui::SdlHost& host_;
  fw::app::TForm1& form_;
  bool trace_ = false;
  bool framePending_ = false;
  bool gone_ = false;        // said that the folder is gone, not yet that it is back
  bool incomplete_ = false;  // a new folder at the path holds no issue yet
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const fw::app::Options options = fw::app::ParseCommandLine({argv, argv + argc});
  switch (options.action) {
    case fw::app::Options::Action::Help:
      std::cout << fw::app::UsageText();
      return 0;
    case fw::app::Options::Action::Version:
      std::cout << fw::app::VersionText() << '\n';
      return 0;
    case fw::app::Options::Action::Error:
      std::cerr << "fernwick: " << fw::quote::ForTerminal(options.error) << '\n';
      return 2;
    case fw::app::Options::Action::Run:
      break;
  }
  // An archive is unpacked before anything else opens; the rest of the program sees only
  // the folder. It is removed on return, and by its guardian on any other way out.
  // Whatever this run opens, folders left by runs that crashed go at start.
  fw::archive::RemoveStaleFolders(fw::archive::PrivateBase());
  std::unique_ptr<fw::archive::UnpackedIssue> unpacked;
  if (!options.issueArchive.empty()) {
    fw::archive::UnpackOptions unpack;
    unpack.onNote = [](const fw::archive::Note& note) {
      if (note.kind == fw::archive::NoteKind::Converted) return;
      std::cerr << "fernwick: " << fw::quote::ForTerminal(fw::archive::DescribeNote(note)) << '\n';
    };
    try {
      unpacked = fw::archive::UnpackIssue(options.issueArchive, fw::content::HoldsIssue, unpack);
    } catch (const std::exception& e) {
      std::cerr << "fernwick: " << fw::quote::ForTerminal(e.what()) << '\n';
      return 2;
    }
  }
  // Pictures, pages and their full-screen copies are large blocks that come and go all
  // the time. By default glibc raises its mmap threshold after the first such free and
  // then keeps the freed blocks in the heap, so a long session holds on to 15 MiB or more
  // that nothing uses. A fixed threshold hands every large block back when it is freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  try {
    fw::ui::SetApplicationIdentity("org.fernwick.Fernwick", "Fernwick");
    fw::ui::SdlHost host("Fernwick 2005", PresentationFor(options.presentation));
    host.SetIcon(fw::imaging::DecodePicture(fw::assets::IconPng(), "png"));

    fw::app::FormEnvironment env;
    env.display = &host.display();
    // A folder on the command line stands in for the program folder as the content root.
    env.programFolder = unpacked                      ? unpacked->root()
                        : options.issueFolder.empty() ? fw::content::ProgramFolder()
                                                      : options.issueFolder;
    env.fatalMessage = [&unpacked](const std::string& message) {
      fw::ui::ShowBlockingMessage("Fernwick", message);
      if (unpacked) unpacked->Remove();
      std::exit(0);
    };
    // Watched from before start-up reads the tree, so no edit falls between the two.
    std::unique_ptr<fw::watch::FolderWatch> watch;
    if (options.watch) {
      watch = std::make_unique<fw::watch::FolderWatch>(env.programFolder);
      // Read by the path the watch follows: a relative one (".") would stay on the
      // folder that was replaced.
      env.programFolder = watch->Root() == "/" ? "/" : watch->Root() + "/";
    }
    fw::app::TForm1 form(std::move(env));
    // A lost output device (a USB headset pulled) is reopened and the music goes on.
    host.OnAudioDeviceRemoved = [](std::uint32_t) { BassHandleDeviceLost(); };
    host.OnAudioDeviceAdded = [](std::uint32_t) { BassHandleDeviceAdded(); };
    std::unique_ptr<LiveView> live;
    if (watch) live = std::make_unique<LiveView>(std::move(watch), host, form);
    const int status = host.Run(form.window, [&form] { form.FormShow(); });
    live.reset();
    return status;
  } catch (const std::exception& e) {
    // Only a window that cannot be opened at all, or a folder --watch cannot watch,
    // ends up here.
    std::cerr << "fernwick: " << fw::quote::ForTerminal(e.what()) << '\n';
    return 1;
  }
}
