// The fight's windows drawn through the headless harness on the generated
// data.bin: the fight window with one side showing "--" and an effective
// right-hand damage, the heal window with its preview, the experience window
// and the level-up stat list, each checked by its requests and compared
// with its golden frame.
#include "tests/game/field/ShellGameTest.h"
#include "tests/game/shell/ShellFixture.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CBattleScene.h"
#include "game/battle/FightSeams.h"
#include "game/field/CField.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/CPlayerCharacter.h"
#include "tests/harness/FontGolden.h"
#include "tests/harness/SampleGame.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using shelltest::ShellFixture;

// The font strings a frame asked for, with their font sprite.
struct Texts final : IKestaDrawRecorder {
    // Installs itself in front of the current recorder and keeps that one for the destructor to
    // put back. Two of these must therefore end in the reverse order of their making, as locals
    // do.
    Texts() : next(KestaDrawRecord::GetRecorder()) { KestaDrawRecord::SetRecorder(this); }
    ~Texts() override { KestaDrawRecord::SetRecorder(next); }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    void Record(const KestaDrawRequest& request) override
    {
        if (request.kind == KestaDrawKind::FontString || request.kind == KestaDrawKind::FontStringP)
            seen.push_back({request.text, request.object, request.dest.x, request.dest.y});
        // Passing requests on keeps an earlier recorder working while the texts are gathered.
        if (next)
            next->Record(request);
    }
    struct Seen {
        std::string text;
        const void* font;
        float x, y;
    };
    // Whole strings are compared, so a count of "9" does not take in "90" or "19".
    int Count(const std::string& text) const
    {
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.text == text; }));
    }
    // Returns the first match in drawing order, or null. The pointer goes into seen and holds only
    // until another text is recorded or the list is cleared.
    const Seen* Find(const std::string& text) const
    {
        for (const Seen& s : seen)
            if (s.text == text)
                return &s;
        return nullptr;
    }
    IKestaDrawRecorder* next;
    std::vector<Seen> seen;
};

