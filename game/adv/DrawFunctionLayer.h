// The draw objects of one talk layer under their priorities: the highest
// priority is drawn first (at the bottom), equal priorities in the order
// they were added. Each object is in the container at most once. Once a
// frame the talk layer updates (ticks) and then draws the container; the
// device-reset hook restores its objects.
#pragma once

#include "game/adv/ADV_allocator.h"
#include "game/adv/IDrawObject.h"

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class IDrawPhysicalLayer;
class IFontPhysicalLayer;

class DrawFunctionLayer {
public:
    DrawFunctionLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer);

    // Inserts the object under the priority; an object already present
    // keeps its priority and place. A null object is ignored.
    void add(int32_t priority, std::shared_ptr<IDrawObject> object);
    // As add, but an object already present under another priority moves to
    // the end of that priority's objects.
    void addOrMove(int32_t priority, std::shared_ptr<IDrawObject> object);
    // Removes every object of the priority.
    void eraseKey(int32_t priority);
    // Removes every object.
    void clear();
    // Ticks every live object in drawing order and removes the objects
    // marked deleted before this update.
    void update(bool force);
    // Draws every live object whose priority is not hidden, each with its
    // own font batch, from the highest priority to the lowest.
    void draw();
    // Calls restoreDevice on every live object.
    void restoreDrawObjects();

    std::size_t size() const { return m_entries.size(); }
    bool contains(const IDrawObject* object) const;
    // The object's priority; false when it is not here.
    bool priorityOf(const IDrawObject* object, int32_t& priority) const;
    // Every entry in drawing order.
    std::vector<std::pair<int32_t, std::shared_ptr<IDrawObject>>> entries() const;

    const std::shared_ptr<IDrawPhysicalLayer>& drawLayer() const { return m_drawLayer; }
    const std::shared_ptr<IFontPhysicalLayer>& fontLayer() const { return m_fontLayer; }

    // Priorities that are not drawn; their objects are still ticked.
    std::unordered_set<int32_t> hiddenPriorities;

private:
    struct Entry {
        int32_t priority;
        uint64_t sequence;  // insertion order among equal priorities
        std::shared_ptr<IDrawObject> object;
        IDrawObject* key;
    };
    struct ByObject {};
    struct InOrder {};
    using Entries = boost::multi_index_container<
        Entry,
        boost::multi_index::indexed_by<
            boost::multi_index::hashed_unique<boost::multi_index::tag<ByObject>,
                                              boost::multi_index::member<Entry, IDrawObject*, &Entry::key>>,
            boost::multi_index::ordered_unique<
                boost::multi_index::tag<InOrder>,
                boost::multi_index::composite_key<Entry,
                                                  boost::multi_index::member<Entry, int32_t, &Entry::priority>,
                                                  boost::multi_index::member<Entry, uint64_t, &Entry::sequence>>,
                boost::multi_index::composite_key_compare<std::greater<int32_t>, std::less<uint64_t>>>>,
        ADV_allocator<Entry>>;

    void insert(int32_t priority, std::shared_ptr<IDrawObject> object);

    std::shared_ptr<IDrawPhysicalLayer> m_drawLayer;
    std::shared_ptr<IFontPhysicalLayer> m_fontLayer;
    Entries m_entries;
    uint64_t m_nextSequence = 0;
};
