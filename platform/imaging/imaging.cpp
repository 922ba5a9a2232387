/*
 * Turns a file or a byte span into a Picture by looking up a decoder from the extension, and
 * supplies the size checks, band planning and pixel allocation that decoders build on. A partial
 * load passes the wanted rectangles to the decoder, where PlanBands clips, sorts and merges them
 * into bands lying one below the other, whose pixels are stored back to back in one buffer. A
 * picture that ends up in bands also holds its encoded bytes in a shared source. PictureWithParts
 * decodes again from that source when other rectangles are wanted.
 */
#include "platform/imaging/imaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/breath/breath.h"
#include "platform/imaging/decoders.h"

namespace fw::imaging {
namespace {

// Files above this size are not read at all; no picture within kMaxPixels needs more.
constexpr std::uint64_t kMaxFileBytes = 2ull * 1024 * 1024 * 1024;

using Decoder = Picture (*)(detail::Bytes, const ShownParts*);

struct DecoderEntry {
  std::string_view extension;
  Decoder decode;
};

// Extensions must be lower case here, because FindDecoder lowers only the text it is given before
// comparing.
constexpr DecoderEntry kDecoders[] = {
    {"bmp", detail::DecodeBmp}, {"ico", detail::DecodeIco},  {"wmf", detail::DecodeWmf},
    {"emf", detail::DecodeEmf}, {"jpg", detail::DecodeJpeg}, {"jpeg", detail::DecodeJpeg},
    {"png", detail::DecodePng},
};

// Only ASCII letters change, so the result does not depend on the process locale.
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
  // A dot before the name belongs to a folder: in "a.b/pic" the dot is at 1 and the name starts at
  // 4, so the extension is empty.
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
  // The error_code overload reports failure instead of throwing a filesystem error, so callers
  // still get a PictureError, naming the path as given if it cannot be made absolute.
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  throw PictureError("Cannot open file " + (ec ? path : full.string()));
}

// r within a picture of the given size, in 64 bits: r may reach past it.
PixelRect Clip(const PixelRect& r, int width, int height) {
  const std::int64_t left = std::max<std::int64_t>(r.left, 0);
  const std::int64_t top = std::max<std::int64_t>(r.top, 0);
  // Both edges are exclusive ends. With left -5, r.width 20 and a picture 10 wide, the columns
  // become 0 to 10; a rectangle wholly outside gives the empty one.
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{r.left} + r.width, width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{r.top} + r.height, height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowCannotOpen(path);
  struct stat st {};
  // A folder can be opened read-only too, and a pipe has no useful st_size, so anything but a
  // regular file is reported as one that cannot be opened.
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
  // One read may return less than asked, so it repeats until the buffer is full. An interrupted
  // call is retried; end of file or another error ends the loop with what has arrived.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  breath::LetPageBreathe();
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
  // The unsigned product can wrap only when a side exceeds INT32_MAX, and such a side is refused
  // by the tests after it. Whatever passes fits the int fields of Picture.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels ||
      width > INT32_MAX || height > INT32_MAX) {
    throw PictureError("Picture too large (" + std::to_string(width) + "x" +
                       std::to_string(height) + ")");
  }
}

// With `fill_now` false the words are only reserved (see ReservePlannedPicture).
PixelWords NewPixels(std::size_t count, std::uint32_t fill, bool fill_now) {
  PixelWords pixels;
  pixels.reserve(count);
  if (fill_now) pixels.resize(count, fill);
  return pixels;
}

Picture NewPicture(int width, int height, std::uint32_t fill) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels =
      NewPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill, true);
  return picture;
}

namespace {

// Adds a band below the others, merging it into the last when their rows meet.
void AddBand(std::vector<PixelRect>* bands, PixelRect r) {
  // Bands must arrive in order of top, since only the last one is compared. Touching counts as
  // meeting: rows 0 to 10 and 10 to 20 become one band.
  if (!bands->empty() && r.top <= bands->back().Bottom()) {
    PixelRect& last = bands->back();
    const int left = std::min(last.left, r.left), right = std::max(last.Right(), r.Right());
    const int bottom = std::max(last.Bottom(), r.Bottom());
    // The merged band is the bounding rectangle, so it may hold pixels nobody asked for:
    // {0,0,10,10} and {20,5,10,10} give {0,0,30,15}.
    last = {left, last.top, right - left, bottom - last.top};
  } else {
    bands->push_back(r);
  }
}

}  // namespace

