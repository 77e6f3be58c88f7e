#include "platform/PlatBigBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define MV_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace plat {
namespace {

std::atomic<BigBlockMapping> g_mapping{BigBlockMapping::kHugePages};

// Big blocks are mapped in whole huge pages, so that giving one back needs
// nothing but the size it was asked for.
size_t MappedBytes(size_t bytes) { return (bytes + kBigBlockBytes - 1) & ~(kBigBlockBytes - 1); }

void* MapPlain(size_t length)
{
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// One huge page more than asked, trimmed on both sides to an aligned start:
// the kernel can only back aligned 2 MiB stretches with huge pages.
void* MapAligned(size_t length)
{
    const size_t span = length + kBigBlockBytes;
    void* raw = MapPlain(span);
    if (!raw)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kBigBlockBytes - 1) & ~uintptr_t{kBigBlockBytes - 1};
    const size_t head = aligned - start;
    const size_t tail = span - head - length;
    if (head)
        munmap(raw, head);
    if (tail)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    return reinterpret_cast<void*>(aligned);
}

void* MapBig(size_t bytes)
{
    if (bytes > std::numeric_limits<size_t>::max() - 2 * kBigBlockBytes)
        return nullptr;
    const size_t length = MappedBytes(bytes);
    const BigBlockMapping mapping = g_mapping.load(std::memory_order_relaxed);
    if (mapping != BigBlockMapping::kUnaligned) {
        if (void* p = MapAligned(length)) {
            // A kernel without transparent huge pages refuses the advice;
            // the block then simply keeps its plain pages.
            if (mapping == BigBlockMapping::kHugePages)
                madvise(p, length, MADV_HUGEPAGE);
            return p;
        }
    }
    return MapPlain(length);
}

// True when no page of the block is resident: it was never touched since
// it was mapped, so it still reads as zero and costs no memory. Such a block
// is handed on without being cleared (clearing would fault it in for
// nothing); the block a texture gives up for pixels prepared elsewhere is
// one.
bool Untouched(void* block, size_t length)
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    unsigned char resident[1024];
    auto* p = static_cast<unsigned char*>(block);
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(length - done, sizeof resident * page);
        if (mincore(p + done, piece, resident) != 0)
            return false;
        for (size_t i = 0; i < (piece + page - 1) / page; ++i)
            if (resident[i] & 1)
                return false;
        done += piece;
    }
    return true;
}

// Blocks of 64 KiB to 1 MiB whose size is a power of two (the pixels of
// most textures) share big blocks: each size is cut from chunks of
// kBigBlockBytes of its own, and a block given back waits on its size's
// list for the next. Their memory stays with the process; what is kept is
// bounded by the most blocks of each size alive at once.
constexpr int kSmallestPooledBits = 16;
constexpr int kPooledSizes = 5;  // 64 KiB, 128 KiB, 256 KiB, 512 KiB, 1 MiB

int PooledSize(size_t bytes)
{
    if (bytes < (size_t{1} << kSmallestPooledBits) || bytes >= kBigBlockBytes || (bytes & (bytes - 1)) != 0)
        return -1;
    return __builtin_ctzll(bytes) - kSmallestPooledBits;
}

class BlockPool {
public:
    void* Take(int size)
    {
        const size_t bytes = size_t{1} << (size + kSmallestPooledBits);
        Size& s = sizes_[size];
        std::unique_lock<std::mutex> lock(mutex_);
        if (s.cleanCount > 0)
            return s.clean[--s.cleanCount];
        if (FreeBlock* block = s.free) {
            s.free = block->next;
            lock.unlock();
            std::memset(block, 0, bytes);  // it holds its last owner's bytes
            return block;
        }
        if (s.left == 0) {
            s.next = static_cast<char*>(MapBig(kBigBlockBytes));
            if (!s.next)
                return nullptr;
            s.left = kBigBlockBytes;
        }
        void* block = s.next;  // fresh from the system: zero
        s.next += bytes;
        s.left -= bytes;
        return block;
    }

