// The browser build: an archive is unpacked when the issue is packed for the web
// (scripts/web.sh), so the page only ever sees a folder. These stand in for the
// desktop's archive door, which needs libarchive and a file system of its own.
#include "platform/archive/archive.h"

namespace fw::archive {

std::string PrivateBase() { return {}; }
void RemoveStaleFolders(const std::string&) {}
void RemoveTreeAt(int, const char*) {}

PrivateFolder::PrivateFolder(const std::string&, Guardian) {
  throw ArchiveError("archives are unpacked when the issue is packed for the browser");
}
PrivateFolder::~PrivateFolder() = default;
void PrivateFolder::Remove() {}

UnpackedIssue::UnpackedIssue(std::unique_ptr<PrivateFolder> folder, std::string root,
                             std::string rootInArchive, std::vector<Note> notes)
    : folder_(std::move(folder)),
      root_(std::move(root)),
      rootInArchive_(std::move(rootInArchive)),
      notes_(std::move(notes)) {}

std::unique_ptr<UnpackedIssue> UnpackIssue(const std::string&, const HoldsIssue&,
                                           const UnpackOptions&) {
  throw ArchiveError("archives are unpacked when the issue is packed for the browser");
}

std::unique_ptr<UnpackedIssue> UnpackIssue(const void*, std::size_t, const std::string&,
                                           const HoldsIssue&, const UnpackOptions&) {
  throw ArchiveError("archives are unpacked when the issue is packed for the browser");
}

std::string DescribeNote(const Note& note) { return note.entry + ": " + note.reason; }

}  // namespace fw::archive
