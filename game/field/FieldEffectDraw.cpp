/*
 * Moves, fades and draws the short-lived popups, icons, bursts and message bands of the battle
 * map. UpdateDrawFieldEffects walks g_Field.effects; for an active entry StepFieldEffect raises
 * the frame count, finds the kind's step function in kKindSteps and lets it move the entry and
 * fill a FieldEffectFrame, which DrawFieldEffectFrame then draws. The step function returns the
 * lifetime, and the entry is freed once its count gets there. State between frames lives in the
 * entry, apart from g_BattleMap.messageLineCount, which stacks the message lines. Popups, icons
 * and bursts follow the map's scroll; message lines and reward notes are placed in screen
 * coordinates.
 */
#include "game/field/FieldEffectDraw.h"

#include "engine/core/KestaMath.h"
#include "engine/gfx/KestaSprite.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/field/CField.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSlotMessageBand = 40;
constexpr int32_t kSlotBattle = 42;
constexpr int32_t kSlotBurst = 90;
constexpr int32_t kFontMessage = 2;
constexpr int32_t kFontReward = 1;
constexpr float kPopupDepth = 32767.0f;
constexpr float kBandDepth = 32827.0f;
constexpr float kMapMargin = 180.0f;

// Lifetimes in frames. The frame on which the count reaches the lifetime is still drawn, and the
// entry is freed right after it.
constexpr int32_t kNumberLifetime = 90;
constexpr int32_t kCellIconLifetime = 60;
constexpr int32_t kRingLifetime = 26;
constexpr int32_t kSparkLifetime = 20;
constexpr int32_t kShardLifetime = 30;
constexpr int32_t kTrapBurstLifetime = 5;
constexpr int32_t kMessageLifetime = 170;
constexpr int32_t kRewardLifetime = 220;

constexpr float kDigitWidth = 19.0f;
constexpr float kDigitHeight = 28.0f;
constexpr float kDigitStripX = 725.0f;

KestaColor WhiteAt(int32_t alpha)
{
    // Step functions may leave alpha outside 0-255; the clamp keeps it from spilling out of the
    // top byte.
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    return (a << 24) | 0x00FFFFFFu;
}

