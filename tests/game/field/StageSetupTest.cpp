// The stage setup from stage files on disk: the file by chapter and
// difficulty, the map of id 0, the chip walk, placements by type id, start
// cells with the chapter 1 and 2 guests, and every refusal: the field stays
// as it was and one line names the file and the reason.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "game/field/StageSetup.h"
#include "game/field/EventKinds.h"
#include "game/field/StageWriter.h"

#include "tests/game/field/FieldTestWorld.h"
#include "tests/game/field/StageFixtures.h"
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <sstream>

namespace {

using stagetest::Bytes;
using stagetest::EveryKindStage;
using stagetest::Map;
using stagetest::Place;

class StageSetup : public FieldTestWorld {
protected:
    void SetUp() override
    {
        FieldTestWorld::SetUp();
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        Kesta::SetProgramFolder(m_folder.Path());
        ASSERT_TRUE(KestaFile::Initialize());
        std::filesystem::create_directories(m_folder / "stage");
        g_Field.CreatePlayers();
    }

    void TearDown() override
    {
        KestaFile::Finalize();
        Kesta::ResetConfig();
        ASSERT_EQ(chdir(m_oldCwd), 0);
        FieldTestWorld::TearDown();
    }

    void WriteBytes(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void WriteStage(const std::string& name, const CStageModel& stage) { WriteBytes(name, WriteStageFile(stage)); }

    // LoadStage for a chapter; the lines the setup itself printed (the
    // background's sprite loads print their own).
    static std::string Load(int32_t chapter)
    {
        g_Chapter = chapter;
        testing::internal::CaptureStdout();
        LoadStage();
        std::istringstream printed(testing::internal::GetCapturedStdout());
        std::string lines, line;
        while (std::getline(printed, line))
            if (line.rfind(u8"【LoadStage】", 0) == 0)
                lines += line + "\n";
        return lines;
    }

    static bool FieldIsEmpty()
    {
        return g_Field.enemies.empty() && g_Field.others.empty() && g_Field.mapObjects.empty() &&
               g_Field.traps.empty() && g_Field.events.empty();
    }

    testfiles::TempFolder m_folder{"mv_stage"};
    char m_oldCwd[4096];
};

TEST_F(StageSetup, ChapterAndDifficultyNameTheFile)
{
    WriteStage("stage/3_0.dsm", [] {
        CStageModel s;
        s.maps.push_back(Map(0, 7, 5));
        return s;
    }());
    WriteStage("stage/3_0_h.dsm", [] {
        CStageModel s;
        s.maps.push_back(Map(0, 9, 6));
        return s;
    }());
    EXPECT_EQ(Load(3), "");
    EXPECT_EQ(g_MapMaxX, 6);
    EXPECT_EQ(g_MapMaxY, 4);
    g_SaveData.difficulty = 2;
    EXPECT_EQ(Load(3), "");
    EXPECT_EQ(g_MapMaxX, 8);
    EXPECT_EQ(g_MapMaxY, 5);
    EXPECT_EQ(StageFileName(5, 2), "stage/5_0_h.dsm");
    EXPECT_EQ(StageFileName(0, 1), "stage/0_0.dsm");
}

TEST_F(StageSetup, EveryKindOfChipAndPlacement)
{
    WriteStage("stage/4_0.dsm", EveryKindStage());
    g_NextTrapIndex = 9;
    g_StageFlags[20] = 1;
    EXPECT_EQ(Load(4), "");
    EXPECT_EQ(g_MapMaxX, 11);
    EXPECT_EQ(g_MapMaxY, 9);
    EXPECT_EQ(g_StageFlags[20], 0);

    // Six map objects from the grid, in grid order; chip 50 makes nothing.
    ASSERT_EQ(g_Field.mapObjects.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_Field.mapObjects[i]->cellX, 1 + i);
        EXPECT_EQ(g_Field.mapObjects[i]->cellY, 1);
        EXPECT_EQ(g_Field.mapObjects[i]->serial, i);
    }
    EXPECT_EQ(g_Field.mapObjects[2]->name, "畑");
    // Enemies 1, 4, 99 (19 has no class), each with its weapons.
    ASSERT_EQ(g_Field.enemies.size(), 3u);
    EXPECT_EQ(g_Field.enemies[0]->unitId, 1);
    EXPECT_EQ(g_Field.enemies[0]->level, 3);
    EXPECT_EQ(g_Field.enemies[2]->unitId, 99);
    EXPECT_EQ(g_Field.enemies[2]->serial, 2);
    EXPECT_EQ(g_Field.enemies[2]->items[1], 3);
    EXPECT_EQ(g_ItemPool.enemyItems.size(), 4u);
    ASSERT_EQ(g_Field.others.size(), 1u);
    EXPECT_EQ(g_Field.others[0]->cellY, 8);
    EXPECT_EQ(g_NextOtherIndex, 1);
    // Two stage traps: a hidden leg-hold trap aimed at the player's units and
    // an arrow aimed at enemies, shooting to the right (state 6).
    ASSERT_EQ(g_Field.traps.size(), 2u);
    EXPECT_EQ(g_NextTrapIndex, 2);
    EXPECT_EQ(g_Field.traps[0]->targetSide, TRAP_TARGETS_PLAYERS);
    EXPECT_EQ(g_Field.traps[0]->visible, 0);
    EXPECT_EQ(g_Field.traps[1]->targetSide, TRAP_TARGETS_ENEMIES);
    EXPECT_EQ(g_Field.traps[1]->param, 6);
    EXPECT_EQ(g_Field.traps[1]->visible, 1);
    // Three start cells, in order; the party deployed on them.
    EXPECT_EQ(g_DeploySlotCount, 3);
    EXPECT_EQ(g_DeploySlotX[0], 1);
    EXPECT_EQ(g_DeploySlotX[2], 3);
    EXPECT_EQ(g_DeploySlotY[1], 8);
    EXPECT_EQ(Player(0).cellX, 1);
    EXPECT_EQ(Player(0).cellY, 8);
    EXPECT_EQ(Player(1).cellX, 2);

