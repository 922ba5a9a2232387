// WMF and EMF drawn by the system's own GDI into a 32-bit DIB section, at the size
// of the header's box or frame. GDI draws no alpha, so each file is played twice, on
// white and on black: a pixel that differs between the two was not drawn and stays
// transparent, as the other back ends leave undrawn areas.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/metafile_header.h"

namespace fw::imaging::detail {
namespace {

constexpr std::uint32_t kEmrEof = 14;
constexpr std::size_t kPlaceableHeader = 22;

void CheckEmfRecords(Bytes data) {
  std::size_t pos = 0;
  while (true) {
    if (data.size() - pos < 8) ThrowDamaged("EMF", "data ends early");
    const std::uint32_t type = Le32(&data[pos]);
    const std::uint32_t size = Le32(&data[pos + 4]);
    if (size < 8 || size % 4 != 0) ThrowDamaged("EMF", "a record has an invalid size");
    if (size > data.size() - pos) ThrowDamaged("EMF", "data ends early");
    if (type == kEmrEof) return;
    pos += size;
  }
}

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0, height = 0;

  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* raw = nullptr;
    if (dc != nullptr) bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (bitmap == nullptr) {
      Release();
      throw PictureError("Picture too large (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    }
    bits = static_cast<std::uint32_t*>(raw);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() { Release(); }
  void Release() {
    if (old != nullptr) SelectObject(dc, old);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    old = nullptr, bitmap = nullptr, dc = nullptr;
  }
  void Fill(std::uint32_t rgb) {
    GdiFlush();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) bits[i] = rgb;
  }
};

struct Emf {
  HENHMETAFILE handle = nullptr;
  ~Emf() {
    if (handle != nullptr) DeleteEnhMetaFile(handle);
  }
};

// Plays the metafile on white and on black and keeps what both agree on.
Picture Play(HENHMETAFILE emf, int width, int height, const char* type) {
  Canvas canvas(width, height);
  const RECT frame{0, 0, width, height};
  Picture picture = NewPicture(width, height, 0);
  canvas.Fill(0x00FFFFFFu);
  if (!PlayEnhMetaFile(canvas.dc, emf, &frame)) ThrowDamaged(type, "its records cannot be drawn");
  GdiFlush();
  for (int y = 0; y < height; ++y) {
    std::memcpy(&picture.At(0, y), canvas.bits + static_cast<std::size_t>(y) * width,
                static_cast<std::size_t>(width) * 4);
  }
  canvas.Fill(0);
  PlayEnhMetaFile(canvas.dc, emf, &frame);
  GdiFlush();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* black = canvas.bits + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      std::uint32_t& p = picture.At(x, y);
      const std::uint32_t onWhite = p & 0xFFFFFFu, onBlack = black[x] & 0xFFFFFFu;
      p = onWhite == onBlack ? (0xFF000000u | onWhite) : 0;
    }
  }
  return picture;
}

Picture DecodeWholeWmf(Bytes data) {
  const MetafileSize size = ReadWmfSize(data);
  if (data.size() <= kPlaceableHeader) ThrowDamaged("WMF", "it cannot be opened");
  METAFILEPICT pict{};
  pict.mm = MM_ANISOTROPIC;
  // Extents in 0.01 mm, from the placeable box: without them GDI guesses from the screen.
  pict.xExt = static_cast<LONG>(size.inches_wide * 2540.0 + 0.5);
  pict.yExt = static_cast<LONG>(size.inches_high * 2540.0 + 0.5);
  Emf emf;
  emf.handle = SetWinMetaFileBits(static_cast<UINT>(data.size() - kPlaceableHeader),
                                  data.data() + kPlaceableHeader, nullptr, &pict);
  if (emf.handle == nullptr) ThrowDamaged("WMF", "it cannot be opened");
  return Play(emf.handle, size.width, size.height, "WMF");
}

Picture DecodeWholeEmf(Bytes data) {
  const MetafileSize size = ReadEmfSize(data);
  CheckEmfRecords(data);
  Emf emf;
  emf.handle = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data());
  if (emf.handle == nullptr) ThrowDamaged("EMF", "its records cannot be converted");
  return Play(emf.handle, size.width, size.height, "EMF");
}

}  // namespace

// Whole decodes only: what is kept is cut from the whole picture.
Picture DecodeWmf(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeWmf(data), parts);
}

Picture DecodeEmf(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeEmf(data), parts);
}

}  // namespace fw::imaging::detail
