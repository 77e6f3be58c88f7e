#include "platform/PlatBigBlock.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
        std::lock_guard<std::mutex> lock(mutex_);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = sizes_[size].free;
        sizes_[size].free = freed;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Size {
        FreeBlock* free = nullptr;
        char* next = nullptr;  // the uncut rest of the current chunk
        size_t left = 0;
    };
    std::mutex mutex_;
    Size sizes_[kPooledSizes];
};

BlockPool& Pool()
{
    static BlockPool* pool = new BlockPool;  // used until the very end
    return *pool;
}

}  // namespace

void* AllocateBlock(size_t bytes)
{
    if (!BlocksFromHeap()) {
        if (bytes >= kBigBlockBytes)
            return MapBig(bytes);
        const int pooled = PooledSize(bytes);
        if (pooled >= 0)
            return Pool().Take(pooled);
    }
    return std::calloc(bytes ? bytes : 1, 1);
}

void FreeBlock(void* block, size_t bytes)
{
    if (!block)
        return;
    if (!BlocksFromHeap()) {
        if (bytes >= kBigBlockBytes) {
            munmap(block, MappedBytes(bytes));
            return;
        }
        const int pooled = PooledSize(bytes);
        if (pooled >= 0) {
            Pool().Give(block, pooled);
            return;
        }
    }
    std::free(block);
}

bool BlocksFromHeap()
{
#ifdef MV_BLOCKS_FROM_HEAP
    return true;
#else
    return false;
#endif
}

void SetBigBlockMapping(BigBlockMapping mapping) { g_mapping.store(mapping, std::memory_order_relaxed); }

}  // namespace plat
