// Running out of memory during a save: the save fails with a message and
// writes nothing, and the next save is not affected.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "ilbm_test_util.h"
#include "test_support.h"

namespace {

// Allocations of this many bytes or more fail while a test wants them to.
std::atomic<size_t> failFrom{SIZE_MAX};

void* Allocate(size_t n)
{
    if (n >= failFrom.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(size_t n) noexcept
{
    try
    {
        return Allocate(n);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

class FailLargeAllocations
{
public:
    explicit FailLargeAllocations(size_t from) { failFrom = from; }
    ~FailLargeAllocations() { failFrom = SIZE_MAX; }
};

} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateNoThrow(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace writer_test;

TEST(IlbmOutOfMemory, SaveFailsCleanly)
{
    // Noise of 200 colours packs badly, so the BODY needs megabytes.
    const wxImage noisy = MakePicture(2000, 1000, [](int x, int y) {
        const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        const uint8_t i = uint8_t((h >> 13) % 200);
        return Rgb{i, uint8_t(i * 3), uint8_t(i ^ 0x5A)};
    });
    Bytes before;
    ASSERT_TRUE(SaveToBytes(noisy, before));
    ASSERT_GT(before.size(), size_t(1) << 20);

    struct Case
    {
        size_t failFrom;
        const char* error;
    };
    // 64 KiB denies the colour hash; 1 MiB lets it be and denies the BODY.
    for (const Case& c : {Case{64 * 1024, "out of memory allocating hash table"},
                          Case{1024 * 1024, "out of memory allocating a row"}})
    {
        pictorn_test::LogCapture log;
        Bytes file;
        bool saved;
        {
            FailLargeAllocations fail(c.failFrom);
            saved = SaveToBytes(noisy, file);
        }
        EXPECT_FALSE(saved) << c.error;
        EXPECT_TRUE(file.empty()) << c.error;
        EXPECT_EQ(log.errors, std::vector<std::string>{c.error});
    }

    Bytes after;
    ASSERT_TRUE(SaveToBytes(noisy, after));
    EXPECT_TRUE(after == before);
}