class FightScene : public ::testing::Test {
protected:
    // One boot for the binary; the images and fonts the windows use are
    // loaded once.
    static void SetUpTestSuite()
    {
        // A failed assertion only leaves this function, with s_h still null; SetUp then fails each
        // test instead of letting it step a missing harness.
        ASSERT_TRUE(harness::SampleDataExists());
        s_h = BootShellGame(MV_DATA_BIN, nullptr);
        ASSERT_TRUE(s_h);
        testing::internal::CaptureStdout();
        LoadSpriteSlots({42, 76, 77, 78, 79, 80});
        LoadSharedFonts();
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() { FinishShellGame(s_h); }
    void SetUp() override
    {
        ASSERT_TRUE(s_h);
        ResetField();
        g_ItemPool.Reset();
        g_BattleScene = CBattleScene();
        g_BattleMap = CBattleMap();
        g_BattleMap.subState = BMS_FIGHT;
        // List position, unitId and serial agree, so the tests can use the same 0 or 1 for
        // StartFight and for g_Field.players.
        for (int id = 0; id < 2; ++id) {
            auto* unit = new CPlayerCharacter();
            unit->unitId = id;
            unit->serial = id;
            unit->name = id == 0 ? "Aria" : "Bram";
            g_Field.players.push_back(unit);
        }
        auto* enemy = new CEnemyCharacter();
        enemy->side = SIDE_ENEMY;
        enemy->kind = UNIT_HUMAN_ENEMY;
        enemy->name = "Crow";
        g_Field.enemies.push_back(enemy);
        SetFightListeners([](int32_t) {}, nullptr);
    }
    void TearDown() override
    {
        SetFightListeners(nullptr, nullptr);
        ShellFixture::frame = nullptr;
        g_BattleScene = CBattleScene();
        ResetField();
        g_ItemPool.Reset();
        g_BattleMap = CBattleMap();
    }

    // The item is made in the pool of the unit's side, so side must be set before this call and
    // the index only has meaning together with it.
    static int32_t Weapon(CBaseCharacter& unit, int32_t kind, int32_t power, int32_t rangeMin, int32_t rangeMax)
    {
        const bool player = unit.side == SIDE_PLAYER;
        const int32_t index = player ? g_ItemPool.CreatePlayerItem(1) : g_ItemPool.CreateEnemyItem(1);
        CBaseItem* item = player ? g_ItemPool.PlayerItem(index) : g_ItemPool.EnemyItem(index);
        item->kind = kind;
        item->power = power;
        item->rangeMin = rangeMin;
        item->rangeMax = rangeMax;
        item->usesSpent = 5;
        item->name = kind == ITEM_HEAL_STAFF ? "Mend" : "Bow";
        unit.equippedItem = index;
        return index;
    }

    static void Stats(CBaseCharacter& u, int32_t hp, int32_t maxHp, int32_t str, int32_t def)
    {
        u.hp = hp;
        u.maxHp = u.effMaxHp = maxHp;
        u.effStats[STAT_STR] = str;
        u.effStats[STAT_DEF] = def;
        u.hit = 90;
        u.critical = 10;
    }

    // `frames` frames of the fight's drawing; the last one's texts.
    void DrawFrames(int frames, Texts* texts)
    {
        // Update is not called here, so it cannot move on the step and frame a test has set, and a
        // window can be held at a chosen moment.
        ShellFixture::frame = [] { shelltest::BattleMapFrame([] { g_BattleScene.Draw(); }); };
        // A failed step leaves only this helper; the test body goes on with whatever texts were
        // gathered.
        for (int i = 0; i < frames - 1; ++i)
            ASSERT_TRUE(s_h->Step(1));
        // Texts of earlier frames are dropped, otherwise a string drawn in each of 15 frames would
        // count 15 times.
        texts->seen.clear();
        ASSERT_TRUE(s_h->Step(1));
    }

    static ::testing::AssertionResult Golden(const std::string& name) { return harness::FrameMatchesFontGolden(name); }

    static std::unique_ptr<harness::Harness> s_h;
};

std::unique_ptr<harness::Harness> FightScene::s_h;

TEST_F(FightScene, FightWindowWithDashesAndAnEffectiveBow)
{
    CPlayerCharacter& archer = *g_Field.players[0];
    CEnemyCharacter& bird = *g_Field.enemies[0];
    Stats(archer, 27, 30, 5, 3);
    Stats(bird, 52, 60, 9, 4);
    bird.flying = 1;
    Weapon(archer, ITEM_BOW, 6, 2, 2);
    Weapon(bird, ITEM_ENEMY_SWORD, 5, 1, 1);
    // The last argument is the distance, 2 cells: inside the bow's range of 2 to 2, outside the
    // sword's 1 to 1.
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_PLAYER, 0, 1, 2);
    g_BattleScene.step = 0;  // the forecast as the target window shows it
    ASSERT_TRUE(g_BattleScene.rightEffective);
    Texts texts;
    DrawFrames(15, &texts);
    // The sword cannot reach two cells: "--" in its three places.
    EXPECT_EQ(texts.Count("--"), 3);
    // 18 equals (5 + 6) * 2 - 4: strength plus bow power, doubled, less the bird's defence.
    // Without the doubling it would be 7.
    const Texts::Seen* damage = texts.Find("18");
    ASSERT_NE(damage, nullptr);
    // Fonts are compared by address: the effective damage must use entry 3's sprite, not merely
    // show the right number.
    EXPECT_EQ(damage->font, FontOfEntry(3));
    EXPECT_EQ(texts.Count("27"), 1);
    EXPECT_EQ(texts.Count("Crow"), 1);
    EXPECT_TRUE(Golden("fight_window"));
}

