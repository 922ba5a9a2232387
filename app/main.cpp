// Program entry: the window, its start-up, and the event loop until it closes.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include "app/assets/assets.h"
#include "app/form.h"
#include "app/options.h"
#include "content/listers.h"
#include "content/paths.h"
#include "platform/archive/archive.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/sdl/sdl_host.h"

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
      std::cerr << "fernwick: " << options.error << '\n';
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
      std::cerr << "fernwick: " << fw::archive::DescribeNote(note) << '\n';
    };
    try {
      unpacked = fw::archive::UnpackIssue(options.issueArchive, fw::content::HoldsIssue, unpack);
    } catch (const std::exception& e) {
      std::cerr << "fernwick: " << e.what() << '\n';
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
    fw::app::TForm1 form(std::move(env));
    // A lost output device (a USB headset pulled) is reopened and the music goes on.
    host.OnAudioDeviceRemoved = [](std::uint32_t) { BassHandleDeviceLost(); };
    host.OnAudioDeviceAdded = [](std::uint32_t) { BassHandleDeviceAdded(); };
    return host.Run(form.window, [&form] { form.FormShow(); });
  } catch (const std::exception& e) {
    // Only a window that cannot be opened at all ends up here.
    std::cerr << "fernwick: " << e.what() << '\n';
    return 1;
  }
}
