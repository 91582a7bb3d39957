#include "ops/large_buffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* NewLargeBuffer(size_t bytes)
{
#if defined(__linux__)
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes >= kHugePage / 2)
    {
        bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1); // whole huge pages
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            return nullptr;
        madvise(p, bytes, MADV_HUGEPAGE); // only advice; all works without it
        return p;
    }
#endif
    return std::malloc(bytes);
}