TEST_F(FightScene, HealWindowWithItsPreview)
{
    CPlayerCharacter& healer = *g_Field.players[0];
    CPlayerCharacter& ally = *g_Field.players[1];
    Stats(healer, 20, 20, 1, 1);
    healer.effStats[STAT_MAG] = 4;
    Stats(ally, 9, 31, 1, 1);
    Weapon(healer, ITEM_HEAL_STAFF, 10, 1, 1);
    g_BattleScene.StartFight(SIDE_PLAYER, 1, SIDE_PLAYER, 0, 1, 1);
    g_BattleScene.step = 0;
    // 9 HP + 10 staff power + 4 magic = 23, below the maximum of 31, so the cap does not come into
    // it.
    EXPECT_EQ(g_BattleScene.healPreview, 23);
    Texts texts;
    DrawFrames(15, &texts);
    EXPECT_EQ(texts.Count("回復"), 1);
    EXPECT_EQ(texts.Count("9"), 1);
    EXPECT_EQ(texts.Count("23"), 1);
    EXPECT_EQ(texts.Count("Mend"), 1);
    EXPECT_EQ(texts.Count("15"), 1);  // uses left
    EXPECT_TRUE(Golden("fight_heal"));
}

TEST_F(FightScene, ExperienceWindow)
{
    CPlayerCharacter& unit = *g_Field.players[0];
    Stats(unit, 20, 20, 1, 1);
    Stats(*g_Field.enemies[0], 20, 20, 1, 1);
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_PLAYER, 0, 1, 1);
    // Step and frame are written after StartFight, which sets the scene up; the test lands inside
    // the experience window without playing the blows.
    g_BattleScene.step = 6;
    g_BattleScene.frame = 140;
    g_BattleScene.right.exp = 57;
    g_BattleScene.expGained = 22;
    Texts texts;
    DrawFrames(2, &texts);
    EXPECT_EQ(texts.Count("22"), 1);
    EXPECT_TRUE(Golden("fight_exp"));
}

TEST_F(FightScene, LevelUpStatList)
{
    CPlayerCharacter& unit = *g_Field.players[0];
    Stats(unit, 20, 24, 7, 5);
    unit.level = 9;
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_PLAYER, 0, 1, 1);
    g_BattleScene.step = 9;
    // The scene's level is one above the unit's own 9 while the unit keeps its old stats; the list
    // adds each gain itself.
    g_BattleScene.right.level = 10;
    g_BattleScene.growthHits[0] = true;          // str
    g_BattleScene.growthHits[kGrowthHp] = true;  // HP
    g_BattleScene.frame = 160;
    Texts texts;
    DrawFrames(1, &texts);
    EXPECT_EQ(texts.Count("8"), 1);   // str 7 + 1
    EXPECT_EQ(texts.Count("25"), 1);  // max HP 24 + 1
    EXPECT_EQ(texts.Count("5"), 1);   // def without a gain
    EXPECT_TRUE(Golden("fight_level_stats"));
}

// The stat list skips a stat without a gain at once and waits 20 frames on a
// gained one, with its sound.
TEST_F(FightScene, StatListRevealsAndSkips)
{
    Stats(*g_Field.players[0], 20, 24, 7, 5);
    g_BattleScene.StartFight(SIDE_ENEMY, 0, SIDE_PLAYER, 0, 1, 1);
    g_BattleScene.step = 9;
    // Equal to step, so no change of step is pending when Update first runs.
    g_BattleScene.prevStep = 9;
    g_BattleScene.growthHits[1] = true;  // mag: the second reveal, at frame 30
    std::vector<int32_t> frames;
    ShellFixture::frame = [] {
        shelltest::BattleMapFrame([] {
            g_BattleScene.Update();
            g_BattleScene.Draw();
        });
    };
    // 60 is only a guard against a counter that stalls; the expected run takes 36 steps.
    for (int i = 0; i < 60 && g_BattleScene.frame < 150; ++i) {
        ASSERT_TRUE(s_h->Step(1));
        frames.push_back(g_BattleScene.frame);
    }
    // 1 .. 9, 10 becomes 29, 30 (the gain) .. 49 ... none of the rest gained.
    ASSERT_GE(frames.size(), 12u);
    EXPECT_EQ(frames[9], 29);
    EXPECT_EQ(frames[10], 30);
    EXPECT_EQ(frames[11], 31);
    EXPECT_EQ(frames.back(), 150);
    // 9 frames for 1 to 9, 1 for the jump to 29, 20 for 30 to 49, and 6 for 69, 89, 109, 129, 149
    // and 150: 36 in all.
    EXPECT_EQ(frames.size(), 9u + 1u + 20u + 6u);
}

}  // namespace
