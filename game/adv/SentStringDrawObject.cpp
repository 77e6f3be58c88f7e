/*
 * Types a message out by planning it in advance: at layout every glyph already exists, and a frame
 * cursor decides when each one becomes visible. The base class walks the structures and calls
 * scheduleGlyph for each object, which sets its reveal effect and moves the cursor on. Tick then
 * plays those effects at the string's own frame counter and counts down the frames left. The
 * settings are held by reference and must outlive the string.
 */
#include "game/adv/SentStringDrawObject.h"

#include "game/adv/MessageSettings.h"
#include "game/adv/TextDrawObject.h"

#include <algorithm>
#include <limits>

namespace {

// Shift-JIS bytes of the pause characters. Written as values: the fuzz build
// keeps string literals in UTF-8.
constexpr unsigned char kPauseGlyphs[][2] = {
    {0x81, 0x41},  // 、
    {0x81, 0x42},  // 。
    {0x81, 0x48},  // ？
    {0x81, 0x49},  // ！
    {0x81, 0xF4},  // ♪
    {0x81, 0x63},  // …
};

int32_t ClampFrames(int64_t frames)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(frames, std::numeric_limits<int32_t>::min()),
                                                   std::numeric_limits<int32_t>::max()));
}

}  // namespace

SentStringDrawObject::SentStringDrawObject(const CADVPoint& position, const MessageSettings& settings)
    : StringDrawObject(position), m_settings(settings)
{
}

bool SentStringDrawObject::IsPauseGlyph(const char* bytes, int32_t count)
{
    if (count != 2 || !bytes)
        return false;
    // Plain char may be signed, where byte 0x81 would compare as -127; hence the casts.
    for (const auto& pause : kPauseGlyphs)
        if (static_cast<unsigned char>(bytes[0]) == pause[0] && static_cast<unsigned char>(bytes[1]) == pause[1])
            return true;
    return false;
}

void SentStringDrawObject::layout(const MessageStructureList& structures, DrawFunctionLayer& container,
                                  uint32_t textColour, int32_t minimumFrames, const CADVRect* area, CADVRect& out)
{
    m_minimumFrames = minimumFrames;
    // The first glyph appears after one character wait, not at frame 0.
    m_cursor = m_settings.characterWait;
    m_lastWait = 0;
    m_paused = false;
    const CADVPoint pen =
        layoutGlyphs(structures, container, m_settings, textColour, area,
                     [this](int type, const char* bytes, int32_t count, const std::shared_ptr<IDrawObject>& object) {
                         const int32_t wait = scheduleGlyph(type, bytes, count, object);
                         // Objects without a wait leave the last real one in place for the sum
                         // below.
                         if (wait != 0)
                             m_lastWait = wait;
                     });
    out = CADVRect(0.0f, 0.0f, pen.x - m_base.p.x, static_cast<float>(m_settings.fontSize + m_settings.rubySize));
    // The last wait is taken back because nothing follows it. With character wait 3 and end wait
    // 20, three characters appear at 3, 6 and 9 and the cursor stops at 12: 12 - 3 + 20 = 29, the
    // last reveal plus the end wait.
    m_remainingFrames = std::max(ClampFrames(m_cursor - m_lastWait + m_settings.endWait), m_minimumFrames);
}

int32_t SentStringDrawObject::scheduleGlyph(int type, const char* bytes, int32_t count,
                                            const std::shared_ptr<IDrawObject>& object)
{
    if (!object)
        return 0;
    // Types other than body and icon keep wait 0: they appear at the cursor without moving it, and
    // they end a run of pause characters.
    int32_t wait = 0;
    bool pause = false;
    if (type == MESSAGE_BODY) {
        pause = IsPauseGlyph(bytes, count);
        wait = pause ? m_settings.punctuationWait : m_settings.characterWait;
    } else if (type == MESSAGE_ICON) {
        wait = m_settings.characterWait;
    }

    if (m_paused && pause) {
        // A run of pause characters pauses once, after its last character:
        // the previous one is moved back to follow at the character wait.
        const auto last = std::find_if(m_glyphs.rbegin(), m_glyphs.rend(), [](const std::shared_ptr<IDrawObject>& g) {
            return dynamic_cast<const TextDrawObject*>(g.get()) != nullptr;
        });
        if (last != m_glyphs.rend()) {
            m_cursor -= m_settings.punctuationWait;
            reveal(**last);
            m_cursor += m_settings.characterWait;
        }
    }
    reveal(*object);
    m_cursor += wait;
    m_paused = pause;
    // Added only now, so that the search above finds the previous text glyph and not this one.
    m_glyphs.push_back(object);
    return wait;
}

// Invisible from frame 0, fully opaque from the cursor's frame.
void SentStringDrawObject::reveal(IDrawObject& object) const
{
    const auto at = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(m_cursor, 0),
                                                            std::numeric_limits<uint32_t>::max()));
    DrawEffect effect;
    effect.alpha(0, 0, -255);
    effect.alpha(at, 0, 255);
    object.SetDrawEffect(effect);
}

void SentStringDrawObject::Tick(bool force)
{
    if (force) {
        for (const auto& glyph : m_glyphs)
            glyph->SetFinal();
        m_finishing = true;
    } else if (m_frameCounter == m_finalFrame) {
        m_finishing = true;
    }
    // Effects are evaluated before the counters advance, so the frame tested above is also the one
    // shown.
    applyEffects(m_frameCounter);
    advanceCounters();
    if (m_remainingFrames >= 1) {
        if (force) {
            // Without auto mode the end wait is cut off: from 29 with end wait 20, nine ticks
            // reach 20 and the tenth gives 19, which becomes 0. In auto mode it runs down in full.
            m_remainingFrames = 0;
        } else if (--m_remainingFrames < m_settings.endWait && !m_settings.autoMode) {
            m_remainingFrames = 0;
        }
    }
}
