// fernwick-unpack ARCHIVE OUT: unpacks an issue archive through the program's own archive
// door and copies the issue root chosen in it to OUT, for a static web site. The same root,
// the same entries left out with the same notes on stderr, the same refusals as fernwick
// and fernwick-check; what is copied is readable by everyone (files 0644, folders 0755), so
// a web server running as another user can serve it.
//
// Exit status: 0 unpacked (notes or not), 2 the archive is refused or OUT cannot be written.
#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "content/paths.h"
#include "platform/archive/archive.h"
#include "platform/quote/quote.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  std::cerr << "fernwick-unpack: " << fw::quote::ForTerminal(message) << '\n';
  return 2;
}

// The unpacked tree holds plain files and folders only: the door makes nothing else.
void Publish(const fs::path& from, const fs::path& to) {
  fs::create_directory(to);
  fs::permissions(to, fs::perms(0755));
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) {
      Publish(entry.path(), target);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(entry.path(), target);
      fs::permissions(target, fs::perms(0644));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fernwick-unpack ISSUE-ARCHIVE OUT\n";
    return 2;
  }
  const std::string archive = argv[1];
  const fs::path out = argv[2];
  std::error_code error;
  if (fs::exists(fs::symlink_status(out, error))) {
    return Fail(fw::quote::Quoted(out.string()) + " exists already");
  }
  fw::archive::RemoveStaleFolders(fw::archive::PrivateBase());
  fw::archive::UnpackOptions options;
  options.onNote = [](const fw::archive::Note& note) {
    if (note.kind == fw::archive::NoteKind::Converted) return;
    std::cerr << "fernwick-unpack: " << fw::quote::ForTerminal(fw::archive::DescribeNote(note))
              << '\n';
  };
  try {
    const auto unpacked = fw::archive::UnpackIssue(archive, fw::content::HoldsIssue, options);
    umask(022);
    Publish(unpacked->root(), out);
    return 0;
  } catch (const fw::archive::ArchiveError& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    fs::remove_all(out, error);
    return Fail("cannot write " + fw::quote::Quoted(out.string()) + ": " + e.what());
  }
}