// Spans the leftmost to the rightmost column of all bands, for decoders that can narrow their
// columns only once for the whole picture.
PixelRect BandPlan::Columns() const {
  if (bands.empty()) return {};
  int left = bands[0].left, right = bands[0].Right();
  for (const PixelRect& r : bands) {
    left = std::min(left, r.left);
    right = std::max(right, r.Right());
  }
  return {left, 0, right - left, End()};
}

BandPlan PlanBands(int width, int height, const ShownParts* parts) {
  BandPlan plan;
  // The plan starts as the whole picture, which is the answer for every early return below.
  plan.bands.push_back({0, 0, width, height});
  if (parts == nullptr || !*parts) return plan;
  std::vector<PixelRect> rects;
  for (const PixelRect& r : (*parts)(width, height)) {
    const PixelRect clipped = Clip(r, width, height);
    if (!clipped.Empty()) rects.push_back(clipped);
  }
  // Nothing can be shown: keep it all rather than an empty picture.
  if (rects.empty()) return plan;
  // AddBand relies on this order; unsorted input could leave overlapping bands or bands out of
  // sequence.
  std::sort(rects.begin(), rects.end(),
            [](const PixelRect& a, const PixelRect& b) { return a.top < b.top; });
  plan.bands.clear();
  for (const PixelRect& r : rects) AddBand(&plan.bands, r);
  return plan;
}

bool CoversAll(const BandPlan& plan, int width, int height) {
  return plan.bands.size() == 1 && plan.bands[0] == PixelRect{0, 0, width, height};
}

// Widens bands to multiples of `step` rows. With step 16 and height 100, rows 20 to 90 become 16
// to 96, while a bottom of 98 rounds to 112 and is cut to 100.
void AlignRows(BandPlan* plan, int step, int height) {
  std::vector<PixelRect> aligned;
  for (const PixelRect& r : plan->bands) {
    const int top = r.top / step * step;
    const int bottom = static_cast<int>(
        std::min<std::int64_t>((std::int64_t{r.Bottom()} + step - 1) / step * step, height));
    // Rounding can make separate bands meet, so they are merged again.
    AddBand(&aligned, {r.left, top, r.width, bottom - top});
  }
  plan->bands = std::move(aligned);
}

namespace {

std::size_t PlannedWords(const BandPlan& plan) {
  std::size_t count = 0;
  for (const PixelRect& r : plan.bands) {
    count += static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
  }
  return count;
}

Picture PlannedPicture(int width, int height, const BandPlan& plan, std::uint32_t fill,
                       bool fill_now) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  // A whole picture gets no band list, and PlannedWords(const Picture&) reads an empty list as
  // exactly that. Otherwise offsets run on without gaps: bands of 10x4 and 5x2 start at 0 and 40,
  // in 50 words.
  if (!CoversAll(plan, width, height)) {
    std::size_t offset = 0;
    for (const PixelRect& r : plan.bands) {
      picture.bands.push_back({r, offset});
      offset += static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
    }
  }
  picture.pixels = NewPixels(PlannedWords(plan), fill, fill_now);
  return picture;
}

}  // namespace

Picture NewPlannedPicture(int width, int height, const BandPlan& plan, std::uint32_t fill) {
  return PlannedPicture(width, height, plan, fill, true);
}

// The full capacity is taken at once because the JPEG reader fetches the pixel pointer a single
// time and then extends the picture as rows arrive; a reallocation would leave that pointer
// dangling.
Picture ReservePlannedPicture(int width, int height, const BandPlan& plan) {
  return PlannedPicture(width, height, plan, 0, false);
}

std::size_t PlannedWords(const Picture& picture) {
  if (picture.bands.empty()) {
    return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  }
  const PixelBand& last = picture.bands.back();
  // Bands are stored in order without gaps, so the end of the last one is the total.
  return last.offset +
         static_cast<std::size_t>(last.rect.width) * static_cast<std::size_t>(last.rect.height);
}

