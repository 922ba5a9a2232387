// BMP: our own header check first (SDL allocates the claimed size before it reads
// a pixel), then SDL's reader for the uncompressed variants and our own for RLE4
// and RLE8, which SDL does not read completely.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/breath/breath.h"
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
  if (loaded->w != info.width || loaded->h != info.height) ThrowDamaged(kType, "unexpected size");
  breath::LetPageBreathe();

  // Converted straight into the picture, a band of rows at a time, copied as they
  // are (no blending), as SDL_ConvertSurfaceFormat would.
  Picture picture = NewPicture(loaded->w, loaded->h);
  breath::LetPageBreathe();
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> argb(
      SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height, 32,
                                         picture.width * 4, SDL_PIXELFORMAT_ARGB8888),
      SDL_FreeSurface);
  if (!argb || SDL_SetSurfaceBlendMode(loaded.get(), SDL_BLENDMODE_NONE) != 0) {
    ThrowDamaged(kType, SDL_GetError());
  }
  constexpr int kBandRows = 64;
  for (int y = 0; y < picture.height; y += kBandRows) {
    SDL_Rect band{0, y, picture.width, std::min(kBandRows, picture.height - y)};
    SDL_Rect to = band;
    if (SDL_BlitSurface(loaded.get(), &band, argb.get(), &to) != 0) {
      ThrowDamaged(kType, SDL_GetError());
    }
    breath::LetPageBreathe();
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
