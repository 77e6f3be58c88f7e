/*
 * Runs the title as a small state machine: each frame counts the time in the current state,
 * updates the panel or menu that the state selects, and then queues and renders the drawing. The
 * state and its frame counter are globals that the panels share, and the counter doubles as the
 * timer for the title call, the guard on some menu entries and the wait before a load. Menu
 * choices go through a table of functions indexed by the cursor. Because the update comes before
 * the drawing, a change of state is already visible in the same frame.
 */
#include "game/shell/TitleScene.h"

#include "engine/core/KestaBoot.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/KeyConfigManager.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SheetRects.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"

#include <utility>

TitleRecord g_TitleRecord;
int32_t g_TitleState = TITLE_MENU;
int32_t g_TitleStateFrames = 0;

namespace {

constexpr float kBackdropDepth = 32867.0f;
constexpr float kMenuDepth = 32862.0f;
constexpr float kFrontDepth = 32767.0f;

// Image slots of the title's loader.
enum TitleSlot {
    SLOT_TITLE_BG = 0,
    SLOT_TITLE_BG_MENU = 1,
    SLOT_CIRCLE_INNER = 2,
    SLOT_CIRCLE_OUTER = 3,
    SLOT_TITLE_SYSTEM = 4,
    SLOT_SCREEN_BARS = 59,
};

// Source cells, looked up once at compile time.
constexpr KestaRect kCircleCell = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kTitleCircle, ""));
constexpr KestaRect kBandCell = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kTitleSystem, "band"));
constexpr KestaRect kTopBarCell = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kJougeBar, "top"));
constexpr KestaRect kBottomPanelCell = SheetRects::AsKestaRect(SheetRects::At(SheetRects::kJougeBar, "bottom panel"));

constexpr KestaRect kFullScreen = {0.0f, 0.0f, 1280.0f, 720.0f};
constexpr KestaRect kBackdropPlace = {0.0f, 50.0f, 1280.0f, 720.0f};
constexpr KestaRect kCirclePlace = {-54.0f, 19.0f, 728.0f, 728.0f};

// ---- The menu entries ----

bool PastGuardFrames() { return g_TitleStateFrames > 2; }

// Zeroing the counter restarts everything timed by it, among them the 60 frames that
// LoadOnceCovered waits for.
void EnterState(int32_t state)
{
    g_TitleState = state;
    g_TitleStateFrames = 0;
    KestaSound::Play(g_SeTitleFocusdecide, 0);
}

void DecideStart()
{
    g_SaveData.ResetMenu();
    EnterState(TITLE_LOAD_MENU);
    // Stored after ResetMenu, so the reset cannot overwrite the mode.
    g_SaveData.menuMode = SAVEMENU_LOAD;
}

void DecideResume()
{
    g_SaveData.ResetMenu();
    EnterState(TITLE_RESUME_MENU);
    // A cursor left at or beyond the first page by the reset goes back to the top; a smaller one
    // is kept.
    if (g_SaveData.cursor >= kSaveSlotsPerPage)
        g_SaveData.cursor = 0;
    g_SaveData.menuMode = SAVEMENU_RESUME;
}

void DecideOptions()
{
    // The counter is raised before the menu is updated, so a press at counts 1 and 2 is ignored
    // and count 3 is the first accepted. DecideExit has the same guard, while starting and
    // resuming have none.
    if (!PastGuardFrames())
        return;
    EnterState(TITLE_OPTIONS);
    g_OptionsRow = 0;
    g_KeyConfigManager.menuRow = 0;
}

void DecideBonds() {}

void DecideExit()
{
    if (PastGuardFrames())
        Kesta::Exit();
}

struct TitleEntry {
    void (*decide)();
    int32_t guideX;
    const char* guide;
};

// The index is both the cursor value and the number of the "entry" cell in the sheet, so rows,
// pictures and guide texts have to be reordered together. UpdateTitleMenu calls decide without a
// null test, so each row needs a function.
const TitleEntry kTitleEntries[kTitleEntryCount] = {
    {&DecideStart, 450, "ゲームを始めます。通常のロードもここからです。"},
    {&DecideResume, 450, "マップの途中で中断したデータからはじめます。"},
    {&DecideOptions, 470, "ゲームの基本的な設定を変更します"},
    {&DecideBonds, 400, "絆会話を振り返ります…が、まだえらべません。"},
    {&DecideExit, 440, "ゲームを終了します。お疲れ様でした。"},
};

// ---- Per-frame steps ----

// A confirmed load waits until the covering wipe has had its 60 frames.
void LoadOnceCovered(uint8_t fromSuspend)
{
    // Asked again every frame while a save menu is up, so a load confirmed early simply waits here
    // until both conditions hold.
    if (g_SaveData.busy != 1 || g_TitleStateFrames < 60)
        return;
    // The source flag is stored before LoadSlot runs, and the party is restored first so that this
    // step works on the old data and not on what was just loaded.
    g_SaveData.loadFromSuspend = fromSuspend;
    RestorePartyAfterBattle();
    g_SaveData.LoadSlot();
}

