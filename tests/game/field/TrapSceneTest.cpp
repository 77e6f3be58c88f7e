// One trap of every kind drawn through the headless harness on the
// generated data.bin, with the information panel of the time bomb open
// (name, description, count and hint panel), lifted over the unit standing
// on it; compared with its golden frame.
#include "tests/game/field/ShellGameTest.h"

#include "engine/gfx/KestaDrawRecorder.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/TrapKinds.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/SampleGame.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using shelltest::ShellFixture;

// The panel's texts as the frame asked for them (proportional font strings).
struct PanelTexts final : IKestaDrawRecorder {
    PanelTexts() : next(KestaDrawRecord::GetRecorder()) { KestaDrawRecord::SetRecorder(this); }
    ~PanelTexts() override { KestaDrawRecord::SetRecorder(next); }
    PanelTexts(const PanelTexts&) = delete;
    PanelTexts& operator=(const PanelTexts&) = delete;
    void Record(const KestaDrawRequest& request) override
    {
        if (request.kind == KestaDrawKind::FontStringP)
            texts.emplace_back(request.text);
        if (next)
            next->Record(request);
    }
    bool Has(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    IKestaDrawRecorder* next;
    std::vector<std::string> texts;
};

class TrapScene : public ShellGameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness::SampleDataExists());
        BootOn(MV_DATA_BIN);
    }
    void TearDown() override { FinishAndReset(); }
};

TEST_F(TrapScene, EveryKindWithOneInformationPanel)
{
    testing::internal::CaptureStdout();
    LoadSpriteSlots({38, 40});
    LoadSharedFonts();
    testing::internal::GetCapturedStdout();
    ResetField();
    g_MapMaxX = 19;
    g_MapMaxY = 19;
    ClearFieldLayers();
    g_Scene = SCENE_BATTLE_MAP;
    g_BattleMap.subState = BMS_PLAYER_IDLE;

    // Five columns, three rows; the spring and the arrow face right, the
    // slippery floor and the bombs keep their own values.
    int32_t i = 0;
    for (int32_t type = 140; type <= 154; ++type, ++i) {
        const int32_t param = type == 144 || type == 145 ? 6 : 0;
        CTrapBaseObject* trap = g_Field.PlaceTrap(1 + 3 * (i % 5), 2 + 3 * (i / 5), type, param);
        ASSERT_NE(trap, nullptr) << type;
    }
    CTrapBaseObject* timeBomb = g_Field.traps[151 - 140];
    g_Field.Cell(LAYER_UNIT_KIND, timeBomb->cellX, timeBomb->cellY) = CELL_PLAYER;
    g_MapCursor.SetCell(timeBomb->cellX, timeBomb->cellY);

    ShellFixture::frame = [] {
        shelltest::BattleMapFrame([] {
            for (CTrapBaseObject* trap : g_Field.traps)
                if (trap->visible == 1 && !trap->removed)
                    trap->Draw();
        });
    };
    PanelTexts panel;
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(panel.Has(timeBomb->name));
    EXPECT_TRUE(panel.Has(timeBomb->description));
    EXPECT_TRUE(panel.Has(timeBomb->hint));
    EXPECT_TRUE(panel.Has("3"));
    EXPECT_FALSE(panel.Has(g_Field.traps[0]->name));  // only the cursor's trap
    // The panel's trap was lifted over the unit on its cell.
    EXPECT_EQ(timeBomb->screenY, timeBomb->cellY * 60 + 180 - 68.0f);
    EXPECT_TRUE(harness::FrameMatchesFontGolden("trap_kinds"));

    // A negative count is not shown.
    timeBomb->turnsLeft = -1;
    panel.texts.clear();
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(panel.Has(timeBomb->name));
    EXPECT_FALSE(panel.Has("-1"));
}

}  // namespace
