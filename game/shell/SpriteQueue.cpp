/*
 * Keeps the drawing order of the battle map and of the title as constant tables and walks them to
 * begin, close and render the queues. A walk goes from a group through its layers to their
 * members, and the kind of a member picks the sprite, font or effect call. The tables never change
 * at run time; the queued requests sit in the engine sprites, not here. A group is begun before
 * its requests are queued and closed before it is rendered, so the steps of one frame cannot be
 * swapped.
 */
#include "game/shell/SpriteQueue.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "game/field/CEffectSystem.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"

namespace {

using queuetable::F;
using queuetable::S;
constexpr QueueMember kEffects{QueueKind::Effects, 0};

// The count is deduced from the array, so it cannot disagree with the table. Only a pointer to the
// array is stored, so the array has to outlive the layer, as the namespace-scope tables here do.
template <size_t N>
constexpr QueueLayer Layer(int8_t blend, const QueueMember (&members)[N], bool filtered = false)
{
    return {blend, filtered, members, N};
}

// ---- The battle-map group ----
constexpr QueueMember kMap[] = {S(17), S(18), S(39), S(19)};  // stage images, grid, upper layer
constexpr QueueMember kMapDots[] = {S(37), S(38), S(45)};
constexpr QueueMember kUnits[] = {S(61), S(62), S(60), S(66), S(67), S(63), S(68), S(65), S(64), S(69)};
constexpr QueueMember kUnitMarks[] = {S(75), S(48)};
constexpr QueueMember kSubtractive[] = {S(96)};
constexpr QueueMember kAdditive[] = {S(90), S(92), S(93), S(94), S(95)};
// Font entry 6 stands among the slots on purpose of order: its text renders over slot 59 but under
// slot 40 and under every later layer, unlike entries 0 to 5 in kTexts.
constexpr QueueMember kMapWindows[] = {S(81), S(84), S(85), S(21), S(41), S(59), F(6), S(40)};
constexpr QueueMember kParticles[] = {kEffects};
constexpr QueueMember kFightWindows[] = {S(43), S(42), S(70), S(71), S(72), S(73), S(74), S(83), S(91)};
constexpr QueueMember kFaces[] = {S(77), S(78), S(79), S(76), S(80)};
constexpr QueueMember kPhaseBanner[] = {S(28), S(29), S(32), S(30), S(33), S(31), S(34)};
constexpr QueueMember kMenus[] = {S(46), S(87), S(47), S(88)};
constexpr QueueMember kTutorials[] = {S(49), S(50), S(51), S(52), S(53), S(54), S(55), S(56), S(57), S(58)};
constexpr QueueMember kScreens[] = {S(20), S(82), S(0), S(5), S(6)};
constexpr QueueMember kTexts[] = {F(0), F(1), F(2), F(3), F(4), F(5)};
constexpr QueueMember kWipe[] = {S(kWipeSlot)};

// A kKeepBlend layer inherits the mode of the nearest earlier layer that sets one: kMapDots to
// kUnitMarks run in the alpha mode set for kMap. A layer inserted with its own blend therefore
// changes the kKeepBlend layers after it, unless the next one sets its mode again.
constexpr QueueLayer kBattleMapLayers[] = {
    Layer(BLEND_ALPHA, kMap),
    Layer(kKeepBlend, kMapDots),
    Layer(kKeepBlend, kUnits),
    Layer(kKeepBlend, kUnitMarks),
    Layer(BLEND_SUB_ALPHA, kSubtractive),
    Layer(BLEND_ADD, kAdditive),
    Layer(BLEND_ALPHA, kMapWindows),
    Layer(kKeepBlend, kParticles),
    // The effect renderer may leave any blend state behind; the windows,
    // faces, texts and the wipe above it are drawn with alpha blending.
    Layer(BLEND_ALPHA, kFightWindows),
    Layer(kKeepBlend, kFaces),
    Layer(kKeepBlend, kPhaseBanner),
    Layer(kKeepBlend, kMenus),
    Layer(kKeepBlend, kTutorials),
    Layer(kKeepBlend, kScreens),
    Layer(kKeepBlend, kTexts),
    Layer(kKeepBlend, kWipe),
};

// ---- The title group ----
constexpr QueueMember kTitleBackdrops[] = {S(0), S(1)};
constexpr QueueMember kTitleCircles[] = {S(2), S(3)};
constexpr QueueMember kTitlePictures[] = {S(4), S(5), S(7), S(99), S(98), S(97)};
constexpr QueueMember kTitleMenus[] = {S(13), S(27), S(15), S(12), S(59), S(25)};
constexpr QueueMember kTitleAdditive[] = {S(90)};
// Slot 16 renders over the texts of entries 0 and 1 and under the remaining ones, and entry 6
// comes before entry 5.
constexpr QueueMember kTitleTexts[] = {F(0), F(1), S(16), F(2), F(3), F(4), F(6), F(5)};

// The texts name BLEND_ALPHA again because kTitleAdditive leaves additive blending on, which the
// wipe would inherit as well.
constexpr QueueLayer kTitleLayers[] = {
    Layer(BLEND_ALPHA, kTitleBackdrops),
    Layer(kKeepBlend, kTitleCircles, true),
    Layer(kKeepBlend, kTitlePictures),
    Layer(kKeepBlend, kTitleMenus),
    Layer(BLEND_ADD, kTitleAdditive),
    Layer(BLEND_ALPHA, kTitleTexts),
    Layer(kKeepBlend, kWipe),
};

constexpr QueueGroup kBattleMapGroup{kBattleMapLayers, std::size(kBattleMapLayers)};
constexpr QueueGroup kTitleGroup{kTitleLayers, std::size(kTitleLayers)};

template <class Visit>
void ForEachMember(const QueueGroup& group, Visit visit)
{
    for (size_t l = 0; l < group.count; ++l)
        for (size_t m = 0; m < group.layers[l].count; ++m)
            visit(group.layers[l].members[m]);
}

void BeginMember(const QueueMember& m)
{
    // Effects match neither branch: they have no queue to begin here, and CloseMember passes over
    // them in the same way.
    if (m.kind == QueueKind::Sprite)
        KestaSprite::Begin(SpriteOfSlot(m.index));
    else if (m.kind == QueueKind::Font)
        KestaFontSprite::Begin(FontOfEntry(m.index), 0);
}

void CloseMember(const QueueMember& m)
{
    if (m.kind == QueueKind::Sprite)
        KestaSprite::End(SpriteOfSlot(m.index));
    else if (m.kind == QueueKind::Font)
        KestaFontSprite::End(FontOfEntry(m.index));
}

void RenderEffects()
{
    // Without an effect system the layer draws nothing, and the layers after it still render.
    if (!g_EffectSystem)
        return;
    g_EffectSystem->BeginRendering();
    g_EffectSystem->DrawEffects();
    g_EffectSystem->EndRendering();
}

void RenderMember(const QueueMember& m)
{
    switch (m.kind) {
    case QueueKind::Sprite:
        KestaSprite::Rendering(SpriteOfSlot(m.index));
        break;
    case QueueKind::Font:
        KestaFontSprite::Rendering(FontOfEntry(m.index));
        break;
    case QueueKind::Effects:
        RenderEffects();
        break;
    }
}

void RenderLayers(const QueueGroup& group)
{
    for (size_t l = 0; l < group.count; ++l) {
        const QueueLayer& layer = group.layers[l];
        if (layer.blend != kKeepBlend)
            Kesta3D::SetBlendingType(layer.blend);
        if (layer.filtered)
            Kesta3D::SetFilterEnable(true);
        for (size_t m = 0; m < layer.count; ++m)
            RenderMember(layer.members[m]);
        // The filter is switched off after a filtered layer, whatever it was before, so the
        // setting does not reach the next layer. The blend type is not put back in this way.
        if (layer.filtered)
            Kesta3D::SetFilterEnable(false);
    }
}

}  // namespace

