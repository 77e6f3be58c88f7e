/*
 * Checks that allocated blocks arrive zeroed and that the critical section is recursive, shuts out
 * other threads and is left when its guard is destroyed.
 */
#include "engine/core/CCriticalSection.h"
#include "engine/core/KestaMemory.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KestaMemory, BlocksAreZeroFilled)
{
    for (size_t size : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
        auto* p = static_cast<unsigned char*>(Kesta::MemAlloc(size));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << "size " << size << " byte " << i;
        p[size - 1] = 0xAB;
        Kesta::MemFree(p);
    }
}

TEST(KestaMemory, ZeroSizeGivesAFreeableBlock)
{
    // A request for no bytes still yields a non-null block that must be freed; freeing null is
    // accepted.
    void* p = Kesta::MemAlloc(0);
    EXPECT_NE(p, nullptr);
    Kesta::MemFree(p);
    Kesta::MemFree(nullptr);
}

TEST(CCriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
    CCriticalSection cs;
    int counter = 0;
    {
        // Both guards end with this scope. Were the lock still held, the threads would block and
        // the joins below would never return.
        CCriticalSection::LeaveOnUnwind outer(cs);
        CCriticalSection::LeaveOnUnwind inner(cs);  // the owner may enter again
        ++counter;
    }
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            CCriticalSection::LeaveOnUnwind g(cs);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // The counter is not atomic, so the exact sum 1 + 2 * 10000 holds only if no increment is
    // lost.
    EXPECT_EQ(counter, 20001);
}

TEST(CCriticalSectionTest, LeftWhenAnExceptionPasses)
{
    CCriticalSection& cs = KestaLock(KestaLockId::FileSystem);
    try {
        CCriticalSection::LeaveOnUnwind g(cs);
        throw 1;
    } catch (int) {
    }
    bool entered = false;
    // A second thread is needed because the lock is recursive: this thread could enter again even
    // if it had never left.
    std::thread t([&] {
        CCriticalSection::LeaveOnUnwind g(cs);
        entered = true;
    });
    t.join();
    EXPECT_TRUE(entered);
}
