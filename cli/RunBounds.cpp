#include "RunBounds.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

#ifdef _WIN32
#include <malloc.h> // _msize
#else
#include <malloc.h> // malloc_usable_size
#endif

namespace quillbrook::bulk {
namespace {

// Relaxed atomics: the program makes names on one thread, but a library may
// allocate on another, and a count must never tear.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> bound{std::numeric_limits<std::size_t>::max()};
std::size_t stated = kRunByteLimit;

std::size_t BlockSize(void* block) noexcept {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t taken = BlockSize(block);
    const std::size_t before = held.fetch_add(taken, std::memory_order_relaxed);
    if (before + taken > bound.load(std::memory_order_relaxed)) {
        held.fetch_sub(taken, std::memory_order_relaxed);
        std::free(block);
        throw MemoryBoundCrossed();
    }
    return block;
}

void Release(void* block) noexcept {
    if (block != nullptr) {
        held.fetch_sub(BlockSize(block), std::memory_order_relaxed);
        std::free(block);
    }
}

} // namespace

MemoryBoundCrossed::MemoryBoundCrossed() noexcept {
    std::snprintf(message_, sizeof message_, "the names for these choices take more than %zu MB",
                  stated / 1'000'000);
}

std::size_t HeapBytesHeld() noexcept {
    return held.load(std::memory_order_relaxed);
}

HeapBound::HeapBound(std::size_t bytes, std::size_t statedBytes) noexcept
    : previous_(bound.load(std::memory_order_relaxed)), previousStated_(stated) {
    stated = statedBytes;
    Set(bytes);
}

HeapBound::~HeapBound() {
    bound.store(previous_, std::memory_order_relaxed);
    stated = previousStated_;
}

void HeapBound::Set(std::size_t bytes) noexcept {
    bound.store(bytes, std::memory_order_relaxed);
}

void Deadline::Look() {
    sinceLook_ = 0;
    if (at_ != Clock::time_point::max() && Clock::now() - excused_ >= at_) {
        throw RunTimeExceeded();
    }
}

} // namespace quillbrook::bulk

// Every allocation of the program's own goes through the count, in each form:
// a runtime may bring forms of its own that do not call the plain one (the
// sanitizers' do). Over-aligned forms stay the library's: nothing here asks
// for them.
void* operator new(std::size_t size) {
    return quillbrook::bulk::Allocate(size);
}

void* operator new[](std::size_t size) {
    return quillbrook::bulk::Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return quillbrook::bulk::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return quillbrook::bulk::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    quillbrook::bulk::Release(block);
}

void operator delete[](void* block) noexcept {
    quillbrook::bulk::Release(block);
}

void operator delete(void* block, std::size_t) noexcept {
    quillbrook::bulk::Release(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    quillbrook::bulk::Release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    quillbrook::bulk::Release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    quillbrook::bulk::Release(block);
}
