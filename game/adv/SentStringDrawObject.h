// A message that types itself: each glyph gets a reveal effect at its frame
// of the typing schedule, and the remaining frames count down how long the
// message still counts as typing (above 0: typing).
#pragma once

#include "game/adv/StringDrawObject.h"

struct MessageSettings;

class SentStringDrawObject : public StringDrawObject {
public:
    // Keeps a reference to the settings: the countdown reads their end wait
    // and auto mode at every tick.
    SentStringDrawObject(const CADVPoint& position, const MessageSettings& settings);
    ~SentStringDrawObject() override = default;

    // Lays the structures out into glyphs in the settings' font and the given
    // text colour, breaking lines inside `area` when one is given, and
    // schedules their reveal. `out` := (0, 0, width, font size + ruby size).
    void layout(const MessageStructureList& structures, DrawFunctionLayer& container, uint32_t textColour,
                int32_t minimumFrames, const CADVRect* area, CADVRect& out);
    // The glyph callback of the layout: reveals the object at the cursor,
    // moves the cursor on by the glyph's wait and returns that wait.
    int32_t scheduleGlyph(int type, const char* bytes, int32_t count, const std::shared_ptr<IDrawObject>& object);
    // A forced tick reveals every glyph and ends the typing at once.
    void Tick(bool force) override;

    int32_t remainingFrames() const { return m_remainingFrames; }
    int32_t minimumFrames() const { return m_minimumFrames; }

    // Whether the glyph is one of the six characters after which typing
    // pauses: 、 。 ？ ！ ♪ …
    static bool IsPauseGlyph(const char* bytes, int32_t count);

private:
    void reveal(IDrawObject& object) const;

    int32_t m_remainingFrames = 0;
    int32_t m_minimumFrames = 0;
    const MessageSettings& m_settings;
    // Layout only: the reveal cursor in 64 bits (the waits come from
    // scripts), the last non-zero wait and whether the last glyph paused.
    int64_t m_cursor = 0;
    int32_t m_lastWait = 0;
    bool m_paused = false;
};
