// A stage set up and drawn through the headless harness: a fixture folder
// (the stage file from the stage writer, the background, grid, panel and
// minimap images, a small font) archived with `mvpack build --lzss`, mounted
// by the shell's fixture game; LoadStage reads the stage through the archive
// and each frame draws the background, the grid, the upper layer, the
// minimap and the terrain panel of the cursor cell through the battle-map
// sprite queues. The frame is compared with its golden copy.
#include "tests/game/field/StageFixtures.h"
#include "tests/game/field/ShellGameTest.h"
#include "tests/game/shell/ShellFixture.h"

#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaZotWriter.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CEventBaseObject.h"
#include "game/field/CField.h"
#include "game/field/CTrapBaseObject.h"
#include "game/field/CMapBaseObject.h"
#include "game/field/EventKinds.h"
#include "game/field/StageSetup.h"
#include "game/field/StageWriter.h"
#include "game/save/SaveData.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"
#include "game/unit/CPlayerCharacter.h"
#include "tests/platform/ImageFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using shelltest::Bytes;
using shelltest::FrameMatchesGolden;
using shelltest::BackBufferPixel;
using stagetest::Map;
using stagetest::Place;

constexpr int kChapter = 5;
constexpr int kMapWidth = 10, kMapHeight = 6;
constexpr int kFieldX = 4, kFieldY = 2;  // the cursor's cell, a field
constexpr int kGridOpacity = 50;
const char* const kFontFile = "font_white18.zot";
const char* const kFontSheet = "font/font_white18_00";
// Every character the terrain panel prints, each drawn as one white block.
const char* const kFontCharacters = "畑地面通行不可草柱壁穴-0123456789民家なにか話が聞けるも？";

// ---- The fixture files ----