// The integer part of a value the game computed, held inside int32 so that
// a stray value can never make the conversion undefined.
int32_t IntegerPart(float v)
{
    // 2147483520 is the largest float below 2^31, so whatever passes both tests fits the cast. The
    // test is negated because a NaN fails every comparison and so lands here, giving 0.
    if (!(v > -2147483520.0f))  // also NaN
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// A negative angle wraps in 32 bits, which keeps its place in the turn because 65536 divides 2^32:
// -16384 becomes 4294950912, the same direction as 49152.
uint32_t AngleOf(float param) { return static_cast<uint32_t>(IntegerPart(param)); }

// Map pixels to screen pixels: with scrollX at 200, map x 500 is drawn at 480.
float ScreenX(float x) { return x - g_MapScroll.scrollX + kMapMargin; }
float ScreenY(float y) { return y - g_MapScroll.scrollY + kMapMargin; }

void AddQuad(FieldEffectFrame& out, int32_t slot, const KestaRect& source, const KestaRect& dest, float depth,
             int32_t alpha)
{
    // A quad beyond the tenth is dropped, so the fixed array is never overrun.
    if (out.quadCount >= FieldEffectFrame::kMaxQuads)
        return;
    FieldEffectQuad& q = out.quads[out.quadCount++];
    q = FieldEffectQuad{};
    q.slot = slot;
    q.source = source;
    q.dest = dest;
    q.depth = depth;
    q.color = WhiteAt(alpha);
}

// Centres the quad on the entry, where AddQuad's other callers give a top left corner. The turn is
// then set on the quad just appended, which relies on AddQuad having had room; the burst steps add
// one quad to an empty frame, so it has.
void AddTurningQuad(FieldEffectFrame& out, int32_t slot, const KestaRect& source, float side_w, float side_h,
                    const FieldEffect& e, int32_t alpha)
{
    const KestaRect dest{ScreenX(e.x) - side_w / 2, ScreenY(e.y) - side_h / 2, side_w, side_h};
    AddQuad(out, slot, source, dest, kPopupDepth, alpha);
    out.quads[out.quadCount - 1].rotate = true;
    out.quads[out.quadCount - 1].angle = IntegerPart(e.param);
}

void SetText(FieldEffectFrame& out, int32_t font, const char* text, float x, float y, float depth, int32_t alpha,
             bool proportional)
{
    // A value without a text leaves hasText false, and the band is drawn alone.
    if (!text)
        return;
    out.hasText = true;
    out.text.fontEntry = font;
    out.text.text = text;
    out.text.x = IntegerPart(x);
    out.text.y = IntegerPart(y);
    out.text.depth = depth;
    out.text.color = WhiteAt(alpha);
    out.text.proportional = proportional;
}

// ---- Map popups ----

// The bouncing popups' start and fade.
void BounceFade(FieldEffect& e)
{
    if (e.frame == 1) {
        e.velocity = -4.0f;
        e.alpha = 255;
    }
    // Frames 81 to 90 take 10 each, so the popup is at alpha 155 when it is freed, not fully
    // faded.
    if (e.frame > 80)
        e.alpha -= 10;
}

void BounceMove(FieldEffect& e)
{
    // The bounce is set off by speed, not by height: from -4 the velocity needs about 40 frames to
    // reach 4, then turns to about -2.8 for a lower second hop. Param is the sideways drift in
    // pixels a frame.
    e.velocity += 0.2f;
    if (e.velocity >= 4.0f)
        e.velocity *= -0.7f;
    e.y += e.velocity;
    e.x += e.param;
}

void DrawDigit(FieldEffectFrame& out, int32_t digit, float x, float y, int32_t alpha)
{
    const KestaRect source{kDigitStripX + kDigitWidth * static_cast<float>(digit), 0.0f, kDigitWidth, kDigitHeight};
    AddQuad(out, kSlotBattle, source, KestaRect{ScreenX(x), ScreenY(y), kDigitWidth, kDigitHeight}, kPopupDepth, alpha);
}

// Amounts 0-9 show one digit one place to the right, 10-99 two digits; larger
// amounts show every digit, negatives show 0, so no index leaves the strip.
void DrawAmount(FieldEffectFrame& out, const FieldEffect& e)
{
    const int32_t n = std::max(IntegerPart(e.value), 0);
    int32_t digits[FieldEffectFrame::kMaxQuads];
    int count = 0;
    // The digits come out lowest first, 305 as 5, 0, 3, so the drawing loop reads them backwards.
    // The do-while gives 0 its one digit.
    int32_t rest = n;
    do {
        digits[count++] = rest % 10;
        rest /= 10;
    } while (rest > 0 && count < FieldEffectFrame::kMaxQuads);
    const float first = count == 1 ? e.x + kDigitWidth : e.x;
    for (int i = 0; i < count; ++i)
        DrawDigit(out, digits[count - 1 - i], first + kDigitWidth * static_cast<float>(i), e.y, e.alpha);
}

int32_t StepNumber(FieldEffect& e, FieldEffectFrame& out)
{
    BounceFade(e);
    DrawAmount(out, e);
    BounceMove(e);
    return kNumberLifetime;
}

int32_t StepMiss(FieldEffect& e, FieldEffectFrame& out)
{
    BounceFade(e);
    BounceMove(e);
    AddQuad(out, kSlotBattle, KestaRect{954, 133, 58, 29}, KestaRect{ScreenX(e.x - 8), ScreenY(e.y - 15), 58, 29},
            kPopupDepth, e.alpha);
    return kNumberLifetime;
}

int32_t StepCellIcon(FieldEffect& e, FieldEffectFrame& out)
{
    // Six frames of 7 pixels lift the icon 42 pixels, where it stays until its lifetime ends.
    if (e.frame <= 6)
        e.y -= 7.0f;
    const int32_t icon = IntegerPart(e.value);
    // Icons 0 to 2 lie 46 pixels apart on the sheet, at 664, 710 and 756. Another value draws
    // nothing, though the entry still lives its 60 frames.
    if (icon >= 0 && icon <= 2)
        AddQuad(out, kSlotBattle, KestaRect{354, 664.0f + 46.0f * static_cast<float>(icon), 49, 46},
                KestaRect{ScreenX(e.x), ScreenY(e.y), 49, 46}, kPopupDepth, e.alpha);
    return kCellIconLifetime;
}

int32_t StepBurstRing(FieldEffect& e, FieldEffectFrame& out)
{
    // Here param is only the spin. The ring grows from 18 pixels at alpha 247 on frame 1 to 218
    // pixels at alpha 47 on frame 26.
    e.param += 600.0f;
    e.alpha = 255 - 8 * e.frame;
    const float side = 8.0f * static_cast<float>(e.frame) + 10.0f;
    AddTurningQuad(out, kSlotBurst, KestaRect{0, 110, 128, 128}, side, side, e, e.alpha);
    return kRingLifetime;
}

// Param is the heading and value the speed in pixels a frame. Neither changes in flight, so sparks
// and shards fly straight, turned to their heading.
void MoveAlongParam(FieldEffect& e)
{
    e.y += KestaMath::Sin(AngleOf(e.param)) * e.value;
    e.x += KestaMath::Cos(AngleOf(e.param)) * e.value;
}

int32_t StepBurstSpark(FieldEffect& e, FieldEffectFrame& out)
{
    MoveAlongParam(e);
    // Alpha runs from 225 down to 130, while a trap burst's spark at speed 7 covers 140 pixels.
    e.alpha = 230 - 5 * e.frame;
    AddTurningQuad(out, kSlotBurst, KestaRect{635, 409, 40, 40}, 6, 6, e, e.alpha);
    return kSparkLifetime;
}

int32_t StepBurstShard(FieldEffect& e, FieldEffectFrame& out)
{
    MoveAlongParam(e);
    // From 250 the shard loses 14 a frame and reaches 0 on frame 19; it flies on unseen until
    // frame 30.
    e.alpha = e.frame == 1 ? 250 : std::max(e.alpha - 14, 0);
    AddTurningQuad(out, kSlotBurst, KestaRect{516, 175, 36, 16}, 36, 16, e, e.alpha);
    return kShardLifetime;
}

// Draws nothing itself: its first frame starts the shards, sparks and ring, which then live as
// entries of their own.
int32_t StepTrapBurst(FieldEffect& e, FieldEffectFrame&)
{
    if (e.frame == 1) {
        const float x = e.x, y = e.y;  // the children may take this very entry on a small ring
        // Eight steps of 8192 make one full turn of 65536, and the sparks' fourteen steps of 4681
        // come within 2 of it, so both sets spread evenly around the cell.
        for (int i = 0; i < 8; ++i)
            g_Field.AddEffect(FX_BURST_SHARD, 14.0f, 11192.0f + 8192.0f * static_cast<float>(i), x, y);
        for (int i = 0; i < 14; ++i)
            g_Field.AddEffect(FX_BURST_SPARK, 7.0f, 7681.0f + 4681.0f * static_cast<float>(i), x, y);
        g_Field.AddEffect(FX_BURST_RING, 0.0f, 0.0f, x, y);
    }
    return kTrapBurstLifetime;
}

// ---- Message lines and reward notes ----

KestaRect BandSource(int32_t kind)
{
    const float top = kind == FX_NEWS_PLAYER ? 866.0f : kind == FX_NEWS_ENEMY ? 907.0f : 948.0f;
    return KestaRect{536, top, 400, 40};
}

int32_t StepMessageLine(FieldEffect& e, FieldEffectFrame& out)
{
    // Frame 1 replaces the position the entry was started with. The height comes from the lines
    // already showing, 635, 585, 535 and so on, and stays with the line when an older one ends.
    if (e.frame == 1) {
        e.x = -200.0f;
        e.alpha = 0;
        e.y = 635.0f - 50.0f * static_cast<float>(g_BattleMap.messageLineCount);
        ++g_BattleMap.messageLineCount;
    }
    // Twenty frames slide x from -200 to 0, and 20 steps of 13 bring alpha to its cap of 255.
    if (e.frame <= 20) {
        e.x += 10.0f;
        e.y -= KestaMath::Sin(AngleOf(e.param));
        e.alpha = std::min(e.alpha + 13, 255);
    }
    AddQuad(out, kSlotMessageBand, BandSource(e.kind), KestaRect{e.x - 30.0f, e.y, 400, 40}, kBandDepth, e.alpha);
    SetText(out, kFontMessage, FieldEffectTextOf(e.kind, IntegerPart(e.value)), e.x + 20.0f, e.y + 5.0f,
            kPopupDepth, e.alpha, false);
    // Lowered after drawing: 17 steps of 15 from frame 150 reach 0 at frame 166, so the last
    // frames are invisible.
    if (e.frame >= 150)
        e.alpha = std::max(e.alpha - 15, 0);
    // Gives the stacking place back on the same frame StepFieldEffect frees the entry; the two
    // tests must use the same lifetime.
    if (e.frame >= kMessageLifetime)
        g_BattleMap.messageLineCount = std::max(g_BattleMap.messageLineCount - 1, 0);
    return kMessageLifetime;
}

// A fight and its talks on the battle map hold a note that has just started.
bool RewardNoteHeld()
{
    const int32_t s = g_BattleMap.subState;
    if (s >= 42 && s <= 46)
        return true;
    return (s == 60 || s == 67) && g_BattleScene.step >= 6 && g_BattleScene.step <= 9;
}

int32_t StepRewardNote(FieldEffect& e, FieldEffectFrame& out)
{
    const bool preparation = g_Scene == SCENE_PREPARATION;
    if (e.frame == 1) {
        e.x = preparation ? 498.0f : 418.0f;
        e.y = 300.0f;
        e.alpha = 0;
        // Back to 0, so that the next call counts to 1 again and repeats the start. The note thus
        // waits at its first position and its lifetime does not run.
        if (RewardNoteHeld())
            e.frame = 0;
    }
    // Frame 0 counts too, so a held note shows at its first alpha.
    if (e.frame <= 20) {
        e.y -= 4.0f * KestaMath::Sin(AngleOf(e.param));
        e.alpha = std::min(e.alpha + 13, 255);
    }
    const float y = preparation ? e.y : e.y - 120.0f;
    AddQuad(out, kSlotBattle, KestaRect{634, 811, 369, 68}, KestaRect{e.x - 30.0f, y, 369, 68},
            preparation ? kPopupDepth : kBandDepth, e.alpha);
    if (g_BattleMap.subState != BMS_STAGE_CLEAR) {
        const int32_t value = IntegerPart(e.value);
        SetText(out, kFontReward, FieldEffectTextOf(e.kind, value), e.x + 40.0f, y + 25.0f, kPopupDepth, e.alpha,
                value >= 1001);
    }
    // Twenty steps of 13, frames 200 to 219, bring alpha to 0 before the entry is freed at 220.
    if (e.frame >= 200)
        e.alpha = std::max(e.alpha - 13, 0);
    return kRewardLifetime;
}

// A kind no code starts draws nothing and ends at once.
int32_t StepUnknown(FieldEffect&, FieldEffectFrame&) { return 1; }

using StepFn = int32_t (*)(FieldEffect&, FieldEffectFrame&);

struct KindStep {
    int32_t kind;
    StepFn step;
};

// Each kind's step function. A new kind needs a row here, or StepOf gives it StepUnknown and it
// ends on its first frame.
constexpr KindStep kKindSteps[] = {
    {FX_NUMBER, StepNumber},           {FX_MISS, StepMiss},
    {FX_CELL_ICON, StepCellIcon},      {FX_BURST_RING, StepBurstRing},
    {FX_BURST_SPARK, StepBurstSpark},  {FX_TRAP_BURST, StepTrapBurst},
    {FX_BURST_SHARD, StepBurstShard},  {FX_NEWS_PLAYER, StepMessageLine},
    {FX_NEWS_ENEMY, StepMessageLine},  {FX_PICKUP_NOTE, StepMessageLine},
    {FX_REWARD_NOTE, StepRewardNote},
};

StepFn StepOf(int32_t kind)
{
    for (const KindStep& k : kKindSteps)
        if (k.kind == kind)
            return k.step;
    return StepUnknown;
}

}  // namespace

