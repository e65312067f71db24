// An allocator whose vectors start as zeros without writing them: memory
// comes zeroed (large blocks straight from the system, whose pages stay
// untouched until written; small ones from calloc) and growing from nothing
// constructs nothing, so a large buffer of zeros costs resident memory only
// where it is written.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace zel {

// Zeroed memory of the given size; nullptr when there is none.
void* AllocateZeroed(size_t bytes) noexcept;
void FreeZeroed(void* p, size_t bytes) noexcept;

template <class T>
struct TZeroAllocator {
    using value_type = T;
    TZeroAllocator() = default;
    template <class U>
    TZeroAllocator(const TZeroAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        if (void* p = AllocateZeroed(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t n) noexcept { FreeZeroed(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    template <class U>
    bool operator==(const TZeroAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using TZeroVector = std::vector<T, TZeroAllocator<T>>;

}  // namespace zel
