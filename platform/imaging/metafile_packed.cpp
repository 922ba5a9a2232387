// WMF and EMF in the browser build: the pixels (or the refusal) the native
// decoders produced when the issue was packed; see metafile_packed.h.
#include "platform/imaging/metafile_packed.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "platform/imaging/decoders.h"

namespace fw::imaging::detail {
namespace {

Picture DecodePacked(Bytes data, const ShownParts* parts, const char* type) {
  const std::size_t magic = kPackedMetafileMagic.size();
  if (data.size() < magic + 1 ||
      std::memcmp(data.data(), kPackedMetafileMagic.data(), magic) != 0) {
    ThrowDamaged(type, "not prepared for the browser (pack the issue with scripts/web.sh)");
  }
  const std::uint8_t kind = data[magic];
  Bytes rest = data.subspan(magic + 1);
  if (kind == 'E') throw PictureError(std::string(rest.begin(), rest.end()));
  if (kind != 'P' || rest.size() < 8) ThrowDamaged(type, "data ends early");
  const std::int64_t width = Le32(&rest[0]), height = Le32(&rest[4]);
  CheckSize(width, height, type);
  Picture picture = NewPicture(static_cast<int>(width), static_cast<int>(height));
  uLongf size = static_cast<uLongf>(picture.pixels.size() * 4);
  if (uncompress(reinterpret_cast<Bytef*>(picture.pixels.data()), &size, rest.data() + 8,
                 static_cast<uLong>(rest.size() - 8)) != Z_OK ||
      size != picture.pixels.size() * 4) {
    ThrowDamaged(type, "data ends early");
  }
  // The words were stored little-endian, which is the browser's own order.
  return KeepPlanned(std::move(picture), parts);
}

}  // namespace

Picture DecodeWmf(Bytes data, const ShownParts* parts) {
  return DecodePacked(data, parts, "WMF");
}

Picture DecodeEmf(Bytes data, const ShownParts* parts) {
  return DecodePacked(data, parts, "EMF");
}

}  // namespace fw::imaging::detail