const QueueGroup& BattleMapQueues() { return kBattleMapGroup; }

const QueueGroup& TitleQueues() { return kTitleGroup; }

std::vector<int> QueueIndexes(const QueueGroup& group, QueueKind kind)
{
    std::vector<int> indexes;
    ForEachMember(group, [&](const QueueMember& m) {
        // Slots and font entries share the same small numbers, so an index means nothing without
        // its kind. Asking for Effects gives a single 0 for the battle map and an empty list for
        // the title.
        if (m.kind == kind)
            indexes.push_back(m.index);
    });
    return indexes;
}

void BeginSpriteQueues() { ForEachMember(kBattleMapGroup, &BeginMember); }

void CloseSpriteQueues() { ForEachMember(kBattleMapGroup, &CloseMember); }

void RenderSpriteQueues()
{
    RenderLayers(kBattleMapGroup);
    // Pairs with the BeginScene of the caller; a second EndScene there would unbalance the scene
    // levels.
    Kesta3D::EndScene();
}

void BeginTitleQueues() { BeginQueueGroup(kTitleGroup); }

void RenderTitleQueues() { RenderQueueGroup(kTitleGroup); }

void BeginQueueGroup(const QueueGroup& group) { ForEachMember(group, &BeginMember); }

void RenderQueueGroup(const QueueGroup& group)
{
    // Closing comes before the scene is tried, so the members are closed even in a frame whose
    // scene cannot begin.
    ForEachMember(group, &CloseMember);
    // A failed begin still counts as a scene level, so it is ended either way.
    if (Kesta3D::BeginScene())
        RenderLayers(group);
    Kesta3D::EndScene();
}

void DrawWipeAlone()
{
    CSprite2D* wipe = SpriteOfSlot(kWipeSlot);
    // Beginning the slot again drops what it held, so this has to run after the group has rendered
    // its own wipe. No scene is begun and no blend type set here; both are as the caller left
    // them.
    KestaSprite::Begin(wipe);
    cWipeManagerObj.Draw();
    KestaSprite::End(wipe);
    KestaSprite::Rendering(wipe);
}
