#include "platform/imaging/pixel_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace fw::imaging::pixel_store {
namespace {

constexpr std::size_t kHugePage = 2u << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepByDefault = false;
#elif defined(__EMSCRIPTEN__)
// The browser's mmap is the heap, zero-filled at every call, and it cannot unmap
// part of a mapping: mapped buffers would cost a fill each and never come back.
constexpr bool kKeepByDefault = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepByDefault = false;
#else
constexpr bool kKeepByDefault = true;
#endif
#else
constexpr bool kKeepByDefault = true;
#endif

struct Block {
  void* p = nullptr;
  std::size_t length = 0;  // mapped bytes
};

struct Store {
  std::mutex mutex;
  bool keeping = kKeepByDefault;
  std::vector<Block> live;  // mapped buffers in use: few at a time
  std::vector<Block> kept;  // freed buffers, most recent last
  std::size_t reused = 0, mapped = 0;
  std::chrono::steady_clock::time_point last_use;
};

Store& TheStore() {
  static Store* store = new Store;  // outlives every static picture
  return *store;
}

std::size_t MappedLength(std::size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Maps length bytes on a huge-page boundary, so the advice can cover all of it.
void* Map(std::size_t length) {
  const std::size_t over = length + kHugePage;
  void* raw = mmap(nullptr, over, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (start > begin) munmap(raw, start - begin);
  const std::uintptr_t tail = start + length;
  if (begin + over > tail) munmap(reinterpret_cast<void*>(tail), begin + over - tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

void DropKept(Store& s, std::size_t i) {
  munmap(s.kept[i].p, s.kept[i].length);
  s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

void* Allocate(std::size_t bytes) {
  if (bytes < kLargeBytes) return ::operator new(bytes);
  Store& s = TheStore();
  const std::size_t length = MappedLength(bytes);
  std::lock_guard lock(s.mutex);
  s.last_use = std::chrono::steady_clock::now();
  // Without keeping, the ordinary heap: under AddressSanitizer it guards the ends.
  if (!s.keeping) return ::operator new(bytes);
  // The smallest kept buffer that fits without wasting more than it holds.
  std::size_t best = s.kept.size();
  for (std::size_t i = 0; i < s.kept.size(); ++i) {
    const std::size_t have = s.kept[i].length;
    if (have >= length && have <= 2 * length &&
        (best == s.kept.size() || have < s.kept[best].length)) {
      best = i;
    }
  }
  Block block;
  if (best < s.kept.size()) {
    block = s.kept[best];
    s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(best));
    ++s.reused;
  } else {
    block = Block{Map(length), length};
    ++s.mapped;
  }
  s.live.push_back(block);
  return block.p;
}

void Free(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kLargeBytes) {
    ::operator delete(p);
    return;
  }
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.last_use = std::chrono::steady_clock::now();
  const auto it = std::find_if(s.live.begin(), s.live.end(), [p](const Block& b) { return b.p == p; });
  if (it == s.live.end()) {  // taken from the heap while keeping was off
    ::operator delete(p);
    return;
  }
  const Block block = *it;
  s.live.erase(it);
  if (!s.keeping || block.length > kKeptBytes) {
    munmap(block.p, block.length);
    return;
  }
  s.kept.push_back(block);
  std::size_t total = 0;
  for (const Block& b : s.kept) total += b.length;
  while (s.kept.size() > kKeptBuffers || total > kKeptBytes) {
    total -= s.kept.front().length;
    DropKept(s, 0);
  }
}

void Release() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  while (!s.kept.empty()) DropKept(s, 0);
}

void ReleaseIdle(std::chrono::steady_clock::duration idle,
                 std::chrono::steady_clock::time_point now) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (s.kept.empty() || now - s.last_use < idle) return;
  while (!s.kept.empty()) DropKept(s, 0);
}

void SetKeeping(bool on) {
  Store& s = TheStore();
  {
    std::lock_guard lock(s.mutex);
    s.keeping = on;
  }
  if (!on) Release();
}

bool Keeping() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.keeping;
}

Stats GetStats() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  Stats stats;
  stats.kept_buffers = s.kept.size();
  for (const Block& b : s.kept) stats.kept_bytes += b.length;
  stats.reused = s.reused;
  stats.mapped = s.mapped;
  return stats;
}

}  // namespace fw::imaging::pixel_store
