#include "platform/imaging/decoders.h"

namespace fw::imaging::detail {

// The metafile types arrive in the next commits.
Picture DecodeWmf(Bytes) {
  throw PictureError("WMF pictures are not supported yet");
}
Picture DecodeEmf(Bytes) {
  throw PictureError("EMF pictures are not supported yet");
}

}  // namespace fw::imaging::detail