template <class Pixel>
Bytes Image(uint32_t width, uint32_t height, Pixel pixel)
{
    std::vector<uint32_t> argb;
    argb.reserve(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb.push_back(pixel(x, y));
    return imagetest::PngFromArgb(width, height, argb);
}

// The map: cells of 60 pixels in two shades of a colour per column band,
// so the scroll and the grid's place show.
uint32_t MapPixel(uint32_t x, uint32_t y)
{
    const uint32_t cx = x / 60, cy = y / 60;
    const uint32_t shade = ((cx + cy) & 1) ? 0x30 : 0x50;
    return 0xFF000000u | (shade << 16) | ((0x40 + (cx * 9) % 0x80) << 8) | (0x30 + (cy * 13) % 0x60);
}

// The upper layer: transparent but for a yellow bar at the top of every
// fourth cell.
uint32_t UpperPixel(uint32_t x, uint32_t y)
{
    return ((x / 60) % 4 == 1 && y % 60 < 10) ? 0xFFE0E040u : 0x00000000u;
}

// The grid: one-pixel white lines every 60 pixels.
uint32_t GridPixel(uint32_t x, uint32_t y) { return (x % 60 == 0 || y % 60 == 0) ? 0xFFFFFFFFu : 0x00000000u; }

// The panel sheet: the passable panel blue, the blocked one red, each with
// a light top edge.
uint32_t PanelPixel(uint32_t x, uint32_t y)
{
    const bool top = y >= 200 && y < 203;
    if (y >= 200 && y < 259 && x >= 592 && x < 740)
        return top ? 0xFFA0C0FFu : 0xFF2040A0u;
    if (y >= 200 && y < 259 && x >= 888 && x < 1036)
        return top ? 0xFFFFC0A0u : 0xFFA02020u;
    return 0xFF000000u;
}

// The event sheet: each 60 x 60 picture a colour of its own by its column
// and row, with a dark frame.
uint32_t EventSheetPixel(uint32_t x, uint32_t y)
{
    if (x % 60 < 3 || y % 60 < 3)
        return 0xFF101010u;
    return 0xFF000000u | ((0x40 + (x / 60) * 17) % 0x100) << 16 | ((0x80 + (y / 60) * 50) % 0x100) << 8 | 0xC0u;
}

// The drifting light layer: soft diagonal bands, brighter every 256 px
// across so the drift and the two copies side by side show.
uint32_t LightLayerPixel(uint32_t x, uint32_t y)
{
    const uint32_t band = ((x + y) / 64) % 4;
    const uint32_t edge = x % 256 < 8 ? 0x60u : 0x00u;
    return 0xFF000000u | (0x60u + band * 0x20u + edge) << 16 | (0x60u + band * 0x20u) << 8 | (0x90u + edge);
}

// The tutorial picture: a framed page with a darker block per quarter.
uint32_t TutorialPixel(uint32_t x, uint32_t y)
{
    if (x < 6 || y < 6 || x >= 759 || y >= 714)
        return 0xFFE0C040u;
    return (x / 191 + y / 180) % 2 ? 0xFF304070u : 0xFF6080C0u;
}

// The minimap sheet: the background cell grey, each 20-pixel mark a colour
// of its own with a black edge.
uint32_t MinimapPixel(uint32_t x, uint32_t y)
{
    if (x < 20)
        return x < 10 && y < 10 ? 0xFF606060u : 0xFF000000u;
    static const uint32_t kMarks[] = {0xFF40A0FFu, 0xFFFF4040u, 0xFF40FF40u, 0xFF802080u, 0xFF404040u,
                                      0xFF000000u, 0xFFFFD000u, 0xFFC08040u, 0xFFFF80FFu, 0xFF80FFFFu,
                                      0xFFB0B0FFu};
    const uint32_t mark = x / 20 - 1;
    const bool edge = x % 20 < 2 || y < 2 || x % 20 >= 18 || y >= 18;
    return edge ? 0xFF000000u : kMarks[mark % 11];
}

Bytes FontZot()
{
    KestaZot::ZotFont font;
    font.fontSize = 14;
    font.sheetWidth = 16;
    font.sheetHeight = 16;
    font.sheetNames = {kFontSheet};
    font.glyphs = {{0, 1, 12, 1, 0, 0, 12, 16}};
    for (const char* p = kFontCharacters; *p;) {
        const uint8_t lead = static_cast<uint8_t>(*p);
        const bool twoBytes = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        const uint16_t code = twoBytes ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(p[1])) : lead;
        font.index[CBaseFontSheet::GetCharIndex(code)] = 0;
        p += twoBytes ? 2 : 1;
    }
    Bytes file;
    std::string error;
    EXPECT_TRUE(KestaZot::BuildZot(font, &file, &error)) << error;
    return file;
}