// For decoders that can only produce a whole picture. Both copies exist until the return, so peak
// memory is the whole picture plus the kept bands.
Picture KeepPlanned(Picture whole, const ShownParts* parts) {
  if (!whole.Whole() || whole.Empty()) return whole;
  const BandPlan plan = PlanBands(whole.width, whole.height, parts);
  if (CoversAll(plan, whole.width, whole.height)) return whole;
  Picture kept = NewPlannedPicture(whole.width, whole.height, plan);
  for (const PixelBand& band : kept.bands) {
    const PixelRect& r = band.rect;
    for (int y = 0; y < r.height; ++y) {
      std::copy_n(&whole.At(r.left, r.top + y), r.width,
                  &kept.pixels[band.offset + static_cast<std::size_t>(y) * r.width]);
      breath::LetPageBreathe();
    }
  }
  return kept;
}

void ThrowDamaged(const char* type, const std::string& what) {
  throw PictureError(std::string("Damaged ") + type + " file: " + what);
}

}  // namespace detail

Picture LoadPicture(const std::string& path) {
  // The null pointer becomes an empty std::function, which the callee turns into a null parts
  // pointer: decode everything.
  return LoadPictureParts(path, nullptr);
}

Picture DecodePicture(std::span<const std::uint8_t> data, std::string_view extension) {
  return DecodePictureParts(data, extension, nullptr);
}

Picture LoadPictureParts(const std::string& path, const ShownParts& parts) {
  const std::string extension = ExtensionOf(path);
  const Decoder decode = FindDecoder(extension);
  // The type is checked before the file is touched, so an unknown extension is reported even when
  // the file does not exist.
  if (decode == nullptr) ThrowUnknown(extension);
  auto source = std::make_shared<PictureSource>(PictureSource{ReadWholeFile(path), extension});
  Picture picture = decode(source->bytes, parts ? &parts : nullptr);
  // Only a picture stored in part takes the file's bytes along; for a whole one they are freed on
  // return.
  if (!picture.Whole()) picture.source = std::move(source);
  return picture;
}

Picture DecodePictureParts(std::span<const std::uint8_t> data, std::string_view extension,
                           const ShownParts& parts) {
  const Decoder decode = FindDecoder(extension);
  if (decode == nullptr) ThrowUnknown(extension);
  Picture picture = decode(data, parts ? &parts : nullptr);
  if (!picture.Whole()) {
    // The span belongs to the caller and may end before the picture does, so the bytes are copied.
    picture.source = std::make_shared<PictureSource>(
        PictureSource{{data.begin(), data.end()}, std::string(extension)});
  }
  return picture;
}

std::shared_ptr<const Picture> PictureWithParts(std::shared_ptr<const Picture> picture,
                                                const std::vector<PixelRect>& parts) {
  if (!picture || picture->Whole()) return picture;
  std::vector<PixelRect> clipped;
  // Stays true when no rectangle survives clipping, so an empty request returns the same picture.
  bool stored = true;
  for (const PixelRect& r : parts) {
    const PixelRect c = Clip(r, picture->width, picture->height);
    if (c.Empty()) continue;
    clipped.push_back(c);
    stored = stored && picture->Stores(c);
  }
  if (stored) return picture;
  const std::shared_ptr<const PictureSource>& source = picture->source;
  if (!source) throw PictureError("The picture's data is no longer held");
  const Decoder decode = FindDecoder(source->extension);
  if (decode == nullptr) ThrowUnknown(source->extension);
  // Capturing by reference is enough because the function lives only as long as this call. The
  // size arguments are ignored, since the rectangles are already clipped to the picture's size.
  const ShownParts shown = [&clipped](int, int) { return clipped; };
  auto more = std::make_shared<Picture>(decode(source->bytes, &shown));
  // The same bytes give the same size; anything else is a fault of ours.
  if (more->width != picture->width || more->height != picture->height) {
    throw PictureError("The picture's data changed size");
  }
  // The new picture shares the same bytes rather than copying them, so it can be asked for further
  // parts in turn.
  if (!more->Whole()) more->source = source;
  return more;
}

}  // namespace fw::imaging
