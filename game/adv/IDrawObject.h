// Something a talk scene shows: a rectangle with an ARGB colour, drawn
// under a priority by the draw-object container (DrawFunctionLayer), with
// timed changes from DrawEffect lists. Every frame the object's current
// state is recomputed from its base state and its effects against its own
// frame counter; nothing accumulates between frames.
//
// Objects are shared (container, talk draw layer, script) and never
// destroyed directly: SetDelete marks them deleted and the container drops
// them at its next update. Make them with ADV_make_shared.
#pragma once

#include "game/adv/CADVRect.h"
#include "game/adv/DrawEffect.h"

#include <cstdint>

class IDrawPhysicalLayer;
class IFontPhysicalLayer;

class IDrawObject {
public:
    IDrawObject() = default;
    IDrawObject(const IDrawObject&) = delete;
    IDrawObject& operator=(const IDrawObject&) = delete;

    // Current state := base state, then the one-shot entries (ascending end)
    // and the persistent entries on top.
    virtual void applyEffects(uint32_t frame);
    // Draws the object as `rect` and `colour` (its current state).
    virtual void Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect& rect,
                      uint32_t colour) = 0;
    virtual ~IDrawObject() = default;
    // Drops both effect lists and restarts the frame counter; the base stays.
    virtual void ClearEffect();
    // Takes copies of the effect's lists (sharing their entries) timed from
    // frame 0.
    virtual void SetDrawEffect(const DrawEffect& effect);
    // Appends the effect's entries to the object's own lists; the frame
    // counter goes on.
    virtual void AddDrawEffect(const DrawEffect& effect);
    // One frame: finishing when forced or at the final frame, the effects,
    // the frame counter and the delete countdown.
    virtual void Tick(bool force);
    virtual void SetColorValue(uint32_t argb);
    // The base position, changeable in place.
    virtual CADVPoint& GetPosition();
    virtual void SetPosition(const CADVPoint& point);
    // Rebuilds what the object keeps in video memory after a device reset.
    virtual void restoreDevice();

    // The script's operations.
    // The next applyEffects runs every one-shot entry to its end and keeps
    // the result as the base.
    void SetFinal() { m_finishing = true; }
    // n <= 0 deletes at once; else the object deletes itself after n ticks.
    void SetDelete(int32_t frames);
    int32_t GetCount() const { return static_cast<int32_t>(m_frameCounter); }
    uint8_t GetAlpha() const { return static_cast<uint8_t>(m_baseColour >> 24); }
    void SetAlpha(uint8_t alpha);
    uint32_t GetColor() const { return m_baseColour; }
    // The text as an unsigned number (ParseColorText).
    void SetColor(const char* text);

    // A colour text as the script gives it: an unsigned number with the
    // usual base prefixes ("0x" hexadecimal, a leading "0" octal, else
    // decimal) after optional blanks and sign, read up to the first
    // character that is no digit. A minus sign negates modulo 2^32; a value
    // beyond 32 bits gives 0xFFFFFFFF; a text without digits gives 0.
    static uint32_t ParseColorText(const char* text);

    bool isDeleted() const { return m_deleted; }
    uint32_t frameCounter() const { return m_frameCounter; }
    uint32_t finalFrame() const { return m_finalFrame; }
    bool isFinishing() const { return m_finishing; }
    int32_t deleteCountdown() const { return m_deleteCountdown; }
    const DrawEffectList& effectList() const { return m_effects; }
    const DrawEffectList& persistentEffectList() const { return m_persistent; }
    const CADVRect& currentRect() const { return m_current; }
    uint32_t currentColour() const { return m_currentColour; }
    const CADVRect& baseRect() const { return m_base; }
    uint32_t baseColour() const { return m_baseColour; }

protected:
    // Sorts the one-shot list by end frame (equal ends in the order added)
    // and takes the final frame from its last entry.
    void sortEffects();
    void advanceCounters();

    bool m_deleted = false;
    uint32_t m_frameCounter = 0;
    uint32_t m_finalFrame = 0;
    bool m_finishing = false;
    int32_t m_deleteCountdown = -1;
    // Empty lists count as none.
    DrawEffectList m_effects;
    DrawEffectList m_persistent;
    CADVRect m_current;
    uint32_t m_currentColour = 0xFFFFFFFF;
    CADVRect m_base;
    uint32_t m_baseColour = 0xFFFFFFFF;
};