// Grass, a pillar, fields, low and high walls, a hole, a chest, a door and
// a house; an enemy, a third-faction unit, a trap aimed at enemies (shown)
// and one aimed at player units (hidden), two start cells.
CStageModel FixtureStage()
{
    // clang-format off
    const std::vector<int32_t> chips = {
          0,   0,   1,   1,   0,   0,   0, 100, 0, 200,
          0,   2,   0,   0,   0,   0,   0, 100, 0,   0,
          0,   0,   0,   3,   3,   3,   0, 101, 0,   0,
          0,   0,   0,   0,   0,   0,   0, 101, 0, 224,
        102,   0,   0,   0,   0, 202,   0,   0, 0,   0,
          0,   0,   0,   0,   0,   0,   0,   0, 0,   0,
    };
    // clang-format on
    CMapModel map = Map(0, kMapWidth, kMapHeight, chips);
    map.image = 3;
    map.objects = {Place(300, 0, 5), Place(301, 1, 5), Place(1, 8, 1, {1}, 3.0f), Place(120, 6, 5, {1}, 2.0f),
                   Place(144, 2, 4, {}, 1.0f, 0.0f, 1.0f), Place(140, 3, 4)};
    CStageModel stage;
    stage.maps.push_back(std::move(map));
    return stage;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records what the font requests printed, with their texts.
class TextRecorder final : public IKestaDrawRecorder {
public:
    TextRecorder() : m_next(KestaDrawRecord::GetRecorder()) { KestaDrawRecord::SetRecorder(this); }
    ~TextRecorder() override { KestaDrawRecord::SetRecorder(m_next); }
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    void Record(const KestaDrawRequest& request) override
    {
        if (request.kind == KestaDrawKind::FontString || request.kind == KestaDrawKind::FontStringP)
            texts.push_back({request.text, request.dest.x, request.dest.y, request.z});
        if (m_next)
            m_next->Record(request);
    }

    struct Text {
        std::string text;
        float x, y, z;
    };
    std::vector<Text> texts;

private:
    IKestaDrawRecorder* m_next;
};

class FieldScene : public ShellGameTest {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<testfiles::TempFolder>("mv_field_scene");
        const std::filesystem::path files = *s_folder / "files";
        WriteFile(files / "stage/5_0.dsm", WriteStageFile(FixtureStage()));
        WriteFile(files / "stage/map03_n.png", Image(1280 + 240, 720 + 120, MapPixel));
        WriteFile(files / "stage/map03_n_up.png", Image(1280 + 240, 720 + 120, UpperPixel));
        WriteFile(files / "img/system/main/grid.png", Image(1280 + 240, 720 + 120, GridPixel));
        WriteFile(files / "img/system/main/mapwindow.png", Image(1036, 259, PanelPixel));
        WriteFile(files / "img/dot/minimap.png", Image(240, 20, MinimapPixel));
        WriteFile(files / "img/dot/obj.png", Image(720, 360, EventSheetPixel));
        WriteFile(files / "img/dot/kankyoueffect01.png", Image(2048, 1024, LightLayerPixel));
        WriteFile(files / "img/system/tutorial/tutorial03.png", Image(765, 720, TutorialPixel));
        WriteFile(files / kFontFile, FontZot());
        WriteFile(files / (std::string(kFontSheet) + ".tga"), shelltest::FontSheetTga());  // one white 16 x 16 cell
        const std::string command = std::string(MVPACK_PATH) + " build '" + (*s_folder / "data.bin") +
                                    "' '" + files.string() + "' --lzss 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_NE(s_folder, nullptr);
        BootOn(*s_folder / "data.bin");
    }

    void TearDown() override
    {
        DestroyStageObjects();
        DestroyPlayersAndItems();
        FinishAndReset();
    }

    // The slots and font entry the scene draws, the player units, and the
    // stage of chapter 5 on normal difficulty; the lines LoadStage printed.
    static std::string LoadScene()
    {
        LoadSpriteSlots({39, 40, 45, 46, 51, 93});
        LoadSharedFonts();  // entry 2 is the fixture's font; the others are not in the archive
        ResetField();
        g_Field.CreatePlayers();
        g_SaveData.difficulty = 1;
        g_Chapter = kChapter;
        testing::internal::CaptureStdout();
        LoadStage();
        return testing::internal::GetCapturedStdout();
    }

    static void DrawFrame()
    {
        g_Field.RebuildLayers();
        shelltest::BattleMapFrame([] {
            DrawStageBackground();
            DrawMinimap();
            DrawTerrainInfo();
        });
    }

    // The background and the visible events, over freshly built layers.
    static void DrawEventsFrame()
    {
        g_Field.RebuildLayers();
        shelltest::BattleMapFrame([] {
            DrawStageBackground();
            for (CEventBaseObject* e : g_Field.events)
                if (!e->gone && e->visible)
                    e->Draw();
        });
    }

    static std::unique_ptr<testfiles::TempFolder> s_folder;
};

std::unique_ptr<testfiles::TempFolder> FieldScene::s_folder;

