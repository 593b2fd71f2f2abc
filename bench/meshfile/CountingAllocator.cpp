// Global operator new / delete that keep a live and a peak byte count, for the benchmark's
// memory figure. Each block carries its size in a header in front of it.
#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchmem {
namespace {

// Every replaced operator below ends in Allocate or Free, which keep these two counters in step
// with the blocks. The counts are of bytes requested, without the headers. To measure a step, call
// ResetPeak before it and read PeakBytes after it.
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
// A full alignment unit, though a size needs less, so that the address behind the header stays
// aligned for any ordinary type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Returns null on failure and leaves the counters alone; the throwing operators turn that into
// bad_alloc.
void* Allocate(std::size_t size) {
    void* raw = std::malloc(size + kHeader);
    if (!raw) return nullptr;
    *static_cast<std::size_t*>(raw) = size;
    std::size_t now = live.fetch_add(size) + size;
    std::size_t seen = peak.load();
    // A failed exchange reloads seen, so the loop ends once this thread has stored its value or
    // another has stored one at least as high. With live at 100 and peak at 120, a block of 50
    // gives now = 150 and raises peak to 150.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(raw) + kHeader;
}

// Takes only pointers that came from Allocate, since it reads the size from the header in front of
// them.
void Free(void* p) {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    live.fetch_sub(*static_cast<std::size_t*>(raw));
    std::free(raw);
}

}  // namespace

std::size_t LiveBytes() { return live.load(); }
std::size_t PeakBytes() { return peak.load(); }
// Starts from the live count, not zero, because blocks still held belong to the next peak.
void ResetPeak() { peak.store(live.load()); }

}  // namespace benchmem

void* operator new(std::size_t size) {
    if (void* p = benchmem::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = benchmem::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return benchmem::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return benchmem::Allocate(size); }
void operator delete(void* p) noexcept { benchmem::Free(p); }
void operator delete[](void* p) noexcept { benchmem::Free(p); }
// The size passed in is ignored; the header's is the one that was counted.
void operator delete(void* p, std::size_t) noexcept { benchmem::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { benchmem::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { benchmem::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { benchmem::Free(p); }
