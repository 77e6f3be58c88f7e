/*
 * Keeps one set of entries under two indexes: the object's address finds duplicates and
 * priorities, while priority and sequence give the order for ticking, drawing, restoring and
 * listing. Sequences come from a rising counter, so a new or moved object lands behind its equals.
 * An object marked deleted is skipped by drawing and restoring at once, but its entry stays until
 * an update erases it.
 */
#include "game/adv/DrawFunctionLayer.h"

#include "game/adv/IDrawPhysicalLayer.h"
#include "game/adv/IFontPhysicalLayer.h"

DrawFunctionLayer::DrawFunctionLayer(std::shared_ptr<IDrawPhysicalLayer> drawLayer,
                                     std::shared_ptr<IFontPhysicalLayer> fontLayer)
    : m_drawLayer(std::move(drawLayer)), m_fontLayer(std::move(fontLayer))
{
}

void DrawFunctionLayer::insert(int32_t priority, std::shared_ptr<IDrawObject> object)
{
    // Read before the move below, which leaves `object` null by the time the key is set.
    IDrawObject* key = object.get();
    m_entries.insert(Entry{priority, m_nextSequence++, std::move(object), key});
}

void DrawFunctionLayer::add(int32_t priority, std::shared_ptr<IDrawObject> object)
{
    if (object && !contains(object.get()))
        insert(priority, std::move(object));
}

void DrawFunctionLayer::addOrMove(int32_t priority, std::shared_ptr<IDrawObject> object)
{
    if (!object)
        return;
    auto& byObject = m_entries.get<ByObject>();
    const auto it = byObject.find(object.get());
    if (it == byObject.end()) {
        insert(priority, std::move(object));
        return;
    }
    // Returning here keeps the sequence too; otherwise a repeated call would send the object
    // behind its equals.
    if (it->priority == priority)
        return;
    const uint64_t sequence = m_nextSequence++;
    // modify re-sorts the entry after the change. The fresh sequence cannot collide with another
    // entry's, which matters because modify erases an element that breaks a unique index.
    byObject.modify(it, [&](Entry& e) {
        e.priority = priority;
        e.sequence = sequence;
    });
}

void DrawFunctionLayer::eraseKey(int32_t priority)
{
    auto& inOrder = m_entries.get<InOrder>();
    // A key of the priority alone matches every sequence under it, so the two bounds enclose the
    // whole group.
    inOrder.erase(inOrder.lower_bound(boost::make_tuple(priority)), inOrder.upper_bound(boost::make_tuple(priority)));
}

void DrawFunctionLayer::clear() { m_entries.clear(); }

void DrawFunctionLayer::update(bool force)
{
    auto& inOrder = m_entries.get<InOrder>();
    for (auto it = inOrder.begin(); it != inOrder.end();) {
        // Tested before the tick, so an object that gets marked during its own Tick keeps its
        // entry until the next update.
        if (it->object->isDeleted()) {
            it = inOrder.erase(it);
            continue;
        }
        it->object->Tick(force);
        ++it;
    }
}

void DrawFunctionLayer::draw()
{
    if (!m_drawLayer || !m_fontLayer)
        return;
    for (const Entry& entry : m_entries.get<InOrder>()) {
        IDrawObject& object = *entry.object;
        if (object.isDeleted() || hiddenPriorities.count(entry.priority))
            continue;
        // The batch is rendered before the next object draws, so text keeps its object's place in
        // the order.
        m_fontLayer->beginFonts();
        object.Draw(*m_drawLayer, *m_fontLayer, object.currentRect(), object.currentColour());
        m_fontLayer->endFonts();
        m_fontLayer->renderFonts();
    }
}

void DrawFunctionLayer::restoreDrawObjects()
{
    for (const Entry& entry : m_entries.get<InOrder>())
        if (!entry.object->isDeleted())
            entry.object->restoreDevice();
}

bool DrawFunctionLayer::contains(const IDrawObject* object) const
{
    const auto& byObject = m_entries.get<ByObject>();
    // The cast only fits the index's key type; the address is compared and never followed.
    return byObject.find(const_cast<IDrawObject*>(object)) != byObject.end();
}

bool DrawFunctionLayer::priorityOf(const IDrawObject* object, int32_t& priority) const
{
    const auto& byObject = m_entries.get<ByObject>();
    const auto it = byObject.find(const_cast<IDrawObject*>(object));
    if (it == byObject.end())
        return false;
    priority = it->priority;
    return true;
}

std::vector<std::pair<int32_t, std::shared_ptr<IDrawObject>>> DrawFunctionLayer::entries() const
{
    std::vector<std::pair<int32_t, std::shared_ptr<IDrawObject>>> out;
    for (const Entry& entry : m_entries.get<InOrder>())
        out.emplace_back(entry.priority, entry.object);
    return out;
}
