/*
 * Evaluates an object's effects one frame at a time and parses colour text. Tick decides whether
 * to finish, calls applyEffects with the present counter and only then advances it, so a new
 * effect is first seen at frame 0. One-shot entries are folded into the base and dropped when
 * finishing; persistent ones are laid over the current state and stay until cleared or replaced.
 */
#include "game/adv/IDrawObject.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

void AppendEntries(DrawEffectList& to, const std::shared_ptr<DrawEffectList>& from)
{
    if (from)
        to.insert(to.end(), from->begin(), from->end());
}

// The value of a digit in `base`, or -1.
int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A digit too large for the base ends the number, such as '8' in octal.
    return value < base ? value : -1;
}

}  // namespace

void IDrawObject::applyEffects(uint32_t frame)
{
    m_current = m_base;
    m_currentColour = m_baseColour;
    if (!m_effects.empty()) {
        for (const DrawEffectEntry& entry : m_effects) {
            if (!m_finishing && frame < entry->start())
                continue;
            if (!m_finishing && frame < entry->end()) {
                entry->apply(m_current.p, m_currentColour, frame - entry->start());
                continue;
            }
            entry->finish(m_current.p, m_currentColour);
            if (m_finishing) {
                // While finishing, both partial branches above are skipped, so even an entry that
                // has not started gives its full change and the base receives only completed
                // results.
                m_base.p = m_current.p;
                m_baseColour = m_currentColour;
            }
        }
        if (m_finishing) {
            m_effects.clear();
            m_finalFrame = 0;
            m_finishing = false;
        }
    }
    // Runs after the base was stored, so persistent changes never enter it; otherwise they would
    // be counted again on the next frame.
    for (const DrawEffectEntry& entry : m_persistent)
        if (entry->start() <= frame)
            entry->apply(m_current.p, m_currentColour, frame - entry->start());
}

void IDrawObject::ClearEffect()
{
    m_effects.clear();
    m_persistent.clear();
    m_frameCounter = 0;
    m_finalFrame = 0;
    m_finishing = false;
}

void IDrawObject::SetDrawEffect(const DrawEffect& effect)
{
    m_frameCounter = 0;
    m_finishing = false;
    // The old one-shot entries go without being finished, so whatever they had not yet put into
    // the base is lost.
    m_effects.clear();
    m_persistent.clear();
    AppendEntries(m_effects, effect.effects());
    AppendEntries(m_persistent, effect.persistentEffects());
    sortEffects();
}

void IDrawObject::AddDrawEffect(const DrawEffect& effect)
{
    // With no one-shot entries, applyEffects leaves a finish request standing. Without this reset
    // the new entries would jump to their ends on the next tick.
    m_finishing = false;
    AppendEntries(m_effects, effect.effects());
    AppendEntries(m_persistent, effect.persistentEffects());
    sortEffects();
}

void IDrawObject::sortEffects()
{
    std::stable_sort(m_effects.begin(), m_effects.end(),
                     [](const DrawEffectEntry& a, const DrawEffectEntry& b) { return a->end() < b->end(); });
    m_finalFrame = m_effects.empty() ? 0 : m_effects.back()->end();
}

void IDrawObject::Tick(bool force)
{
    // An entry from frame 0 with duration 10 is applied at frames 0 to 9 and finished by the tick
    // that finds the counter at 10.
    if (force || m_frameCounter == m_finalFrame)
        m_finishing = true;
    applyEffects(m_frameCounter);
    advanceCounters();
}

void IDrawObject::advanceCounters()
{
    // The counter stops at its largest value rather than starting the
    // effects over.
    if (m_frameCounter != std::numeric_limits<uint32_t>::max())
        ++m_frameCounter;
    // The idle value -1 must not be counted down. SetDelete(3) marks the object deleted during the
    // third tick.
    if (m_deleteCountdown >= 1 && --m_deleteCountdown == 0)
        m_deleted = true;
}

void IDrawObject::SetColorValue(uint32_t argb) { m_baseColour = argb; }

CADVPoint& IDrawObject::GetPosition() { return m_base.p; }

void IDrawObject::SetPosition(const CADVPoint& point) { m_base.p = point; }

void IDrawObject::restoreDevice() {}

void IDrawObject::SetDelete(int32_t frames)
{
    if (frames <= 0)
        m_deleted = true;
    else
        m_deleteCountdown = frames;
}

// Goes through the virtual SetColorValue, so an override sees alpha changes too.
void IDrawObject::SetAlpha(uint8_t alpha) { SetColorValue((uint32_t{alpha} << 24) | (m_baseColour & 0xFFFFFF)); }

void IDrawObject::SetColor(const char* text) { SetColorValue(ParseColorText(text)); }

uint32_t IDrawObject::ParseColorText(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int base = 10;
    // The prefix needs a hexadecimal digit after it: "0xg" is read as octal and gives 0 from its
    // leading zero.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    bool digits = false;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
        digits = true;
        // The cap is one above the 32-bit range, so an overlong number stays recognisable as too
        // large while the 64-bit product cannot overflow.
        value = std::min<uint64_t>(value * base + d, uint64_t{1} << 32);
    }
    if (!digits)
        return 0;
    if (value > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    // "-1" gives 0xFFFFFFFF.
    return negative ? static_cast<uint32_t>(0 - value) : static_cast<uint32_t>(value);
}
