// The sprite-queue groups on the fixture game: every member's rendering in
// layer order with its blend type and filtering, requests made in reverse
// order composed in layer order (golden frames), requests outside a group or
// outside the begin/close bracket, a lost device and a failed scene begin,
// and the wipe slot rendered alone.
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/Harness.h"

#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"
#include "platform/GfxDevice.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace shelltest {
namespace {

constexpr KestaRect kWhiteSource{0, 0, 16, 16};
constexpr float kDepth = 32767.0f;

class SpriteQueues : public FixtureTest {
protected:
    static void SetUpTestSuite()
    {
        WriteSuiteArchive({Member("img/fx/white.png", SolidPng(16, 16, 0xFFFFFFFF)),
                           Member("img/fx/red.png", SolidPng(16, 16, 0xFFFF0000)), Member("font_black20.zot", FontZot()),
                           Member("font/fixture_00.tga", FontSheetTga())});
    }

    void SetUp() override
    {
        FixtureTest::SetUp();
        cWipeManagerObj.WipeSet(cWipeManager::Blank);
    }

    // The white image in every sprite of the group and the fixture font in
    // every font entry 0 to 6.
    static void FillGroup(const QueueGroup& group)
    {
        for (const int slot : QueueIndexes(group, QueueKind::Sprite))
            LoadSpriteSlot(slot, "img/fx/white.png", 64);
        for (int entry = 0; entry < 7; ++entry)
            g_FontTable[entry] = KestaFontSprite::Create("font_black20.zot", ".tga", 1, 64, false, FORMAT_TEXTURE);
    }

