// Where pictures keep their pixel words.
//
// A viewer loads picture after picture of much the same size. Fresh memory costs
// a page fault per page on first touch, which for tens of megabytes comes to a
// fifth of a JPEG decode, so large buffers are mapped with huge pages where the
// system offers them, and the last few freed ones are kept and handed to the next
// picture that fits. Small buffers come from the ordinary heap.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace fw::imaging::pixel_store {

// Buffers from this size on are mapped and may be kept.
inline constexpr std::size_t kLargeBytes = 1u << 20;
// At most this many freed buffers, and this many bytes, are kept.
inline constexpr std::size_t kKeptBuffers = 2;
inline constexpr std::size_t kKeptBytes = 128u << 20;

void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes);

// Hands every kept buffer back to the system.
void Release();
// The same, once no large buffer has been taken or freed for `idle`: buffers are
// kept for a run of pictures, not for good.
void ReleaseIdle(std::chrono::steady_clock::duration idle,
                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
// While keeping is off every buffer comes from the ordinary heap. It is off under
// AddressSanitizer, which cannot see inside a reused buffer nor past the end of a
// mapped one; tests switch it on to check the keeping itself.
void SetKeeping(bool on);
bool Keeping();

struct Stats {
  std::size_t kept_buffers = 0;
  std::size_t kept_bytes = 0;  // mapped bytes of the kept buffers
  std::size_t reused = 0;      // allocations served from a kept buffer, ever
  std::size_t mapped = 0;      // fresh mappings, ever
};
Stats GetStats();

}  // namespace fw::imaging::pixel_store

namespace fw::imaging {

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(pixel_store::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { pixel_store::Free(p, n * sizeof(T)); }
  // resize(n) leaves new words unmade: a decoder writes every word it asks for,
  // and a separate fill would cost a pass over the picture.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

using PixelWords = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

}  // namespace fw::imaging
