/*
 * Shows a window of log entries, with index 0 drawn lowest and higher indices above it. open()
 * puts up the background and resets the position, scroll() only moves the indices, and showPage()
 * has to follow before the change is seen. Each showPage() removes the old texts and boxes by
 * their priority keys and builds new ones, while the background stays until close().
 */
#include "game/adv/MessageLogView.h"

#include "game/adv/ImageDrawObject.h"
#include "game/adv/MessageStrings.h"

#include <utility>

namespace {

const CADVRect kLogBackgroundSource(0, 0, 1280, 720);
const CADVRect kBoxSource(0, 720, 853, 137);
constexpr uint32_t kOpaque = 0xFFFFFFFF;

uint32_t EntryColour(int32_t index, int32_t count)
{
    // Tested first, so a lone entry, both first and last, is blue.
    if (index == 0)
        return 0xFF0000FF;
    if (index == count - 1)
        return 0xFFFF0000;
    return 0xFF000000;
}

}  // namespace

void MessageLogView::open(DrawFunctionLayer& container, CTexture* sheet)
{
    // An earlier background is told to delete itself before the pointer is overwritten, as this
    // class cannot reach it afterwards.
    if (m_background)
        m_background->SetDelete(0);
    m_background = ADV_make_shared<ImageDrawObject>(CADVPoint(0, 0), sheet, kLogBackgroundSource, kOpaque, false);
    container.add(kBackgroundPriority, m_background);
    m_scroll = 0;
    m_top = 0;
}

void MessageLogView::scroll(int32_t entryCount, bool towardsNewer)
{
    if (towardsNewer) {
        if (m_scroll - 1 >= 0)
            --m_scroll;
    } else if (m_scroll + 1 < entryCount - 2) {
        // With 5 entries the scroll stops at 2, which shows entries 2 to 4; with 3 or fewer it
        // stays at 0.
        ++m_scroll;
    }
    m_top = m_scroll;
}

void MessageLogView::erasePage(DrawFunctionLayer& container)
{
    container.eraseKey(kTextPriority);
    container.eraseKey(kBoxPriority);
}

void MessageLogView::showPage(DrawFunctionLayer& container, CTexture* sheet, const std::deque<MessageLogEntry>& log,
                              const MessageSettings& settings)
{
    const auto count = static_cast<int32_t>(log.size());
    // A top equal to the count passes: the old page is erased and nothing is drawn, as with an
    // empty log.
    if (m_top < 0 || m_top > count)
        return;
    erasePage(container);
    for (int32_t i = m_top; i < count && i < m_top + kPageEntries; ++i) {
        const int32_t k = i - m_top;
        // Names land at y = 453, 256 and 79 for k = 0, 1 and 2, and texts 40 lower.
        const int32_t offset = k == 0 ? 0 : 20 * (k + 1);
        const auto nameY = static_cast<float>(453 - 157 * k - offset);
        const auto textY = static_cast<float>(493 - 157 * k - offset);
        const MessageLogEntry& entry = log[static_cast<std::size_t>(i)];
        const uint32_t colour = EntryColour(i, count);
        bool shown = false;
        for (const auto& [text, at] : {std::pair{&entry.speakerName, CADVPoint(237, nameY)},
                                       std::pair{&entry.text, CADVPoint(232, textY)}}) {
            if (text->empty())
                continue;
            CADVRect extent;
            auto object = makeString(container, at, ADV_string(text->data(), text->size()), settings, extent);
            object->SetColorValue(colour);
            container.add(kTextPriority, object);
            shown = true;
        }
        // An entry with neither name nor text gets no box, but its slot on the page stays empty
        // rather than being closed up.
        if (shown)
            container.add(kBoxPriority, ADV_make_shared<ImageDrawObject>(CADVPoint(212, nameY + 37), sheet,
                                                                         kBoxSource, kOpaque, false));
    }
}

void MessageLogView::close(DrawFunctionLayer& container)
{
    erasePage(container);
    if (m_background) {
        m_background->SetDelete(0);
        m_background.reset();
    }
}

void MessageLogView::reset()
{
    m_background.reset();
    m_scroll = 0;
    m_top = 0;
}
