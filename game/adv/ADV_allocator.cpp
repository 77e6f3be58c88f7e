#include "game/adv/ADV_allocator.h"

#include <map>

namespace adv_pool {

namespace {

// The pools used so far by chunk size. Made on the first allocation, before
// any object that allocates has finished its construction, so it is
// destroyed after every static object that holds talk memory; its
// destructor is the exit purge.
class Registry {
public:
    ~Registry() { purge(); }
    void add(std::size_t size, bool (*purge)()) { m_pools.emplace(size, purge); }
    void purge()
    {
        for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it)
            it->second();
    }
    std::size_t count() const { return m_pools.size(); }

private:
    std::map<std::size_t, bool (*)()> m_pools;
};

Registry& Pools()
{
    static Registry registry;
    return registry;
}

}  // namespace

void registerPool(std::size_t chunkSize, bool (*purge)()) { Pools().add(chunkSize, purge); }

void purgeAll() { Pools().purge(); }

std::size_t poolCount() { return Pools().count(); }

}  // namespace adv_pool