void UpdatePanels()
{
    if (g_TitleState == TITLE_OPTIONS) {
        UpdateOptionsScreen();
    } else if (g_TitleState == TITLE_KEY_CONFIG) {
        g_KeyConfigManager.Update();
        if (g_KeyConfigManager.IsFinished()) {
            g_KeyConfigManager.Restart();
            // If the state is the menu by now, UpdateState runs it in this same frame with count
            // 0, and the guard keeps the press that closed the panel from choosing the options or
            // the exit.
            g_TitleStateFrames = 0;
            ADVManager::getInstance()->applyKeyConfig();
            ADVMapManager::getInstance()->applyKeyConfig();
        }
    }
}

void UpdateState()
{
    switch (g_TitleState) {
    case TITLE_MENU:
        UpdateTitleMenu();
        break;
    case TITLE_LOAD_MENU:
        g_SaveData.UpdateLoadMenu();
        LoadOnceCovered(0);
        break;
    case TITLE_RESUME_MENU:
        g_SaveData.UpdateResumeMenu();
        LoadOnceCovered(1);
        break;
    default:
        break;
    }
}

// Angles stay within one turn, so counting never overflows.
int32_t Turn(int32_t angle, int32_t step)
{
    // The sum is unsigned, so a negative step wraps instead of going below zero: 10 with step -22
    // gives 65524.
    return static_cast<int32_t>((static_cast<uint32_t>(angle) + static_cast<uint32_t>(step)) & 0xFFFFu);
}

void DrawBackdrop(int slot) { DrawSpriteSlot(slot, kFullScreen, kBackdropPlace, kOpaqueWhite, kBackdropDepth); }

void DrawCircle(int slot, int32_t angle)
{
    // The table is indexed directly below, so a slot it does not hold is passed over.
    if (slot >= static_cast<int>(g_SpriteTable.size()))
        return;
    KestaSprite::DrawSquareRotate(g_SpriteTable[slot].sprite, kCirclePlace, kMenuDepth, &kCircleCell, kOpaqueWhite,
                                  angle, 1, 0.0f, 0.0f, false);
}

// The band fades in by 10 a frame up to opaque.
int32_t BandAlpha()
{
    // Each call advances the fade, so it may run only once a frame. After a move stores 40 the
    // first band is drawn with 50; later 250 becomes 255 and stays there.
    int32_t& alpha = g_TitleRecord.highlightAlpha;
    alpha = alpha > 245 ? 255 : alpha + 10;
    return alpha;
}

void DrawEntries(int32_t cursor)
{
    for (int i = 0; i < kTitleEntryCount; ++i) {
        const KestaRect source =
            SheetRects::AsKestaRect(SheetRects::At(SheetRects::kTitleSystem, i == cursor ? "entry hi" : "entry", i));
        // Rows are 51 pixels apart and 45 high, so the last of the five starts at 299 + 4 * 51 =
        // 503. The band in DrawTitleMenu uses the same spacing and has to change with it.
        const KestaRect place = {883.0f, 299.0f + 51.0f * i, 157.0f, 45.0f};
        DrawSpriteSlot(SLOT_TITLE_SYSTEM, source, place, kOpaqueWhite, kMenuDepth);
    }
}

void DrawArtwork()
{
    const struct {
        const char* cell;
        KestaRect place;
    } pieces[] = {
        {"art", {-34.0f, 61.0f, 736.0f, 546.0f}},
        {"art2", {548.0f, 37.0f, 705.0f, 260.0f}},
        {"art3", {1087.0f, 533.0f, 186.0f, 29.0f}},
    };
    for (const auto& piece : pieces)
        DrawSpriteSlot(SLOT_TITLE_SYSTEM,
                       SheetRects::AsKestaRect(SheetRects::At(SheetRects::kTitleSystem, piece.cell, 0)), piece.place,
                       kOpaqueWhite, kMenuDepth);
}

}  // namespace

void UpdateTitleScene()
{
    // Counted before anything else, so the first full frame of a state sees 1. The cap keeps the
    // counter from overflowing on an idle title.
    if (g_TitleStateFrames < kTitleStateFramesMax)
        ++g_TitleStateFrames;
    // The frame that plays the title call skips the panels but still updates the menu. Once the
    // latch is set, later tenth frames are ordinary ones.
    if (g_TitleStateFrames == 10 && !g_TitleRecord.titleCallPlayed) {
        KestaSound::Play(g_VoiceTitlecall, 0);
        g_TitleRecord.titleCallPlayed = 1;
    } else {
        UpdatePanels();
    }
    UpdateState();
    DrawTitleScene();
}

