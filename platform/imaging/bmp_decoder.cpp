// BMP: our own header check first (SDL allocates the claimed size before it reads
// a pixel), then SDL's reader for the uncompressed variants and our own for RLE4
// and RLE8, which SDL does not read completely.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/imaging/bmp_format.h"
#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "BMP";

Picture DecodeWithSdl(Bytes data, const BmpInfo& info) {
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  if (rw == nullptr) ThrowDamaged(kType, SDL_GetError());
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(SDL_LoadBMP_RW(rw, 1),
                                                                  SDL_FreeSurface);
  if (!loaded) ThrowDamaged(kType, SDL_GetError());
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> argb(
      SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
  if (!argb) ThrowDamaged(kType, SDL_GetError());
  loaded.reset();
  if (argb->w != info.width || argb->h != info.height) ThrowDamaged(kType, "unexpected size");

  Picture picture = NewPicture(argb->w, argb->h);
  const auto* base = static_cast<const std::uint8_t*>(argb->pixels);
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * argb->w],
                base + static_cast<std::size_t>(y) * argb->pitch,
                static_cast<std::size_t>(argb->w) * 4);
  }
  // In a plain-RGB 32-bit bitmap the fourth byte is padding, not alpha, and
  // Windows draws such a bitmap opaque.
  if (info.bits_per_pixel == 32 && info.compression == kBmpRgb) {
    for (std::uint32_t& p : picture.pixels) p |= 0xFF000000u;
  }
  return picture;
}

}  // namespace

namespace {

Picture DecodeWholeBmp(Bytes data) {
  const BmpInfo info = ReadBmpInfo(data, 0, /*in_icon=*/false);
  switch (info.compression) {
    case kBmpRle8:
    case kBmpRle4:
      return DecodeBmpRle(data, info);
    case kBmpRgb:
    case kBmpBitfields:
    case kBmpAlphaBitfields:
      return DecodeWithSdl(data, info);
    default:
      throw PictureError("Unsupported BMP compression (" + std::to_string(info.compression) + ")");
  }
}

}  // namespace

// Whole decodes only: what is kept is cut from the whole picture.
Picture DecodeBmp(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeBmp(data), parts);
}

}  // namespace fw::imaging::detail

namespace fw::imaging {

void EndPictureThread() {
  SDL_TLSCleanup();
}

}  // namespace fw::imaging
