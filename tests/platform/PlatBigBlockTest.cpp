// Blocks for big long-lived buffers: zeroed, aligned to 2 MiB and advised as
// huge pages when big, and the same usable memory on every fallback; the
// count of usable processors follows the affinity mask.
#include "platform/PlatBigBlock.h"
#include "platform/PlatThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plat::AllocateBlock;
using plat::BigBlockMapping;
using plat::FreeBlock;
using plat::kBigBlockBytes;

// Chooses a mapping for one test and goes back to the default after.
class MappingScope {
public:
    explicit MappingScope(BigBlockMapping mapping) { plat::SetBigBlockMapping(mapping); }
    ~MappingScope() { plat::SetBigBlockMapping(BigBlockMapping::kHugePages); }
};

bool AllZero(const uint8_t* p, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += 4093)
        if (p[i] != 0)
            return false;
    return p[bytes - 1] == 0;
}

// The VmFlags line of the mapping that holds `address` in /proc/self/smaps;
// empty when there is none.
std::string VmFlagsOf(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

// True when this kernel offers transparent huge pages in some mode.
bool KernelHasHugePages()
{
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(enabled, modes) && modes.find("[never]") == std::string::npos;
}

TEST(PlatBigBlock, EverySizeIsZeroedWritableMemory)
{
    for (BigBlockMapping mapping : {BigBlockMapping::kHugePages, BigBlockMapping::kPlainPages, BigBlockMapping::kUnaligned}) {
        const MappingScope scope(mapping);
        for (size_t bytes : {size_t{0}, size_t{1}, size_t{4096}, kBigBlockBytes - 1, kBigBlockBytes,
                             kBigBlockBytes + 1, 3 * kBigBlockBytes + 12345}) {
            auto* p = static_cast<uint8_t*>(AllocateBlock(bytes));
            ASSERT_NE(p, nullptr) << bytes;
            const size_t usable = bytes ? bytes : 1;
            EXPECT_TRUE(AllZero(p, usable)) << bytes;
            p[usable - 1] = 2;
            p[0] = 1;
            EXPECT_EQ(p[usable - 1], usable == 1 ? 1 : 2);
            FreeBlock(p, bytes);
        }
    }
}

TEST(PlatBigBlock, BlocksGivenBackComeAgainZeroed)
{
    // Every size a texture's pixels take, dirtied, given back and asked for
    // again (a pooled block comes back from its size's list).
    for (size_t bytes = 4096; bytes <= 4 * kBigBlockBytes; bytes *= 2) {
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < 3; ++i) {
            auto* p = static_cast<uint8_t*>(AllocateBlock(bytes));
            ASSERT_NE(p, nullptr) << bytes;
            std::memset(p, 0xA5, bytes);
            blocks.push_back(p);
        }
        for (size_t i = 1; i < blocks.size(); ++i)
            EXPECT_TRUE(blocks[i] + bytes <= blocks[0] || blocks[0] + bytes <= blocks[i]) << bytes << " overlap";
        for (uint8_t* p : blocks)
            FreeBlock(p, bytes);
        for (int i = 0; i < 3; ++i) {
            auto* p = static_cast<uint8_t*>(AllocateBlock(bytes));
            ASSERT_NE(p, nullptr) << bytes;
            EXPECT_TRUE(AllZero(p, bytes)) << bytes;
            blocks[static_cast<size_t>(i)] = p;
        }
        for (uint8_t* p : blocks)
            FreeBlock(p, bytes);
    }
}

TEST(PlatBigBlock, BigBlocksAreAlignedToHugePages)
{
    if (plat::BlocksFromHeap())
        GTEST_SKIP() << "a sanitizer build takes every block from the heap";
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t bytes : {kBigBlockBytes, kBigBlockBytes + 4096, 5 * kBigBlockBytes - 1}) {
        void* p = AllocateBlock(bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kBigBlockBytes, 0u) << bytes;
        blocks.emplace_back(p, bytes);
    }
    for (auto& [p, bytes] : blocks)
        FreeBlock(p, bytes);
}

// A block from the heap (a sanitizer build) is advised in the whole huge
// pages inside it only: the first of them, which a block of two huge pages
// always holds.
TEST(PlatBigBlock, OnlyTheDefaultMappingIsAdvisedAsHugePages)
{
    const bool hugePages = KernelHasHugePages();
    for (BigBlockMapping mapping : {BigBlockMapping::kHugePages, BigBlockMapping::kPlainPages, BigBlockMapping::kUnaligned}) {
        const MappingScope scope(mapping);
        const size_t bytes = 2 * kBigBlockBytes;
        auto* p = static_cast<uint8_t*>(AllocateBlock(bytes));
        ASSERT_NE(p, nullptr);
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        uint8_t* page = p + (((start + kBigBlockBytes - 1) & ~uintptr_t{kBigBlockBytes - 1}) - start);
        page[0] = 1;  // the mapping shows once touched
        const std::string flags = VmFlagsOf(page);
        ASSERT_FALSE(flags.empty());
        const bool advised = flags.find(" hg") != std::string::npos;
        EXPECT_EQ(advised, hugePages && mapping == BigBlockMapping::kHugePages) << flags;
        FreeBlock(p, bytes);
    }
}

TEST(PlatBigBlock, BigBlocksGivenBackAreKeptOnlyUpToALimit)
{
    if (plat::BlocksFromHeap())
        GTEST_SKIP() << "a sanitizer build takes every block from the heap";
    // 60 blocks of 2 MiB given back: at most 96 MiB of them stay mapped for
    // the next, the rest go back to the system.
    std::vector<void*> blocks;
    for (int i = 0; i < 60; ++i) {
        blocks.push_back(AllocateBlock(kBigBlockBytes));
        ASSERT_NE(blocks.back(), nullptr);
        static_cast<uint8_t*>(blocks.back())[0] = 1;
    }
    for (void* p : blocks)
        FreeBlock(p, kBigBlockBytes);
    int mapped = 0;
    for (void* p : blocks)
        mapped += VmFlagsOf(p).empty() ? 0 : 1;
    EXPECT_LE(mapped, 48);
    // The kept ones serve the next blocks of their size first.
    std::vector<void*> again;
    for (int i = 0; i < mapped; ++i)
        again.push_back(AllocateBlock(kBigBlockBytes));
    for (void* p : again) {
        EXPECT_TRUE(std::find(blocks.begin(), blocks.end(), p) != blocks.end());
        EXPECT_TRUE(AllZero(static_cast<uint8_t*>(p), kBigBlockBytes));
        FreeBlock(p, kBigBlockBytes);
    }
    FreeBlock(nullptr, kBigBlockBytes);  // ignored
}

TEST(PlatBigBlock, ContainersGetZeroedBlocks)
{
    std::vector<uint32_t, plat::BlockAllocator<uint32_t>> words(kBigBlockBytes / 4 + 7);
    if (!plat::BlocksFromHeap()) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(words.data()) % kBigBlockBytes, 0u);
    }
    words.back() = 9;
    words.resize(16);
    words.shrink_to_fit();
    EXPECT_EQ(words.size(), 16u);
    EXPECT_EQ(words[15], 0u);
}

TEST(PlatThreads, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const unsigned all = plat::UsableProcessorCount();
    EXPECT_EQ(all, static_cast<unsigned>(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(plat::UsableProcessorCount(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(plat::UsableProcessorCount(), all);
}

}  // namespace
