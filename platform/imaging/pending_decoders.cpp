#include "platform/imaging/decoders.h"

namespace fw::imaging::detail {

// The remaining types arrive in the next commits.
Picture DecodeBmp(Bytes) {
  throw PictureError("BMP pictures are not supported yet");
}
Picture DecodeIco(Bytes) {
  throw PictureError("ICO pictures are not supported yet");
}
Picture DecodeWmf(Bytes) {
  throw PictureError("WMF pictures are not supported yet");
}
Picture DecodeEmf(Bytes) {
  throw PictureError("EMF pictures are not supported yet");
}

}  // namespace fw::imaging::detail
