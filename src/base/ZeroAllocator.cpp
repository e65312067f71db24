#include "base/ZeroAllocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace zel {

namespace {

// From this size on a block is mapped on its own. The C allocator would
// often do the same, but not after it has raised its own threshold (it does
// when large blocks are freed), and then calloc writes every zero.
constexpr size_t kMappedFrom = 64 * 1024;

}  // namespace

void* AllocateMappedZeroed(size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    if (bytes < kMappedFrom) return std::calloc(1, bytes);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void FreeMappedZeroed(void* p, size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
    if (bytes < kMappedFrom) std::free(p);
    else munmap(p, bytes);
}

}  // namespace zel