    void Give(void* block, int size)
    {
        const bool untouched = Untouched(block, size_t{1} << (size + kSmallestPooledBits));
        std::lock_guard<std::mutex> lock(mutex_);
        Size& s = sizes_[size];
        if (untouched && s.cleanCount < kCleanKept) {
            s.clean[s.cleanCount++] = block;
            return;
        }
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = s.free;
        s.free = freed;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // Untouched blocks are listed beside the block, not in it (writing the
    // link would touch it).
    static constexpr size_t kCleanKept = 64;
    struct Size {
        FreeBlock* free = nullptr;
        void* clean[kCleanKept] = {};
        size_t cleanCount = 0;
        char* next = nullptr;  // the uncut rest of the current chunk
        size_t left = 0;
    };
    std::mutex mutex_;
    Size sizes_[kPooledSizes];
};

BlockPool& BlockPools()
{
    static BlockPool* pool = new BlockPool;  // used until the very end
    return *pool;
}

// Big blocks given back wait here for the next of the same mapped size (up
// to kKeptBigBytes together), so that textures made and released again and
// again (a fight's pictures, a talk's) are not faulted in each time.
constexpr size_t kKeptBigBytes = size_t{96} << 20;

class KeptBigBlocks {
public:
    // Room for every block the limit can hold, reserved once: keeping a
    // block never allocates.
    KeptBigBlocks() { blocks_.reserve(kKeptBigBytes / kBigBlockBytes); }

    void* Take(size_t length)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (size_t i = blocks_.size(); i-- > 0;) {
            if (blocks_[i].length != length)
                continue;
            void* block = blocks_[i].block;
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
            kept_ -= length;
            lock.unlock();
            std::memset(block, 0, length);  // it holds its last owner's bytes
            return block;
        }
        return nullptr;
    }

    // Gives every kept block back to the system.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : blocks_)
            munmap(e.block, e.length);
        blocks_.clear();
        kept_ = 0;
    }

    // False when the block is not kept: it does not fit in what is kept,
    // or it was never touched (unmapping it costs nothing).
    bool Keep(void* block, size_t length)
    {
        if (Untouched(block, length))
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_ + length > kKeptBigBytes)
            return false;
        blocks_.push_back({block, length});
        kept_ += length;
        return true;
    }

private:
    struct Entry {
        void* block;
        size_t length;
    };
    std::mutex mutex_;
    std::vector<Entry> blocks_;
    size_t kept_ = 0;
};

KeptBigBlocks& KeptBlocks()
{
    static KeptBigBlocks* kept = new KeptBigBlocks;  // used until the very end
    return *kept;
}

// A big block from the C library (a sanitizer build) keeps the sanitizer's
// own bookkeeping; only the whole huge pages inside it are advised, so that
// its first touch, which the tests' many starts pay again and again, faults
// them in 2 MiB at a time as in the other builds.
void AdviseHeapBlock(void* block, size_t bytes)
{
    if (!block || bytes < kBigBlockBytes || g_mapping.load(std::memory_order_relaxed) != BigBlockMapping::kHugePages)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (start + kBigBlockBytes - 1) & ~uintptr_t{kBigBlockBytes - 1};
    const uintptr_t end = (start + bytes) & ~uintptr_t{kBigBlockBytes - 1};
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

void* AllocateBlock(size_t bytes)
{
    if (!BlocksFromHeap()) {
        if (bytes >= kBigBlockBytes) {
            if (bytes <= std::numeric_limits<size_t>::max() - 2 * kBigBlockBytes)
                if (void* kept = KeptBlocks().Take(MappedBytes(bytes)))
                    return kept;
            return MapBig(bytes);
        }
        const int pooled = PooledSize(bytes);
        if (pooled >= 0)
            return BlockPools().Take(pooled);
        return std::calloc(bytes ? bytes : 1, 1);
    }
    void* block = std::calloc(bytes ? bytes : 1, 1);
    AdviseHeapBlock(block, bytes);
    return block;
}

namespace {

void GiveBack(void* block, size_t bytes, bool keepBig)
{
    if (!block)
        return;
    if (!BlocksFromHeap()) {
        if (bytes >= kBigBlockBytes) {
            if (!keepBig || !KeptBlocks().Keep(block, MappedBytes(bytes)))
                munmap(block, MappedBytes(bytes));
            return;
        }
        const int pooled = PooledSize(bytes);
        if (pooled >= 0) {
            BlockPools().Give(block, pooled);
            return;
        }
    }
    std::free(block);
}

}  // namespace

void FreeBlock(void* block, size_t bytes) { GiveBack(block, bytes, true); }

void ReleaseBlock(void* block, size_t bytes) { GiveBack(block, bytes, false); }

bool BlocksFromHeap()
{
#ifdef MV_BLOCKS_FROM_HEAP
    return true;
#else
    return false;
#endif
}

void SetBigBlockMapping(BigBlockMapping mapping)
{
    g_mapping.store(mapping, std::memory_order_relaxed);
    if (!BlocksFromHeap())
        KeptBlocks().Release();
}

}  // namespace plat