    g_Field.RebuildLayers();
    EXPECT_EQ(g_Field.Cell(LAYER_OBJECT_KIND, 5, 1), CELL_OBJECT_HIGH_WALL);
    EXPECT_EQ(g_Field.Cell(LAYER_UNIT_KIND, 8, 5), CELL_ENEMY);
    EXPECT_EQ(g_Field.Cell(LAYER_UNIT_KIND, 1, 8), CELL_PLAYER);
}

TEST_F(StageSetup, TheFirstMapOfIdZeroAndChipsPastTheLastRow)
{
    CStageModel s;
    s.maps.push_back(Map(1, 5, 5));
    CMapModel m = Map(0, 20, 15, std::vector<int32_t>(320, MAP_OBJECT_GRASS));
    s.maps.push_back(m);
    s.maps.push_back(Map(0, 3, 3));
    WriteStage("stage/2_0.dsm", s);
    EXPECT_EQ(Load(2), "");
    EXPECT_EQ(g_MapMaxX, 19);
    ASSERT_EQ(g_Field.mapObjects.size(), 300u);
    for (int i : {0, 19, 20, 157, 299}) {
        EXPECT_EQ(g_Field.mapObjects[i]->cellX, i % 20) << i;
        EXPECT_EQ(g_Field.mapObjects[i]->cellY, i / 20) << i;
    }
    EXPECT_EQ(g_NextObjectIndex, 300);
}

TEST_F(StageSetup, StartCellsCountUpToFifteen)
{
    CStageModel s;
    CMapModel m = Map(0, 20, 2);
    for (int i = 0; i < 17; ++i)
        m.objects.push_back(Place(300 + (i == 1 ? 40 : i % 14), i, 1));
    s.maps.push_back(m);
    WriteStage("stage/9_0.dsm", s);
    const std::string lines = Load(9);
    EXPECT_EQ(g_DeploySlotCount, 15);
    EXPECT_EQ(g_DeploySlotX[1], 1);  // the cell of a player id no unit has counts
    EXPECT_EQ(g_DeploySlotX[14], 14);
    EXPECT_EQ(lines, u8"【LoadStage】 stage/9_0.dsm: placement 15: more than 15 start cells; ignored\n"
                     u8"【LoadStage】 stage/9_0.dsm: placement 16: more than 15 start cells; ignored\n");
}

TEST_F(StageSetup, ChapterGuestsWaitOnTheirStartCells)
{
    struct Case {
        int32_t chapter;
        int32_t guest;
        int32_t side;
    };
    for (const Case c : {Case{1, 4, SIDE_PLAYER}, Case{2, 6, SIDE_ENEMY}}) {
        SCOPED_TRACE(c.chapter);
        ResetWorld();
        g_Field.AllocateEffects();
        g_Field.CreatePlayers();
        CStageModel s;
        CMapModel m = Map(0, 10, 10);
        m.objects = {Place(300, 1, 1), Place(313, 2, 1, {}, 1.0f, 2.0f), Place(320, 3, 1, {}, 1.0f, 10.0f),
                     Place(301, 4, 1), Place(300 + c.guest, 6, 7, {}, 1.0f, 10.0f)};
        s.maps.push_back(m);
        WriteStage("stage/" + std::to_string(c.chapter) + "_0.dsm", s);
        EXPECT_EQ(Load(c.chapter), "");
        EXPECT_EQ(g_DeploySlotCount, 5);
        const CPlayerCharacter& guest = Player(c.guest);
        EXPECT_EQ(guest.ailment, STATUS_WAITING_ALLY);
        EXPECT_EQ(guest.cellX, 6);
        EXPECT_EQ(guest.cellY, 7);
        EXPECT_EQ(guest.pixelX, 540.0f);
        EXPECT_EQ(guest.side, c.side);
        EXPECT_EQ(Player(13).ailment, 2);  // another named unit only gets the ailment
        EXPECT_EQ(Player(13).cellX, 0);
        EXPECT_EQ(Player(0).ailment, 0);
        // The deployment that ends the setup puts the party on the first cells.
        EXPECT_EQ(Player(0).cellX, 1);
        EXPECT_EQ(Player(1).cellX, 2);
        EXPECT_EQ(Player(0).mustDeploy, 1);
    }
}

TEST_F(StageSetup, PlacementsOutsideTheMapAreSkipped)
{
    CStageModel s;
    CMapModel m = Map(0, 6, 4);
    m.objects = {Place(1, 6, 0),   Place(1, 5, 3),  Place(120, -1, 2), Place(200, 0, 4),
                 Place(300, 2, 99), Place(301, 1, 1), Place(500, 50, 50), Place(-4, 90, 90)};
    s.maps.push_back(m);
    WriteStage("stage/6_0.dsm", s);
    const std::string lines = Load(6);
    EXPECT_EQ(lines, u8"【LoadStage】 stage/6_0.dsm: placement 0 at (6, 0) lies outside the map; skipped\n"
                     u8"【LoadStage】 stage/6_0.dsm: placement 2 at (-1, 2) lies outside the map; skipped\n"
                     u8"【LoadStage】 stage/6_0.dsm: placement 3 at (0, 4) lies outside the map; skipped\n"
                     u8"【LoadStage】 stage/6_0.dsm: placement 4 at (2, 99) lies outside the map; skipped\n"
                     u8"【LoadStage】 stage/6_0.dsm: placement 6 at (50, 50) lies outside the map; skipped\n");
    ASSERT_EQ(g_Field.enemies.size(), 1u);
    EXPECT_EQ(g_Field.enemies[0]->cellX, 5);
    EXPECT_EQ(g_Field.enemies[0]->serial, 0);
    EXPECT_TRUE(g_Field.others.empty());
    EXPECT_EQ(g_DeploySlotCount, 1);
    EXPECT_EQ(g_DeploySlotX[0], 1);
}

TEST_F(StageSetup, RefusedStagesLeaveTheFieldAsItWas)
{
    const Bytes integerLevel = [] {
        CStageModel s = EveryKindStage();
        StageWriter w;
        w.ArrayHeader(5);
        w.ArrayHeader(1);
        const CMapModel& m = s.maps[0];
        w.ArrayHeader(13);
        w.Str("");
        w.Int(0);
        w.Int(m.image);
        w.Int(m.height);
        w.Int(0);
        w.ArrayHeader(static_cast<uint32_t>(m.chips.size()));
        for (const CMapChip& c : m.chips)
            w.Chip(c);
        w.Int(0);
        w.Str("");
        w.ArrayHeader(5);
        for (int i = 0; i < 4; ++i)
            w.Object(m.objects[i]);
        w.ArrayHeader(18);  // placement 4 with its level written as an integer
        for (int e = 0; e < 18; ++e)
            e == 9 ? w.Int(2) : e >= 10 && e <= 12 ? w.Float32(0.0f) : w.Int(e == 3 ? 1 : 0);
        w.Int(0);
        w.Int(0);
        w.Int(0);
        w.Int(m.width);
        w.Int(0);
        w.Str("");
        w.Str("");
        w.Int(0);
        return w.Bytes();
    }();
    auto stageOf = [](CMapModel m) {
        CStageModel s;
        s.maps.push_back(std::move(m));
        return WriteStageFile(s);
    };
    CMapModel withEnemy = Map(1, 5, 5);
    withEnemy.objects.push_back(Place(1, 1, 1));
    struct Case {
        int32_t chapter;
        Bytes file;     // empty: no file
        std::string reason;
    };
    const Case cases[] = {
        {0, integerLevel, "map 0, placement 4, element 9: float expected, integer found"},
        {1, {0xDD, 0xFF, 0xFF, 0xFF, 0xFF}, "an array, map or string announces more than the file holds"},
        {2, {}, "cannot be opened"},
        {3, stageOf(withEnemy), "no map of id 0"},
        {4, stageOf(Map(0, 0, 5)), "map of 0 x 5 cells (1 to 100 each way)"},
        {5, stageOf(Map(0, 101, 5)), "map of 101 x 5 cells (1 to 100 each way)"},
        {6, stageOf(Map(0, 5, -1)), "map of 5 x -1 cells (1 to 100 each way)"},
        {7, stageOf(Map(0, 5, 100000)), "map of 5 x 100000 cells (1 to 100 each way)"},
        {8, {'L', 'Z', 'S', 'S', 1, 2, 3}, "LZSS-wrapped data (stage files are stored as they are)"},
        {10, {0x92, 0x91}, "cut short: the document ends inside an element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string name = "stage/" + std::to_string(c.chapter) + "_0.dsm";
        if (!c.file.empty())
            WriteBytes(name, c.file);
        g_MapMaxX = 13;
        g_MapMaxY = 8;
        g_NextEnemyIndex = 5;
        EXPECT_EQ(Load(c.chapter), u8"【LoadStage】 " + name + ": " + c.reason + "\n");
        EXPECT_TRUE(FieldIsEmpty());
        EXPECT_EQ(g_MapMaxX, 13);
        EXPECT_EQ(g_MapMaxY, 8);
        EXPECT_EQ(g_NextEnemyIndex, 0);  // step 1 always runs
        EXPECT_TRUE(g_ItemPool.enemyItems.empty());
    }
}

TEST_F(StageSetup, ChaptersWithoutStagesLoadNothing)
{
    WriteStage("stage/22_0.dsm", EveryKindStage());
    for (int32_t chapter : {-1, 22, 24}) {
        g_DeploySlotCount = 4;
        g_NextObjectIndex = 3;
        g_StageFlags[99] = 5;
        EXPECT_EQ(Load(chapter), "");
        EXPECT_TRUE(FieldIsEmpty());
        EXPECT_EQ(g_DeploySlotCount, 0);
        EXPECT_EQ(g_NextObjectIndex, 0);
        EXPECT_EQ(g_StageFlags[99], 0);
    }
}

}  // namespace

namespace {

// The files LoadStageBackground asked for, in order, from its printed lines.
std::vector<std::string> BackgroundFiles(int32_t image)
{
    testing::internal::CaptureStdout();
    LoadStageBackground(image);
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::vector<std::string> files;
    std::string line;
    const std::string tag = u8"【loadSprite】 filename: ";
    while (std::getline(printed, line))
        if (line.rfind(tag, 0) == 0)
            files.push_back(line.substr(tag.size()));
    return files;
}

TEST_F(StageSetup, TheBackgroundLoadsItsImagesByNumberAndDifficulty)
{
    struct Case {
        int32_t image, difficulty;
        std::vector<std::string> files;  // slot 19, slot 17, then slot 18
    };
    const Case cases[] = {
        {0, 1, {"stage/map00_n_up.png", "stage/map00_n.png"}},
        {23, 2, {"stage/map23_n_up.png", "stage/map23_n.png"}},
        {10, 1, {"stage/map10_n_up.png", "stage/map10_n.png"}},
        {10, 2, {"stage/map10_n_up.png", "stage/map10_h.png"}},
        {20, 1, {"stage/map20_n_up.png", "stage/map20_n.png", "stage/map20_n2.png"}},
        {24, 1, {}},
        {-1, 1, {}},
    };
    for (const Case& c : cases) {
        g_SaveData.difficulty = c.difficulty;
        EXPECT_EQ(BackgroundFiles(c.image), c.files) << c.image;
        EXPECT_EQ(g_StageImage, c.image);
    }
}

TEST_F(StageSetup, ImageTwentysSecondPicturePulsesBetweenFiveAndTwoHundredForty)
{
    g_StageImage = 20;
    g_StageOverlayAlpha = 0.0f;
    g_StageOverlayRising = 1;
    float low = 1000.0f, high = -1000.0f;
    std::vector<float> turns;
    float previous = g_StageOverlayAlpha;
    uint8_t rising = g_StageOverlayRising;
    for (int frame = 0; frame < 1000; ++frame) {
        DrawStageBackground();
        // One step a frame.
        EXPECT_EQ(std::abs(g_StageOverlayAlpha - previous), 1.0f) << frame;
        if (frame > 10) {
            low = std::min(low, g_StageOverlayAlpha);
            high = std::max(high, g_StageOverlayAlpha);
        }
        if (g_StageOverlayRising != rising)
            turns.push_back(g_StageOverlayAlpha);
        previous = g_StageOverlayAlpha;
        rising = g_StageOverlayRising;
    }
    EXPECT_EQ(low, 5.0f);
    EXPECT_EQ(high, 240.0f);
    ASSERT_GE(turns.size(), 3u);
    EXPECT_EQ(turns[0], 240.0f);
    EXPECT_EQ(turns[1], 5.0f);

    // Any other image leaves the pulse where it is.
    g_StageImage = 3;
    const float alpha = g_StageOverlayAlpha;
    DrawStageBackground();
    EXPECT_EQ(g_StageOverlayAlpha, alpha);
}

// The sample maps' sizes: 20 x 11, larger where the reinforcement waves,
// the guardians and the detonator's bridge need fixed cells.
struct MapSize {
    int32_t width, height;
};
MapSize SampleMapSize(int32_t chapter)
{
    switch (chapter) {
    case 10:
    case 12: return {20, 16};
    case 15: return {20, 20};
    case 18: return {25, 14};
    default: return {20, 11};
    }
}

// The enemies' (mode, stored mode, threshold) in placement order.
using Behaviours = std::vector<std::array<int32_t, 3>>;
Behaviours EnemyBehaviours()
{
    Behaviours out;
    for (const CEnemyCharacter* e : g_Field.enemies)
        out.push_back({e->aiMode, e->aiMode1, e->aiParam});
    return out;
}

// The sample stages the generator wrote into the normal build's data.bin:
// every chapter on both difficulties sets up without a refusal or a skipped
// placement, on the map its table gives, with enemies and start cells.
TEST_F(StageSetup, EverySampleStageSetsUpOnBothDifficulties)
{
    ASSERT_TRUE(std::filesystem::exists(MV_DATA_BIN)) << MV_DATA_BIN << ": build the normal tree first";
    KestaFile::SetPackFile(1, "data", MV_DATA_BIN);
    for (const int32_t difficulty : {1, 2}) {
        for (int32_t chapter = 0; chapter <= kLastStageChapter; ++chapter) {
            DestroyStageObjects();
            g_SaveData.difficulty = difficulty;
            g_MapMaxX = g_MapMaxY = -1;
            EXPECT_EQ(Load(chapter), "") << chapter;
            EXPECT_EQ(g_MapMaxX + 1, SampleMapSize(chapter).width) << chapter;
            EXPECT_EQ(g_MapMaxY + 1, SampleMapSize(chapter).height) << chapter;
            EXPECT_FALSE(g_Field.enemies.empty()) << chapter;
            EXPECT_FALSE(g_Field.mapObjects.empty()) << chapter;
            EXPECT_GE(g_DeploySlotCount, 2) << chapter;
            for (const CEnemyCharacter* enemy : g_Field.enemies)
                EXPECT_NE(enemy->items[0], -1) << chapter << " " << enemy->unitId;
        }
    }
    // The guests of chapters 1 and 2 wait on their cells.
    g_SaveData.difficulty = 1;
    DestroyStageObjects();
    Load(1);
    EXPECT_EQ(Player(4).ailment, 10);
    EXPECT_EQ(g_DeploySlotFixed[2], 1);
    // Chapter 6 gives its enemies one of each behaviour a player meets in the
    // enemy phase: (mode, stored mode, threshold) in placement order.
    DestroyStageObjects();
    Load(6);
    ASSERT_EQ(EnemyBehaviours(), (Behaviours{{1, 0, 0}, {8, 0, 0}, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {11, 0, 2}, {12, 0, 0}}));
    EXPECT_EQ(g_Field.enemies[6]->ailment, STATUS_PLACED) << "placed asleep";
    EXPECT_EQ(g_ItemPool.EnemyItem(g_Field.enemies[2]->items[0])->number, 50) << "the healer's staff";
    // Chapter 7's enemies look beyond their reach: a hunter of player 0, a
    // waypoint unit of goal id 1 (aggressive from there), a thief and a unit
    // fleeing; the waypoint carries the goal id the unit names.
    DestroyStageObjects();
    Load(7);
    EXPECT_EQ(EnemyBehaviours(), (Behaviours{{5, 0, 0}, {0, 0, 0}, {2, 0, 1}, {9, 0, 0}, {3, 0, 0}}));
    std::vector<std::array<int32_t, 4>> found;  // type, x, y, goal id
    for (const CEventBaseObject* e : g_Field.events)
        if (e->typeId == EVENT_MOVE_TO_POINT || e->typeId == EVENT_WITHDRAWAL || e->typeId == EVENT_CHEST)
            found.push_back({e->typeId, e->cellX, e->cellY, e->param12});
    const std::vector<std::array<int32_t, 4>> expected = {
        {EVENT_CHEST, 12, 6, 0}, {EVENT_WITHDRAWAL, 0, 0, 0}, {EVENT_WITHDRAWAL, 19, 0, 0}, {EVENT_MOVE_TO_POINT, 15, 4, 1}};
    EXPECT_EQ(found, expected);
}

}  // namespace