    // One request on every member, last layer first.
    static void RequestEveryMemberInReverse(const QueueGroup& group)
    {
        std::vector<QueueMember> members;
        for (size_t l = 0; l < group.count; ++l)
            members.insert(members.end(), group.layers[l].members, group.layers[l].members + group.layers[l].count);
        std::reverse(members.begin(), members.end());
        for (const QueueMember& m : members) {
            if (m.kind == QueueKind::Sprite)
                DrawSpriteSlot(m.index, kWhiteSource, {0, 0, 16, 16}, 0xFFFFFFFF, kDepth);
            else if (m.kind == QueueKind::Font)
                DrawFontString(m.index, "A", 0, 0, kDepth, 0xFFFFFFFF);
        }
    }

};

std::vector<std::string> Names(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

TEST_F(SpriteQueues, TheGroupsHoldTheirMembersOnceWithTheWipeLast)
{
    const QueueGroup& map = BattleMapQueues();
    const QueueGroup& title = TitleQueues();
    ASSERT_EQ(map.count, 16u);
    ASSERT_EQ(title.count, 7u);
    for (const QueueGroup* group : {&map, &title}) {
        const std::vector<int> sprites = QueueIndexes(*group, QueueKind::Sprite);
        const std::vector<int> fonts = QueueIndexes(*group, QueueKind::Font);
        EXPECT_EQ(std::set<int>(sprites.begin(), sprites.end()).size(), sprites.size());
        EXPECT_EQ(std::set<int>(fonts.begin(), fonts.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(fonts.size(), 7u);
        EXPECT_EQ(sprites.back(), kWipeSlot);
        for (const int slot : sprites)
            EXPECT_TRUE(slot >= 0 && slot < 110) << slot;
    }
    EXPECT_EQ(QueueIndexes(map, QueueKind::Sprite).size(), 73u);
    EXPECT_EQ(QueueIndexes(title, QueueKind::Sprite).size(), 19u);
    EXPECT_TRUE(QueueIndexes(title, QueueKind::Effects).empty());
    // The effects are layer 8 alone, and the layer after them draws with
    // alpha blending whatever state the effect renderer left.
    ASSERT_EQ(QueueIndexes(map, QueueKind::Effects).size(), 1u);
    ASSERT_EQ(map.layers[7].count, 1u);
    EXPECT_EQ(map.layers[7].members[0].kind, QueueKind::Effects);
    EXPECT_EQ(map.layers[8].blend, BLEND_ALPHA);
}

TEST_F(SpriteQueues, TheBattleMapGroupRendersEveryMemberInLayerOrderWithItsBlendType)
{
    FillGroup(BattleMapQueues());
    for (int entry = 0; entry < 7; ++entry)
        KestaFontSprite::Begin(g_FontTable[entry], 5);
    StateRecorder records;
    ShellFixture::frame = [] { BattleMapFrame([] { RequestEveryMemberInReverse(BattleMapQueues()); }); };
    ASSERT_TRUE(h.Step(1));
    const std::vector<std::string> want = Names(
        {"s17", "s18", "s39", "s19", "s37", "s38", "s45", "s61", "s62", "s60", "s66", "s67", "s63", "s68", "s65",
         "s64", "s69", "s75", "s48", "s96", "s90", "s92", "s93", "s94", "s95", "s81", "s84", "s85", "s21", "s41",
         "s59", "f6",  "s40", "s43", "s42", "s70", "s71", "s72", "s73", "s74", "s83", "s91", "s77", "s78", "s79",
         "s76", "s80", "s28", "s29", "s32", "s30", "s33", "s31", "s34", "s46", "s87", "s47", "s88", "s49", "s50",
         "s51", "s52", "s53", "s54", "s55", "s56", "s57", "s58", "s20", "s82", "s0",  "s5",  "s6",  "f0",  "f1",
         "f2",  "f3",  "f4",  "f5",  "s86"});
    ASSERT_EQ(QueueNames(records.renders), want);
    const RenderRecord alpha = BlendOf(BLEND_ALPHA), add = BlendOf(BLEND_ADD), subtract = BlendOf(BLEND_SUB_ALPHA);
    const std::set<std::string> additive = {"s90", "s92", "s93", "s94", "s95"};
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string& name = want[i];
        const RenderRecord& expected = name == "s96" ? subtract : additive.count(name) ? add : alpha;
        EXPECT_TRUE(SameBlend(records.renders[i], expected)) << name;
        EXPECT_FALSE(records.renders[i].filtered) << name;
    }
    // Fonts begin each frame with character spacing 0.
    for (int entry = 0; entry < 7; ++entry)
        EXPECT_EQ(g_FontTable[entry]->GetSpacing(), 0) << entry;
}

TEST_F(SpriteQueues, TheTitleGroupRendersExactlyItsMembersWithFilteringForItsSecondLayerOnly)
{
    FillGroup(BattleMapQueues());
    FillGroup(TitleQueues());
    StateRecorder records;
    // Requests on every battle-map member as well: only the title's show.
    ShellFixture::frame = [] {
        TitleFrame([] {
            RequestEveryMemberInReverse(BattleMapQueues());
            RequestEveryMemberInReverse(TitleQueues());
        });
    };
    ASSERT_TRUE(h.Step(1));
    const std::vector<std::string> want =
        Names({"s0", "s1", "s2", "s3", "s4", "s5", "s7", "s99", "s98", "s97", "s13", "s27", "s15", "s12", "s59", "s25",
               "s90", "f0", "f1", "s16", "f2", "f3", "f4", "f6", "f5", "s86"});
    ASSERT_EQ(QueueNames(records.renders), want);
    const RenderRecord alpha = BlendOf(BLEND_ALPHA), add = BlendOf(BLEND_ADD);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(SameBlend(records.renders[i], want[i] == "s90" ? add : alpha)) << want[i];
        EXPECT_EQ(records.renders[i].filtered, want[i] == "s2" || want[i] == "s3") << want[i];
    }
    EXPECT_FALSE(Kesta3D::GetFilterEnable());
}

// One request on the first member of each layer, each a colour of its own
// on a staircase, issued from the last layer to the first.
void OneRequestPerLayerInReverse(const QueueGroup& group)
{
    static const KestaColor kColors[] = {0xFF4060FF, 0xFF40C0C0, 0xFF60C040, 0xFFC0C040, 0xFF606000, 0xFF203060,
                                         0xFFC06040, 0xFF000000, 0xFFA040C0, 0xFF208040, 0xFFE0A000, 0xFF806040,
                                         0xFF4080C0, 0xFFC04080, 0xFF404040, 0xFF8080FF};
    for (size_t l = group.count; l-- > 0;) {
        const QueueMember& m = group.layers[l].members[0];
        const float x = 40.0f + 60.0f * static_cast<float>(l), y = 20.0f + 36.0f * static_cast<float>(l);
        if (m.kind == QueueKind::Sprite)
            DrawSpriteSlot(m.index, kWhiteSource, {x, y, 360, 160}, kColors[l], kDepth);
        else if (m.kind == QueueKind::Font)
            DrawFontString(m.index, "AAAAAAAAAA", static_cast<int32_t>(x), static_cast<int32_t>(y), kDepth,
                           kColors[l]);
    }
}

TEST_F(SpriteQueues, RequestsInReverseOrderAreComposedInLayerOrderAndAWholeFrameFollowsADeviceReset)
{
    FillGroup(BattleMapQueues());
    ShellFixture::frame = [] { BattleMapFrame([] { OneRequestPerLayerInReverse(BattleMapQueues()); }); };
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(FrameMatchesGolden("queue_layers"));
    // Slot 96 takes its colour away from layer 4's (C0C040 - 606000), and
    // slot 90 adds its own to that (+ 203060).
    EXPECT_EQ(BackBufferPixel(300, 180), 0xFF606040u);
    EXPECT_EQ(BackBufferPixel(350, 210), 0xFF8090A0u);

    // Lost for two presents; the third frame's present resets the device,
    // which clears the back buffer to black. Until then nothing reaches it.
    const uint32_t before = BackBufferPixel(600, 400);
    Kesta3D::GetDevice()->ForceLoss(2);
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(BackBufferPixel(600, 400), frame < 3 ? before : 0xFF000000u) << frame;
    }
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(FrameMatchesGolden("queue_layers"));
}

TEST_F(SpriteQueues, TheTitleGroupComposesRequestsInReverseOrderInItsLayerOrder)
{
    FillGroup(TitleQueues());
    ShellFixture::frame = [] { TitleFrame([] { OneRequestPerLayerInReverse(TitleQueues()); }); };
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(FrameMatchesGolden("title_layers"));
    // Slot 90 adds its colour to layer 4's (C0C040 + 606000, saturated).
    EXPECT_EQ(BackBufferPixel(300, 180), 0xFFFFFF40u);
}

TEST_F(SpriteQueues, RequestsOutsideTheGroupOrOutsideTheBracketNeverShow)
{
    FillGroup(BattleMapQueues());
    LoadSpriteSlot(44, "img/fx/red.png", 64);
    LoadSpriteSlot(100, "img/fx/red.png", 64);
    constexpr KestaRect kOnce{100, 100, 100, 100}, kLate{300, 100, 100, 100}, kOutside{500, 100, 100, 100};
    // The first frame draws slot 40 inside the bracket at both places.
    ShellFixture::frame = [=] {
        BattleMapFrame([=] {
            DrawSpriteSlot(40, kWhiteSource, kOnce, 0xFF0000FF, kDepth);
            DrawSpriteSlot(40, kWhiteSource, kLate, 0xFF0000FF, kDepth);
        });
    };
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(BackBufferPixel(150, 150), 0xFF0000FFu);
    EXPECT_EQ(BackBufferPixel(350, 150), 0xFF0000FFu);

    // Then a request before the begin, one after the close, and requests on
    // slots of no group.
    StateRecorder records;
    ShellFixture::frame = [=] {
        DrawSpriteSlot(40, kWhiteSource, kOnce, 0xFF0000FF, kDepth);
        BeginSpriteQueues();
        DrawSpriteSlot(44, kWhiteSource, kOutside, 0xFFFFFFFF, kDepth);
        DrawSpriteSlot(100, kWhiteSource, kOutside, 0xFFFFFFFF, kDepth);
        cWipeManagerObj.Draw();
        CloseSpriteQueues();
        DrawSpriteSlot(40, kWhiteSource, kLate, 0xFF0000FF, kDepth);
        if (Kesta3D::BeginScene())
            RenderSpriteQueues();
    };
    ASSERT_TRUE(h.Step(1));
    for (const int x : {150, 350, 550})
        EXPECT_EQ(BackBufferPixel(x, 150), 0xFFFFFFFFu) << x;
    EXPECT_TRUE(records.renders.empty()) << QueueNames(records.renders).front();
}

TEST_F(SpriteQueues, TheTitleGroupRendersNothingWhenTheSceneCannotBegin)
{
    FillGroup(TitleQueues());
    StateRecorder records;
    ShellFixture::frame = [] { TitleFrame([] { RequestEveryMemberInReverse(TitleQueues()); }); };
    plat::GfxDevice* device = Kesta3D::GetDevice();
    // A scene already open on the device makes the engine's begin fail.
    ASSERT_TRUE(plat::Succeeded(device->BeginScene()));
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(records.renders.empty());
    // The scene count came back to 0: the next begin reaches the device.
    EXPECT_TRUE(Kesta3D::BeginScene());
    EXPECT_FALSE(plat::Succeeded(device->BeginScene()));
    Kesta3D::EndScene();
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(records.renders.size(), 26u);
}

TEST_F(SpriteQueues, TheWipeSlotRendersAloneOverWhatWasDrawnAfterTheQueues)
{
    FillGroup(BattleMapQueues());
    cWipeManagerObj.WipeSet(cWipeManager::Normal);
    StateRecorder records;
    ShellFixture::frame = [] {
        BeginSpriteQueues();
        DrawSpriteSlot(40, kWhiteSource, {0, 0, 1280, 720}, 0xFFFF0000, kDepth);
        CloseSpriteQueues();
        if (Kesta3D::BeginScene())
            RenderSpriteQueues();
        DrawWipeAlone();
    };
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(QueueNames(records.renders), Names({"s40", "s86"}));
    EXPECT_EQ(cWipeManagerObj.counter, 1);
    // Normal's first frame: the plain overlay at alpha 7 over red.
    ASSERT_EQ(records.squares.size(), 2u);
    EXPECT_EQ(records.squares[1].color, 0x07FFFFFFu);
}

}  // namespace
}  // namespace shelltest
