// The talk allocator: pools per element size that recycle freed chunks,
// contiguous runs for arrays, the module's allocation failure, and the talk
// strings and shared objects made over it.
#include "game/adv/ADV_allocator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

struct Glyph {
    char bytes[40];
    int32_t value;
};

}  // namespace

TEST(TalkAllocator, AFreedChunkIsTheNextOneGivenOut)
{
    if (!adv_pool::kPooled)
        GTEST_SKIP() << "this build takes talk objects from operator new";
    ADV_allocator<Glyph> alloc;
    Glyph* a = alloc.allocate(1);
    Glyph* b = alloc.allocate(1);
    EXPECT_NE(a, b);
    EXPECT_TRUE(ADV_allocator<Glyph>::fromPool(a));
    alloc.deallocate(a, 1);
    Glyph* c = alloc.allocate(1);
    EXPECT_EQ(c, a) << "the free list gives back the chunk just freed";
    // Another type of the same size shares the pool.
    using Same = std::array<char, sizeof(Glyph)>;
    ADV_allocator<Same> other;
    alloc.deallocate(b, 1);
    Same* d = other.allocate(1);
    EXPECT_EQ(static_cast<void*>(d), static_cast<void*>(b));
    other.deallocate(d, 1);
    alloc.deallocate(c, 1);
    EXPECT_GE(adv_pool::poolCount(), 1u);
}

TEST(TalkAllocator, ArraysAreContiguousRunsOfOnePool)
{
    ADV_allocator<Glyph> alloc;
    for (std::size_t n : {2u, 5u, 40u, 100u}) {
        Glyph* run = alloc.allocate(n);
        ASSERT_NE(run, nullptr);
        if (adv_pool::kPooled) {
            EXPECT_TRUE(ADV_allocator<Glyph>::fromPool(run));
            EXPECT_TRUE(ADV_allocator<Glyph>::fromPool(run + n - 1));
        }
        // Every element is usable memory (the sanitizer build checks it).
        std::memset(static_cast<void*>(run), 0x5A, n * sizeof(Glyph));
        alloc.deallocate(run, n);
    }
}

TEST(TalkAllocator, ARequestBeyondMemoryRaisesBadAllocation)
{
    ADV_allocator<Glyph> alloc;
    try {
        alloc.allocate(alloc.max_size() + 1);
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_THROW(ADV_allocator<char>().allocate(~std::size_t{0}), ADVBadAlloc);
}

TEST(TalkAllocator, StringsAndSharedObjectsLiveOnIt)
{
    ADV_string name = "<tume>";
    for (int i = 0; i < 20; ++i)
        name += "\x83\x8A\x83\x41";  // long enough to leave the string's own buffer
    name += "</tume>";
    EXPECT_EQ(name.size(), 6u + 80u + 7u);
    if (adv_pool::kPooled) {
        EXPECT_TRUE(ADV_allocator<char>::fromPool(name.data()));
    }
    const ADV_string copy = name;
    EXPECT_EQ(copy, name);

    std::weak_ptr<Glyph> watch;
    {
        std::shared_ptr<Glyph> glyph = ADV_make_shared<Glyph>();
        glyph->value = 7;
        std::shared_ptr<Glyph> second = glyph;
        watch = glyph;
        EXPECT_EQ(watch.use_count(), 2);
    }
    EXPECT_TRUE(watch.expired());
}

TEST(TalkAllocator, PurgingFreesEveryPoolForTheNextTest)
{
    {
        ADV_string text(300, 'x');
        std::shared_ptr<Glyph> glyph = ADV_make_shared<Glyph>();
    }
    adv_pool::purgeAll();
    // The pools work again after a purge.
    ADV_allocator<Glyph> alloc;
    Glyph* a = alloc.allocate(3);
    a[2].value = 1;
    alloc.deallocate(a, 3);
    ADV_string again(300, 'y');
    EXPECT_EQ(again.back(), 'y');
}
