#include "model/memory.h"
#include "model/instances.h"
#include "model/services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define MM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MM_ASAN 1
#endif
#endif
#if defined(MM_ASAN)
#include <sanitizer/asan_interface.h>
#define MM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MM_POISON(p, n) ((void)(p), (void)(n))
#define MM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace model {
namespace {

void* defaultAlloc(std::size_t n) { return std::malloc(n); }
void defaultFree(void* p) { std::free(p); }

// A slab: this header, then blocks cut one after the other, each rounded up
// to the alignment the system allocator gives.
struct SlabHeader {
  std::size_t live;   // blocks cut from it and not yet released
  std::size_t size;   // bytes of the whole slab, header included
};
constexpr std::size_t kSlabAlign = alignof(std::max_align_t);
constexpr std::size_t kSlabHead = (sizeof(SlabHeader) + kSlabAlign - 1) & ~(kSlabAlign - 1);
constexpr std::size_t kFirstSlab = std::size_t(64) << 10;
constexpr std::size_t kLargestSlab = std::size_t(4) << 20;

struct SlabRange {
  const char* begin;
  const char* end;
  SlabHeader* head;
};

struct MemoryUnit {
  bool initialised = false;
  SysAlloc sysAlloc = defaultAlloc;
  SysFree sysFree = defaultFree;
  void* work[kWorkTableSize] = {};
  std::size_t workSize[kWorkTableSize] = {};
  // The block last popped from each entry, kept for the next push there (the
  // interpreter pushes and pops one at every run and call): not in use, not
  // counted, given back at a shortage and by mm_Reset.
  void* spare[kWorkTableSize] = {};
  std::size_t spareSize[kWorkTableSize] = {};
  std::uint16_t depth = 0;
  bool alert = false;
  std::uint8_t releaseMode = 1;
  std::vector<void*> heldBack;   // released in mode 0
  std::size_t bytes = 0;
  std::size_t blocks = 0;
  // Slabs with blocks in use, ordered by address; the one being filled.
  std::vector<SlabRange> slabs;
  SlabHeader* fill = nullptr;
  char* fillAt = nullptr;
  char* fillEnd = nullptr;
  std::size_t nextSlab = kFirstSlab;
};

// Bulk scopes open. A plain count, as the unit it guards is the program's
// one (the model is worked from one thread); no thread-local storage, which a
// library that carries this code and is unloaded would leave behind.
unsigned g_bulkDepth = 0;

[[gnu::always_inline]] inline MemoryUnit& unit() {
  static MemoryUnit u;
  return u;
}

std::size_t effective(std::size_t n) { return n == 0 ? 4 : n; }

void releaseReserve(MemoryUnit& u) {
  if (u.work[0]) {
    u.sysFree(u.work[0]);
    u.work[0] = nullptr;
  }
}

// The kept blocks of the work entries go back to the system.
void releaseSpares(MemoryUnit& u) {
  for (unsigned i = 1; i < kWorkTableSize; ++i)
    if (u.spare[i]) {
      u.sysFree(u.spare[i]);
      u.spare[i] = nullptr;
      u.spareSize[i] = 0;
    }
}

} // namespace

void mm_UnitInit() {
  MemoryUnit& u = unit();
  if (u.initialised) return;
  u.initialised = true;
  u.depth = 1;
  u.alert = false;
  u.releaseMode = 1;
  u.work[0] = u.sysAlloc(kReserveSize);
  u.workSize[0] = kReserveSize;
}

void mm_Reset() {
  MemoryUnit& u = unit();
  for (unsigned i = 1; i < kWorkTableSize; ++i) {
    if (u.work[i]) {
      u.sysFree(u.work[i]);
      u.bytes -= u.workSize[i];
      --u.blocks;
      u.work[i] = nullptr;
    }
  }
  releaseReserve(u);
  releaseSpares(u);
  for (void* p : u.heldBack) u.sysFree(p);
  u.heldBack.clear();
  u.initialised = false;
  mm_UnitInit();
}