void UpdateTitleMenu()
{
    TitleRecord& t = g_TitleRecord;
    const uint16_t trigger = g_InputTrigger;
    // The two directions are tested separately: with both pressed the cursor stays put, yet the
    // sound is played twice and the band starts its fade again.
    for (const auto& move : {std::pair<uint16_t, int32_t>{INPUT_DOWN, 1}, {INPUT_UP, -1}}) {
        if (trigger & move.first) {
            t.cursor += move.second;
            t.highlightAlpha = 40;
            KestaSound::Play(g_SeTitleFocus, 0);
        }
    }
    // Past the last entry 5 becomes 0, and above the first -1 becomes 4. This has to come before
    // the decide call, which indexes the table with the cursor.
    if (t.cursor >= kTitleEntryCount)
        t.cursor = 0;
    if (t.cursor < 0)
        t.cursor = kTitleEntryCount - 1;
    if (trigger & INPUT_BUTTON1)
        kTitleEntries[t.cursor].decide();
}

void DrawTitleScene()
{
    BeginTitleQueues();
    DrawBackdrop(g_TitleState == TITLE_MENU ? SLOT_TITLE_BG_MENU : SLOT_TITLE_BG);
    DrawScreenBars();
    // The angles advance in every state, although the circles are drawn only with the menu, so
    // they have moved on when a panel closes.
    g_TitleRecord.outerAngle = Turn(g_TitleRecord.outerAngle, 14);
    g_TitleRecord.innerAngle = Turn(g_TitleRecord.innerAngle, -22);
    switch (g_TitleState) {
    case TITLE_MENU: DrawTitleMenu(); break;
    case TITLE_LOAD_MENU: g_SaveData.DrawSaveMenu(); break;
    case TITLE_RESUME_MENU: g_SaveData.DrawLoadMenu(); break;
    case TITLE_OPTIONS: DrawOptionsScreen(); break;
    case TITLE_KEY_CONFIG: g_KeyConfigManager.Draw(); break;
    default: break;
    }
    // The wipe is queued like the rest, so it has to come before RenderTitleQueues, which closes
    // the queues.
    cWipeManagerObj.Draw();
    RenderTitleQueues();
}

void DrawTitleMenu()
{
    const TitleRecord& t = g_TitleRecord;
    DrawCircle(SLOT_CIRCLE_OUTER, t.outerAngle);
    DrawCircle(SLOT_CIRCLE_INNER, t.innerAngle);
    // The cursor is within 0-4 after every menu update; a test may set any value.
    const int32_t cursor = t.cursor >= 0 && t.cursor < kTitleEntryCount ? t.cursor : 0;
    // The alpha goes into the top byte over white, so 50 gives 0x32FFFFFF.
    const KestaColor band = static_cast<KestaColor>(BandAlpha()) << 24 | 0xFFFFFF;
    // The band starts 9 pixels above its entry and ends 16 below it: for cursor 2 it covers 392 to
    // 462, the entry 401 to 446.
    const KestaRect bandPlace = {0.0f, 290.0f + 51.0f * cursor, 1280.0f, 70.0f};
    DrawSpriteSlot(SLOT_TITLE_SYSTEM, kBandCell, bandPlace, band, kMenuDepth);
    DrawEntries(cursor);
    DrawArtwork();
    if (g_TitleState == TITLE_MENU) {
        const TitleEntry& entry = kTitleEntries[cursor];
        DrawFontString(0, entry.guide, entry.guideX, 622, kFrontDepth, kOpaqueWhite);
    }
}

void ResetTitle()
{
    // The record is replaced as a whole, so a field added to it is reset too; one that should
    // survive has to be carried over like this latch.
    const uint8_t latch = g_TitleRecord.titleCallPlayed;
    g_TitleRecord = TitleRecord();
    g_TitleRecord.titleCallPlayed = latch;
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 0;
    g_StoryFlowActive = 0;
    g_SaveData.ScanSlots();
    // The load menu's opening state, as the menu's own reset leaves it.
    g_SaveData.ResetMenu();
    cWipeManagerObj.WipeSet(cWipeManager::None_White);
    g_BgmPlayers.Play(BGM_TITLE);
}

void LoadTitleImages()
{
    for (const TitleImage& image : kTitleImages)
        LoadSpriteSlot(image.slot, image.file, image.capacity);
}

void DrawScreenBars()
{
    // The bars leave rows 59 to 567 open. The backdrop starts at row 50, so its top 9 rows lie
    // under the bar, as slot 59 belongs to a later layer.
    DrawSpriteSlot(SLOT_SCREEN_BARS, kTopBarCell, {0.0f, 0.0f, 1280.0f, 59.0f}, kOpaqueWhite, kFrontDepth);
    DrawSpriteSlot(SLOT_SCREEN_BARS, kBottomPanelCell, {0.0f, 567.0f, 1280.0f, 153.0f}, kOpaqueWhite, kFrontDepth);
}

void DrawTitleBackground() { DrawBackdrop(SLOT_TITLE_BG); }

void ResetTitleScene()
{
    // Unlike ResetTitle this touches no saves, wipe or music, and with the latch cleared the title
    // call can play again at frame 10.
    g_TitleRecord = TitleRecord();
    g_TitleState = TITLE_MENU;
    g_TitleStateFrames = 0;
}
