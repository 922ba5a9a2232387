// Windows, for now: an issue travels as a zip that is unpacked by the reader (the
// zip scripts/windows.sh packs), so the program opens folders only and says so
// when it is handed an archive.
#include "platform/archive/archive.h"

namespace fw::archive {

std::string PrivateBase() { return {}; }
void RemoveStaleFolders(const std::string&) {}
void RemoveTreeAt(int, const char*) {}

PrivateFolder::PrivateFolder(const std::string&, Guardian) {
  throw ArchiveError("this build opens issue folders only; unpack the archive first");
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
  throw ArchiveError("this build opens issue folders only; unpack the archive first");
}

std::unique_ptr<UnpackedIssue> UnpackIssue(const void*, std::size_t, const std::string&,
                                           const HoldsIssue&, const UnpackOptions&) {
  throw ArchiveError("this build opens issue folders only; unpack the archive first");
}

std::string DescribeNote(const Note& note) { return note.entry + ": " + note.reason; }

}  // namespace fw::archive