namespace {
std::uint64_t gStructureChanges = 0;
// The changes counted while records no project holds were edited.
std::uint64_t gScratchChanges = 0;
int gScratchDepth = 0;

// The slab that holds p, or null.
SlabHeader* slabOf(const MemoryUnit& u, const void* p) {
  if (u.slabs.empty()) return nullptr;
  const char* c = static_cast<const char*>(p);
  auto it = std::upper_bound(u.slabs.begin(), u.slabs.end(), c,
                             [](const char* x, const SlabRange& r) { return x < r.begin; });
  if (it == u.slabs.begin()) return nullptr;
  --it;
  return c < it->end ? it->head : nullptr;
}

void giveBack(MemoryUnit& u, void* p) {
  if (u.releaseMode == 0) u.heldBack.push_back(p);
  else u.sysFree(p);
}

void dropSlab(MemoryUnit& u, SlabHeader* h) {
  auto it = std::find_if(u.slabs.begin(), u.slabs.end(), [h](const SlabRange& r) { return r.head == h; });
  if (it != u.slabs.end()) u.slabs.erase(it);
  if (u.fill == h) {
    u.fill = nullptr;
    u.fillAt = u.fillEnd = nullptr;
  }
  MM_UNPOISON(h, h->size);
  giveBack(u, h);
}

// A fresh slab with room for at least need bytes; false when the system has
// none to give (the caller then allocates on its own).
bool newSlab(MemoryUnit& u, std::size_t need) {
  std::size_t size = std::max(u.nextSlab, kSlabHead + need);
  void* p = u.sysAlloc(size);
  if (!p) return false;
  u.nextSlab = std::min(u.nextSlab * 2, kLargestSlab);
  SlabHeader* h = static_cast<SlabHeader*>(p);
  h->live = 0;
  h->size = size;
  // The slab being filled is left when its room runs out; it goes back to the
  // system with the release of its last block.
  if (u.fill && u.fill->live == 0) dropSlab(u, u.fill);
  char* begin = static_cast<char*>(p);
  const SlabRange r{begin, begin + size, h};
  u.slabs.insert(std::upper_bound(u.slabs.begin(), u.slabs.end(), r,
                                  [](const SlabRange& a, const SlabRange& b) { return a.begin < b.begin; }),
                 r);
  u.fill = h;
  u.fillAt = begin + kSlabHead;
  u.fillEnd = begin + size;
  MM_POISON(u.fillAt, size - kSlabHead);
  return true;
}

// Zeroes a block of the slab: n is a multiple of kSlabAlign and p aligned
// to it. Plain stores, because a string instruction costs more to start than
// a record of a few dozen bytes takes to clear.
inline void zeroSlabBlock(char* p, std::size_t n, std::size_t size) {
#if defined(__SSE2__) && !defined(MM_ASAN)
  static_assert(kSlabAlign % 16 == 0, "blocks hold whole 16-byte words");
  (void)size;
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p + i), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + i + 16), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + i + 32), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + i + 48), zero);
  }
  for (; i < n; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p + i), zero);
#else
  (void)n;
  std::memset(p, 0, size);   // the rest of the room stays poisoned under the address sanitizer
#endif
}

// The room a block of size bytes takes in a slab.
constexpr std::size_t slabRoom(std::size_t size) { return (size + kSlabAlign - 1) & ~(kSlabAlign - 1); }

// A zero-filled block cut from the room left in the slab being filled, or
// null when that room is short.
[[gnu::always_inline]] inline void* cutFromRoom(MemoryUnit& u, std::size_t size) {
  const std::size_t need = slabRoom(size);
  if (!u.fill || std::size_t(u.fillEnd - u.fillAt) < need) return nullptr;
  char* p = u.fillAt;
  u.fillAt += need;
  ++u.fill->live;
  MM_UNPOISON(p, size);
  zeroSlabBlock(p, need, size);
  return p;
}

// A zero-filled block cut from the slab being filled, a new one when its
// room is short, or null.
void* cutFromSlab(MemoryUnit& u, std::size_t size) {
  if (void* p = cutFromRoom(u, size)) return p;
  return newSlab(u, slabRoom(size)) ? cutFromRoom(u, size) : nullptr;
}

// Counts a block taken and hands it over.
inline void handOver(MemoryUnit& u, void*& slot, void* p, std::size_t size) {
  u.bytes += size;
  ++u.blocks;
  slot = p;
}

void release(MemoryUnit& u, void*& slot, std::size_t n) {
  const std::size_t size = effective(n);
  if (SlabHeader* h = slabOf(u, slot)) {
    MM_POISON(slot, size);
    // The slab being filled in an open scope stays for the blocks to come.
    if (--h->live == 0 && !(h == u.fill && g_bulkDepth)) dropSlab(u, h);
  } else {
    giveBack(u, slot);
  }
  u.bytes -= size;
  --u.blocks;
  slot = nullptr;
}
} // namespace

BulkScope::BulkScope() { ++g_bulkDepth; }

BulkScope::~BulkScope() {
  if (--g_bulkDepth) return;
  MemoryUnit& u = unit();
  if (u.fill && u.fill->live == 0) dropSlab(u, u.fill);
  u.nextSlab = kFirstSlab;
}

std::size_t mm_SlabCount() { return unit().slabs.size(); }

std::uint64_t structureChanges() { return gStructureChanges; }
void noteStructureChange() {
  ++gStructureChanges;
  if (gScratchDepth > 0) ++gScratchChanges;
}
std::uint64_t projectStructureChanges() { return gStructureChanges - gScratchChanges; }

ScratchEdits::ScratchEdits() { ++gScratchDepth; }
ScratchEdits::~ScratchEdits() { --gScratchDepth; }

