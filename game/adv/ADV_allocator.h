// The talk module's allocator: a stateless standard allocator whose memory
// comes from one fixed-size pool per element size, so that the many small
// objects a talk makes and drops every frame (glyph objects, glyph strings,
// effect entries and their shared control blocks) recycle each other's
// memory. Pools start with blocks of 32 chunks, grow without limit and keep
// a free list; their memory goes back to the system only when they are
// purged, which happens once, at exit, for every pool. Main thread only.
//
// Built with MV_ADV_PLAIN_ALLOC (the sanitizer and fuzz builds) it forwards
// to operator new and delete instead, so that AddressSanitizer sees every
// talk object: a pool would hide a use after free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#ifndef MV_ADV_PLAIN_ALLOC
#include <boost/pool/singleton_pool.hpp>
#endif

// The allocation failure of the talk module: a std::bad_alloc whose message
// is "bad allocation".
class ADVBadAlloc : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

namespace adv_pool {

// True when the allocator draws from pools (not MV_ADV_PLAIN_ALLOC).
#ifdef MV_ADV_PLAIN_ALLOC
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Enters a pool's purge in the list that the exit purge and purgeAll walk;
// called once per pool size, on the pool's first use.
void registerPool(std::size_t chunkSize, bool (*purge)());
// Frees all memory of every pool used so far, largest chunk size first. Only
// when no talk object is alive: the exit purge, and the reset between tests.
void purgeAll();
// How many pools have been used (0 in the plain build).
std::size_t poolCount();

#ifndef MV_ADV_PLAIN_ALLOC
struct Tag {};

template <std::size_t Size>
struct Pool {
    using type = boost::singleton_pool<Tag, static_cast<unsigned>(Size), boost::default_user_allocator_new_delete,
                                       boost::details::pool::null_mutex, 32, 0>;
    static void registerOnce()
    {
        static const bool registered = (registerPool(Size, &type::purge_memory), true);
        (void)registered;
    }
};
#endif

}  // namespace adv_pool

template <class T>
class ADV_allocator {
public:
    using value_type = T;

    ADV_allocator() noexcept = default;
    template <class U>
    ADV_allocator(const ADV_allocator<U>&) noexcept
    {
    }

    // One chunk for n = 1, else n contiguous chunks; ADVBadAlloc when no
    // memory can be had (n = 0 is treated as 1).
    T* allocate(std::size_t n)
    {
        // Pool chunks are only pointer-aligned.
        static_assert(alignof(T) <= alignof(void*), "talk objects are at most pointer-aligned");
        if (n > max_size())
            throw ADVBadAlloc();
#ifdef MV_ADV_PLAIN_ALLOC
        void* p = ::operator new(n == 0 ? sizeof(T) : n * sizeof(T), std::nothrow);
#else
        using Pool = adv_pool::Pool<sizeof(T)>;
        Pool::registerOnce();
        void* p = n <= 1 ? Pool::type::malloc() : Pool::type::ordered_malloc(n);
#endif
        if (!p)
            throw ADVBadAlloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!p)
            return;
#ifdef MV_ADV_PLAIN_ALLOC
        (void)n;
        ::operator delete(p);
#else
        using Pool = typename adv_pool::Pool<sizeof(T)>::type;
        if (n <= 1)
            Pool::free(p);
        else
            Pool::ordered_free(p, n);
#endif
    }

    // Whether p is memory of this element size's pool (false in the plain
    // build).
    static bool fromPool(const void* p)
    {
#ifdef MV_ADV_PLAIN_ALLOC
        (void)p;
        return false;
#else
        return adv_pool::Pool<sizeof(T)>::type::is_from(const_cast<void*>(p));
#endif
    }

    std::size_t max_size() const noexcept { return static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T); }

    template <class U>
    bool operator==(const ADV_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const ADV_allocator<U>&) const noexcept
    {
        return false;
    }
};

// The module's strings: glyph texts, names.
using ADV_string = std::basic_string<char, std::char_traits<char>, ADV_allocator<char>>;

// A shared object made with the talk allocator, the control block in the
// same chunk.
template <class T, class... Args>
std::shared_ptr<T> ADV_make_shared(Args&&... args)
{
    return std::allocate_shared<T>(ADV_allocator<T>(), std::forward<Args>(args)...);
}