void StepFieldEffect(FieldEffect& entry, FieldEffectFrame& out)
{
    // Cleared before the active test, so an inactive entry leaves an empty frame and not the one
    // before.
    out.quadCount = 0;
    out.hasText = false;
    if (!entry.active)
        return;
    // Raised before the step, so step functions see 1 on their first call and do their setup
    // there. The lifetime test reads the count again afterwards, because a held reward note sets
    // it back.
    ++entry.frame;
    const int32_t lifetime = StepOf(entry.kind)(entry, out);
    if (entry.frame >= lifetime) {
        entry.kind = FX_NONE;
        entry.active = 0;
    }
}

void DrawFieldEffectFrame(const FieldEffectFrame& frame)
{
    for (int i = 0; i < frame.quadCount; ++i) {
        const FieldEffectQuad& q = frame.quads[i];
        if (q.rotate)
            KestaSprite::DrawSquareRotate(SpriteOfSlot(q.slot), q.dest, q.depth, &q.source, q.color, q.angle, 1, 0.0f,
                                          0.0f, false);
        else
            DrawSpriteSlot(q.slot, q.source, q.dest, q.color, q.depth);
    }
    if (!frame.hasText)
        return;
    const FieldEffectText& t = frame.text;
    if (t.proportional)
        DrawFontStringEx(t.fontEntry, t.text, t.x, t.y, t.depth, t.color);
    else
        DrawFontString(t.fontEntry, t.text, t.x, t.y, t.depth, t.color);
}

void UpdateDrawFieldEffect(FieldEffect& entry)
{
    FieldEffectFrame frame;
    StepFieldEffect(entry, frame);
    DrawFieldEffectFrame(frame);
}

void UpdateDrawFieldEffects()
{
    // Indexed: a trap burst's children join the ring while it is walked.
    for (size_t i = 0; i < g_Field.effects.size(); ++i) {
        FieldEffect* e = g_Field.effects[i];
        if (e && e->active)
            UpdateDrawFieldEffect(*e);
    }
}