TEST_F(FieldScene, AStageFromTheArchiveDrawsItsBackgroundGridMinimapAndTerrainPanel)
{
    const std::string printed = LoadScene();
    EXPECT_EQ(printed.find(u8"【LoadStage】"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(u8"Failed"), std::string::npos) << printed;
    ASSERT_EQ(g_MapMaxX, kMapWidth - 1);
    ASSERT_EQ(g_MapMaxY, kMapHeight - 1);
    EXPECT_EQ(g_StageImage, 3);
    EXPECT_EQ(g_Field.enemies.size(), 1u);
    EXPECT_EQ(g_Field.others.size(), 1u);
    // The arrow aimed at enemies (shown on the minimap) and the hidden
    // leg-hold trap. The chest, the house and the door of the chip grid are
    // events.
    EXPECT_EQ(g_Field.traps.size(), 2u);
    ASSERT_EQ(g_Field.events.size(), 3u);
    EXPECT_EQ(g_Field.events[0]->typeId, 200);
    EXPECT_EQ(g_Field.events[1]->typeId, 224);
    EXPECT_EQ(g_Field.events[2]->typeId, 202);
    EXPECT_EQ(g_Field.mapObjects.size(), 11u);
    EXPECT_EQ(g_DeploySlotCount, 2);
    g_Field.players[0]->SetCell(0, 5);
    g_Field.players[1]->SetCell(1, 5);

    g_BattleMap.gridOpacity = kGridOpacity;
    g_MapScroll.scrollX = 60.0f;
    g_MapScroll.scrollY = 0.0f;
    g_MapCursor.cellX = kFieldX;
    g_MapCursor.cellY = kFieldY;
    TextRecorder texts;
    shelltest::ShellFixture::frame = DrawFrame;
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(FrameMatchesGolden("field_stage"));

    // The terrain panel of a field: its name and the four figures.
    struct Expected {
        std::string text;
        float x, y;
    };
    const Expected expected[] = {{"畑", 30, 17}, {"2", 120, 23}, {"0", 40, 47}, {"-10", 80, 47}, {"0", 120, 47}};
    ASSERT_EQ(texts.texts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(texts.texts[i].text, expected[i].text) << i;
        EXPECT_EQ(texts.texts[i].x, expected[i].x) << i;
        EXPECT_EQ(texts.texts[i].y, expected[i].y) << i;
        EXPECT_EQ(texts.texts[i].z, 32787.0f) << i;
    }
    // The grid's alpha follows the option: a pixel on a grid line (screen
    // x 120 is map x 180) against its neighbour in the same map cell, which
    // shows the map alone (both have the map colour of one cell).
    ASSERT_EQ(MapPixel(180, 90), MapPixel(181, 90));
    const auto lift = [] {
        const uint32_t line = BackBufferPixel(120, 90), beside = BackBufferPixel(121, 90);
        int sum = 0;
        for (const int shift : {0, 8, 16})
            sum += static_cast<int>((line >> shift) & 0xFF) - static_cast<int>((beside >> shift) & 0xFF);
        return sum;
    };
    const int half = lift();
    EXPECT_GT(half, 0);
    g_BattleMap.gridOpacity = 0;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(lift(), 0);
    g_BattleMap.gridOpacity = 100;
    ASSERT_TRUE(h.Step(1));
    EXPECT_GT(lift(), half);
}

// The stage's events drawn over the background, the cursor on the house
// where a unit and a live trap stand: its panel goes up 160 px.
TEST_F(FieldScene, EventPicturesAndARaisedPanel)
{
    LoadScene();
    ASSERT_EQ(g_Field.events.size(), 3u);
    const CEventBaseObject& house = *g_Field.events[1];
    g_Field.players[0]->mapPresence = PRESENCE_ON_MAP;
    g_Field.players[0]->SetCell(house.cellX, house.cellY);
    g_Field.AppendPlacedTrap(std::make_unique<CTrapBaseObject>(), house.cellX, house.cellY, 140, 0);
    g_MapScroll.scrollX = 60.0f;
    g_MapCursor.cellX = house.cellX;
    g_MapCursor.cellY = house.cellY;
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    TextRecorder texts;
    shelltest::ShellFixture::frame = DrawEventsFrame;
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(FrameMatchesGolden("field_events"));
    const float x = static_cast<float>(house.cellX * 60) - 60.0f + 180.0f;
    const float y = static_cast<float>(house.cellY * 60) + 180.0f - 160.0f;
    ASSERT_EQ(texts.texts.size(), 2u);
    EXPECT_EQ(texts.texts[0].text, house.name);
    EXPECT_EQ(texts.texts[0].x, x + 20);
    EXPECT_EQ(texts.texts[0].y, y - 94);
    EXPECT_EQ(texts.texts[1].x, x);
    EXPECT_EQ(texts.texts[1].y, y - 63);
}

// A light of value 1 over the stage with the view scrolled 304 px down (its
// layer drawn four times), and the turn-3 tutorial picture five frames into
// its fade-in.
TEST_F(FieldScene, LightLayerAndTutorialPictureMidFade)
{
    LoadScene();
    CObjectChip light;
    light.typeId = EVENT_LIGHT;
    light.state = 1.0f;
    CObjectChip tutorial;
    tutorial.typeId = EVENT_TUTORIAL;
    tutorial.state = 3.0f;
    ASSERT_NE(g_Field.CreateEvent(light), nullptr);
    ASSERT_NE(g_Field.CreateEvent(tutorial), nullptr);
    g_TurnCount = 3;
    g_MapScroll.scrollX = 30.0f;
    g_MapScroll.scrollY = 304.0f;
    g_MapCursor.cellX = -5;  // no panel
    g_BattleMap.subState = BMS_PLAYER_IDLE;
    shelltest::ShellFixture::frame = DrawEventsFrame;
    ASSERT_TRUE(h.Step(5));
    EXPECT_TRUE(FrameMatchesGolden("field_light_tutorial"));
    const auto& drawn = static_cast<const CEvent_Light&>(*g_Field.events[3]);
    EXPECT_EQ(drawn.screenX, -5.0f);
    EXPECT_EQ(LightLayerPlacement(drawn.screenX, 30.0f, 304.0f).count, 4);
    EXPECT_EQ(g_BattleMap.tutorialAlpha[TUTORIAL_FADE_TURN], 75);
}

TEST_F(FieldScene, AWallUnderTheCursorShowsTheBlockedPanel)
{
    LoadScene();
    g_MapCursor.cellX = 7;
    g_MapCursor.cellY = 0;
    TextRecorder texts;
    shelltest::ShellFixture::frame = DrawFrame;
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(texts.texts.size(), 2u);
    EXPECT_EQ(texts.texts[0].text, "壁");
    EXPECT_EQ(texts.texts[1].text, "通行不可");
    EXPECT_EQ(texts.texts[1].x, 40.0f);
    EXPECT_EQ(texts.texts[1].y, 44.0f);
    // The blocked panel's red, at the panel's place.
    EXPECT_EQ(BackBufferPixel(20, 40), 0xFFA02020u);
}

TEST_F(FieldScene, TheMinimapMarksEachCellInItsOrderAndLeavesHiddenTrapsAndBlockingEventsOut)
{
    LoadScene();
    DestroyStageObjects();
    g_NextEventIndex = 0;  // serials restart with the lists, as at a stage load
    g_NextTrapIndex = 0;
    g_MapMaxX = 9;  // 10 columns, 15 rows
    g_MapMaxY = 14;
    for (CPlayerCharacter* unit : g_Field.players)
        unit->mapPresence = PRESENCE_OFF_MAP;
    g_Field.players[0]->mapPresence = PRESENCE_ON_MAP;
    g_Field.players[0]->SetCell(0, 14);
    g_Field.CreateMapObject(1, 3, 101);
    g_Field.CreateMapObject(2, 3, 102);
    g_Field.CreateMapObject(3, 3, 1);
    g_Field.CreateMapObject(6, 6, 100);
    const auto trap = [](int32_t x, int32_t y, uint8_t visible, int32_t side) {
        CTrapBaseObject* t = g_Field.AppendPlacedTrap(std::make_unique<CTrapBaseObject>(), x, y, 140, 0);
        t->visible = visible;
        t->targetSide = side;
    };
    trap(1, 1, 1, TRAP_TARGETS_PLAYERS);
    trap(2, 1, 1, TRAP_TARGETS_ENEMIES);
    trap(3, 1, 0, TRAP_TARGETS_PLAYERS);
    trap(4, 1, 1, TRAP_TARGETS_BOTH);
    trap(6, 6, 1, TRAP_TARGETS_ENEMIES);  // over the wall
    const auto event = [](int32_t x, int32_t y, int32_t type, bool blocks) {
        CObjectChip placement;
        placement.typeId = type;
        placement.x = x;
        placement.y = y;
        g_Field.AppendEvent(std::make_unique<CEventBaseObject>(), placement)->blocks = blocks ? 1 : 0;
    };
    event(1, 2, 200, false);
    event(2, 2, 202, false);
    event(3, 2, 224, false);
    event(4, 2, 200, true);
    event(5, 2, 205, false);
    event(6, 2, 200, false);  // two events on one cell: both pairs marked
    event(6, 2, 224, false);
    g_Field.RebuildLayers();

    shelltest::StateRecorder records;
    shelltest::ShellFixture::frame = [] { shelltest::BattleMapFrame([] { DrawMinimap(); }); };
    ASSERT_TRUE(h.Step(1));
    ASSERT_FALSE(records.squares.empty());
    // The background first, stretched over the map.
    const KestaDrawRequest& background = records.squares.front();
    EXPECT_EQ(background.dest.x, 200.0f);
    EXPECT_EQ(background.dest.y, 100.0f);
    EXPECT_EQ(background.dest.w, 200.0f);
    EXPECT_EQ(background.dest.h, 300.0f);
    EXPECT_EQ(background.source.w, 10.0f);
    // Then the marks, column by column: cell and source x of each.
    struct Mark {
        int x, y, sx;
    };
    const Mark expected[] = {
        {0, 14, 20},                                      // player unit
        {1, 1, 180}, {1, 2, 140}, {1, 3, 80},             // trap on players, chest, high wall
        {2, 1, 200}, {2, 2, 220}, {2, 3, 100},            // trap on enemies, door, hole
        {3, 2, 160},                                      // house; hidden trap and grass unmarked
        {4, 1, 180},                                      // trap on both sides; blocking chest unmarked
        {6, 2, 140}, {6, 2, 160}, {6, 6, 100}, {6, 6, 200},  // both event pairs; wall, then trap
    };
    ASSERT_EQ(records.squares.size(), 1 + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const KestaDrawRequest& r = records.squares[i + 1];
        EXPECT_EQ(r.dest.x, 200.0f + 20 * expected[i].x) << i;
        EXPECT_EQ(r.dest.y, 100.0f + 20 * expected[i].y) << i;
        EXPECT_EQ(r.source.x, static_cast<float>(expected[i].sx)) << i;
        EXPECT_EQ(r.source.w, 20.0f) << i;
        EXPECT_EQ(r.z, 32777.0f) << i;
    }

    // The army situation window moves the origin.
    g_BattleMap.subState = 7;
    records.Clear();
    ASSERT_TRUE(h.Step(1));
    ASSERT_FALSE(records.squares.empty());
    EXPECT_EQ(records.squares.front().dest.x, 500.0f);
    EXPECT_EQ(records.squares.front().dest.y, 200.0f);
}

}  // namespace
