// Kept apart from element.cpp so that code which never loads files links
// without the decoders.
#include "platform/imaging/imaging.h"
#include "platform/ui/element.h"

namespace fw::ui {

void ScreenElement::LoadFromFile(const std::string& path) {
  SetPicture(std::make_shared<const Picture>(imaging::LoadPicture(path)));
}

void ScreenElement::LoadFromFile(const std::string& path, const imaging::ShownParts& shown) {
  SetPicture(std::make_shared<const Picture>(imaging::LoadPictureParts(path, shown)));
}

}  // namespace fw::ui
