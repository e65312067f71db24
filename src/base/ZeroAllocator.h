// Allocators whose vectors start as zeros without writing them: growing from
// nothing constructs nothing, and the memory comes zeroed.
//  - TZeroAllocator takes it from calloc: a large block is usually mapped
//    fresh (untouched pages cost nothing until written), and blocks freed
//    and taken again are reused warm, which keeps loading pictures fast.
//  - TMappedZeroAllocator maps every large block on its own, so its pages
//    stay untouched until written even after the C allocator has raised its
//    mapping threshold (it does when large blocks are freed). For buffers
//    made once that may never be used, not for ones made and freed often:
//    fresh pages cost a fault each when first written.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace zel {

// Zeroed memory of the given size, mapped on its own from 64 KiB on;
// nullptr when there is none. Freed with FreeMappedZeroed and the same size.
void* AllocateMappedZeroed(size_t bytes) noexcept;
void FreeMappedZeroed(void* p, size_t bytes) noexcept;

template <class T, bool Mapped = false>
struct TZeroAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TZeroAllocator<U, Mapped>;
    };
    TZeroAllocator() = default;
    template <class U>
    TZeroAllocator(const TZeroAllocator<U, Mapped>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = Mapped ? AllocateMappedZeroed(n * sizeof(T)) : std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (Mapped) FreeMappedZeroed(p, n * sizeof(T));
        else std::free(p);
    }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    template <class U>
    bool operator==(const TZeroAllocator<U, Mapped>&) const noexcept {
        return true;
    }
};

template <class T>
using TMappedZeroAllocator = TZeroAllocator<T, true>;

template <class T>
using TMappedZeroVector = std::vector<T, TMappedZeroAllocator<T>>;

}  // namespace zel