namespace {

// Every allocation but a cut from the room left in the slab being filled: a
// new slab, or the system allocator.
[[gnu::noinline]] void allocateSlow(MemoryUnit& u, void*& slot, std::size_t size) {
  if (!u.initialised) mm_UnitInit();
  slot = nullptr;
  if (g_bulkDepth && size <= kSlabBlockMax) {
    if (void* p = cutFromSlab(u, size)) {
      handOver(u, slot, p, size);
      return;
    }
  }
  void* p = u.sysAlloc(size);
  if (!p) {
    u.alert = true;
    shell().msg_OutOfMemory();
    shell().menu_UpdateReduced();
    u.alert = false;
    if (u.work[0]) {
      releaseReserve(u);
      p = u.sysAlloc(size);
    }
  }
  if (!p) return;
  std::memset(p, 0, size);
  handOver(u, slot, p, size);
}

} // namespace

// The common case of a loader's many records, a block cut from the room left
// in the slab being filled, takes no call and saves no registers; the rest
// goes the slow way.
void mm_Allocate(void*& slot, std::size_t n) {
  MemoryUnit& u = unit();
  const std::size_t size = effective(n);
  if (g_bulkDepth && size <= kSlabBlockMax) {
    if (void* p = cutFromRoom(u, size)) {
      handOver(u, slot, p, size);
      return;
    }
  }
  allocateSlow(u, slot, size);
}

void mm_Deallocate(void*& slot, std::size_t n) {
  MemoryUnit& u = unit();
  if (!slot) return;
  // A released block may have held gates, instances or their values.
  noteStructureChange();
  release(u, slot, n);
}

void* mm_PushWork(std::size_t n) {
  MemoryUnit& u = unit();
  if (!u.initialised) mm_UnitInit();
  ++u.depth;
  if (u.depth >= kWorkTableSize) {
    // The table is full: refused like a shortage, without touching any entry.
    u.alert = true;
    shell().msg_OutOfMemory();
    shell().menu_UpdateReduced();
    u.alert = false;
    return nullptr;
  }
  const std::size_t size = (n / 8) * 8 + 8;
  const unsigned e = u.depth;
  void* p = nullptr;
  if (u.spare[e] && u.spareSize[e] >= size) {
    // The block this entry held last time: taken again, zero-filled.
    p = u.spare[e];
    u.spare[e] = nullptr;
    std::memset(p, 0, size);
    u.bytes += size;
    ++u.blocks;
  } else {
    if (u.spare[e]) {
      u.sysFree(u.spare[e]);
      u.spare[e] = nullptr;
    }
    // A block of the system's own: a work block is never cut from a slab.
    p = u.sysAlloc(size);
    if (!p) {
      // A shortage: the kept blocks go first, then the reserve (50036).
      releaseSpares(u);
      p = u.sysAlloc(size);
    }
    if (!p) {
      // Through mm_Allocate, which tells of the shortage (50036) and gives up
      // the reserve; once more when the reserve is still held. It counts the
      // block, and a block it gives is not kept as a spare.
      mm_Allocate(p, size);
      if (!p && u.work[0]) {
        releaseReserve(u);
        mm_Allocate(p, size);
      }
      u.spareSize[e] = 0;
    } else {
      std::memset(p, 0, size);
      u.bytes += size;
      ++u.blocks;
      u.spareSize[e] = size;
    }
  }
  u.work[e] = p;
  u.workSize[e] = size;
  return p;
}

void mm_PopWork(std::size_t n) {
  MemoryUnit& u = unit();
  if (u.depth <= 1) return;   // nothing pushed: a stray pop changes nothing
  const unsigned e = u.depth;
  if (e < kWorkTableSize) {
    if (void* p = u.work[e]) {
      const std::size_t size = u.workSize[e] ? u.workSize[e] : (n / 8) * 8 + 8;
      if (u.spareSize[e] >= size) {
        // Kept for the next push of this entry, no longer in use. A work
        // block never holds model structure: its release is not counted.
        u.spare[e] = p;
        u.bytes -= size;
        --u.blocks;
      } else {
        release(u, p, size);
      }
    }
    u.work[e] = nullptr;
    u.workSize[e] = 0;
  }
  --u.depth;
}

std::uint16_t mm_WorkDepth() { return unit().depth; }
void* mm_WorkEntry(unsigned index) { return index < kWorkTableSize ? unit().work[index] : nullptr; }

void mm_SetReleaseMode(std::uint8_t mode) {
  MemoryUnit& u = unit();
  u.releaseMode = mode ? 1 : 0;
  if (u.releaseMode == 1) {
    for (void* p : u.heldBack) u.sysFree(p);
    u.heldBack.clear();
  }
}
std::uint8_t mm_ReleaseMode() { return unit().releaseMode; }
bool mm_AlertShowing() { return unit().alert; }
bool mm_ReserveHeld() { return unit().work[0] != nullptr; }
std::size_t mm_BytesInUse() { return unit().bytes; }
std::size_t mm_BlocksInUse() { return unit().blocks; }

void mm_SetSystemAllocator(SysAlloc alloc, SysFree release) {
  MemoryUnit& u = unit();
  u.sysAlloc = alloc ? alloc : defaultAlloc;
  u.sysFree = release ? release : defaultFree;
}

} // namespace model
