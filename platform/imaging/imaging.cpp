#include "platform/imaging/imaging.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/imaging/decoders.h"

namespace fw::imaging {
namespace {

// Files above this size are not read at all; no picture within kMaxPixels needs more.
constexpr std::uint64_t kMaxFileBytes = 2ull * 1024 * 1024 * 1024;

using Decoder = Picture (*)(detail::Bytes);

struct DecoderEntry {
  std::string_view extension;
  Decoder decode;
};

constexpr DecoderEntry kDecoders[] = {
    {"bmp", detail::DecodeBmp}, {"ico", detail::DecodeIco},  {"wmf", detail::DecodeWmf},
    {"emf", detail::DecodeEmf}, {"jpg", detail::DecodeJpeg}, {"jpeg", detail::DecodeJpeg},
    {"png", detail::DecodePng},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The text after the last '.' of the file name (not of a folder); empty without one.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) return {};
  return path.substr(dot + 1);
}

Decoder FindDecoder(std::string_view extension) {
  const std::string lower = Lower(extension);
  for (const DecoderEntry& entry : kDecoders) {
    if (entry.extension == lower) return entry.decode;
  }
  return nullptr;
}

[[noreturn]] void ThrowUnknown(std::string_view extension) {
  throw PictureError("Unknown picture file extension (." + std::string(extension) + ")");
}

[[noreturn]] void ThrowCannotOpen(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  throw PictureError("Cannot open file " + (ec ? path : full.string()));
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowCannotOpen(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    ThrowCannotOpen(path);
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    throw PictureError("Picture file too large (" + std::to_string(st.st_size) + " bytes)");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A file that shrank while being read is shown as what could be read.
  bytes.resize(done);
  return bytes;
}

}  // namespace

namespace detail {

void CheckSize(std::int64_t width, std::int64_t height, const char* type) {
  if (width <= 0 || height <= 0) {
    ThrowDamaged(type, "invalid size " + std::to_string(width) + "x" + std::to_string(height));
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels ||
      width > INT32_MAX || height > INT32_MAX) {
    throw PictureError("Picture too large (" + std::to_string(width) + "x" +
                       std::to_string(height) + ")");
  }
}

Picture NewPicture(int width, int height, std::uint32_t fill) {
  constexpr std::uintptr_t kHugePage = 2u << 20;
  Picture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.pixels.reserve(count);
#ifdef MADV_HUGEPAGE
  // reserve() allocates without touching; the advice must come before the fill.
  const auto begin = reinterpret_cast<std::uintptr_t>(picture.pixels.data());
  const std::uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (begin + count * sizeof(std::uint32_t)) & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
  picture.pixels.resize(count, fill);
  return picture;
}

void ThrowDamaged(const char* type, const std::string& what) {
  throw PictureError(std::string("Damaged ") + type + " file: " + what);
}

}  // namespace detail

Picture LoadPicture(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  const Decoder decode = FindDecoder(extension);
  if (decode == nullptr) ThrowUnknown(extension);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return decode(bytes);
}

Picture DecodePicture(std::span<const std::uint8_t> data, std::string_view extension) {
  const Decoder decode = FindDecoder(extension);
  if (decode == nullptr) ThrowUnknown(extension);
  return decode(data);
}

}  // namespace fw::imaging
