/*
 * Runs the screen between a chapter's opening and its battle. UpdatePreparation is the frame: it
 * refreshes the field and the units' stats, draws, then passes input to the sub-screen that
 * g_PrepScreen names in kSubScreens. The top menu changes sub-screen by writing g_PrepScreen, and
 * StartSortie ends the whole step by setting g_ChapterStepDone. Drawing goes into render queues
 * between BeginPreparationSprites and EndPreparationSprites, and the order table, not the order of
 * the calls, decides which image slot is rendered first. InitPreparationScreen opens the screen,
 * while ResetPreparation clears all of its state.
 */
#include "game/camp/Preparation.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/input/KestaInput.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/BattleMapDraw.h"
#include "game/battle/BattleWindows.h"
#include "game/battle/CMapCursor.h"
#include "game/camp/BondMenu.h"
#include "game/camp/CampDraw.h"
#include "game/camp/DeploySlots.h"
#include "game/camp/ItemScreen.h"
#include "game/camp/ListKeyRepeat.h"
#include "game/camp/OrganiseScreen.h"
#include "game/field/CField.h"
#include "game/field/StageSetup.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/ChapterTable.h"
#include "game/shell/HelpWindow.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "game/shell/VirtualButtons.h"
#include "game/shell/WipeManager.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"

#include <cstdio>
#include <iterator>

int32_t g_PrepScreen = PREP_TOP_MENU;
int32_t g_PrepTopCursor = 0;
int32_t g_PrepFrame = 0;
int32_t g_PrepTutorialAlpha = 0;
uint8_t g_PrepTutorialClosed = 0;
int32_t g_PrepTopKeyRepeat = 0;
int32_t g_PrepSavedBgm = BGM_NONE;
uint8_t g_PrepShowUnitStatus = 0;
int32_t g_PrepUnit = 0;
int32_t g_PrepUnitCursor = 0;
int32_t g_PrepPartner = 0;
int32_t g_PrepPartnerCursor = 0;

namespace {

// ---- Images ----
constexpr int32_t kChapterPlateSlot = 21;
constexpr int32_t kTutorialSlot = 54;
constexpr int32_t kFontNumbers = 1;

namespace SR = SheetRects;

// ---- Render order: one step per layer ----
using queuetable::F;
using queuetable::S;

// Position in this array is the rendering order, one layer per entry. The fonts 0 to 4 follow
// after the last entry and the wipe comes after them, so a wipe covers the texts as well; font 6
// has its own step among the images.
constexpr QueueMember kOrderSlots[] = {
    S(0),  S(1),  S(17), S(39), S(19), S(37), S(38), S(45), S(61), S(62), S(60), S(64), S(63), S(68),
    S(73), S(70), S(71), S(72), S(74), S(75), S(20), S(21), S(81), S(12), S(46), S(40), S(43), S(77),
    S(78), S(79), S(76), S(80), S(83), S(90), S(42), S(59), S(54), F(6),  S(15),
};
constexpr QueueMember kOrderFonts[] = {F(0), F(1), F(2), F(3), F(4)};
constexpr QueueMember kOrderWipe[] = {S(kWipeSlot)};

constexpr size_t kSlotSteps = std::size(kOrderSlots);
constexpr size_t kOrderSteps = kSlotSteps + 2;

// The struct lets a constexpr function return the array. The layers hold pointers to the member
// arrays above and the group points into kOrder, so all of them must keep static storage.
struct OrderTable {
    QueueLayer layers[kOrderSteps];
};

constexpr OrderTable MakeOrder()
{
    OrderTable t{};
    for (size_t i = 0; i < kSlotSteps; ++i)
        t.layers[i] = {kKeepBlend, false, &kOrderSlots[i], 1};
    // Only the first layer sets a blend mode; the others carry kKeepBlend, so whichever layer
    // comes first has to set it.
    t.layers[0].blend = BLEND_ALPHA;
    t.layers[kSlotSteps] = {kKeepBlend, false, kOrderFonts, std::size(kOrderFonts)};
    t.layers[kSlotSteps + 1] = {kKeepBlend, false, kOrderWipe, 1};
    return t;
}

constexpr OrderTable kOrder = MakeOrder();
constexpr QueueGroup kPreparationGroup{kOrder.layers, kOrderSteps};
static_assert(kOrderSteps == 41, "the screen renders in 41 steps");

void Play(int32_t handle) { KestaSound::Play(handle, 0); }

bool SeriousChapter(int32_t chapter)
{
    switch (chapter) {
    case 4: case 9: case 13: case 16: case 19: case 20:
        return true;
    default:
        return false;
    }
}

// The uncovering wipe from white after a white cover (or when the stage
// start has already turned that cover into a white uncover), else from
// black.
void StartUncoverWipe()
{
    const int32_t p = cWipeManagerObj.pattern;
    const bool white = p == cWipeManager::LeftFeed_white || p == cWipeManager::None_White;
    cWipeManagerObj.WipeSet(white ? cWipeManager::None_White : cWipeManager::None);
}

bool AnyPlayerDeployed()
{
    for (const CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->mapPresence == PRESENCE_ON_MAP)
            return true;
    return false;
}

// ---- Per-frame steps ----

void UpdateJoinedStats()
{
    // Joined units are refreshed whether or not they are on the map, which covers those that
    // UpdateDerivedStatsOnMap leaves out.
    for (CPlayerCharacter* unit : g_Field.players)
        if (unit && unit->joined == 1)
            unit->UpdateDerivedStats();
}

void AdvancePrepFrame()
{
    if (++g_PrepFrame >= kPrepFrameWrap)
        g_PrepFrame = 0;
}

// F12: straight back to the title, nothing saved. True when it fired.
bool ReturnToTitleOnKey()
{
    if (!KestaInput::GetKeyData(kPrepTitleKey))
        return false;
    g_BattleMap.ResetBattleMap();
    ResetTitle();
    g_Scene = SCENE_TITLE;
    g_ChapterStep = 0;
    g_Chapter = 0;
    g_ChapterStepDone = 0;
    return true;
}

void UpdateMapViewStep()
{
    g_MapScroll.UpdateMapScroll();
    // The cursor stands still while the help window is open. Closing the unit status also closes
    // that window and lets the cursor step in the same frame; opening the status leaves this
    // frame's choice as it was.
    bool cursorStep = g_HelpWindow.enabled == 0;
    if (g_InputTrigger & INPUT_BUTTON3) {
        if (g_PrepShowUnitStatus) {
            g_PrepShowUnitStatus = 0;
            g_HelpWindow.enabled = 0;
            cursorStep = true;
        } else {
            g_PrepShowUnitStatus = 1;
        }
    }
    if (cursorStep) {
        UpdateMapCursorInput();
        MoveDeploySelection();
    }
}

void UpdateTutorialStep()
{
    // g_PrepFrame serves as two timers: first it holds back the button until the page has been up
    // long enough, then it is set to 0 and times the closing fade before the top menu appears.
    if (!g_PrepTutorialClosed && g_PrepFrame >= kPrepTutorialMinFrames && (g_InputTrigger & INPUT_BUTTON1)) {
        Play(g_SePage);
        g_PrepFrame = 0;
        g_PrepTutorialClosed = 1;
    }
    if (g_PrepTutorialClosed && g_PrepFrame >= kPrepTutorialCloseFrames)
        g_PrepScreen = PREP_TOP_MENU;
}

void UpdateConfig() { UpdateConfigWindow(); }
void DrawConfig() { DrawConfigWindow(); }
void UpdateSave() { g_SaveData.UpdateSaveMenu(); }
void DrawSave()
{
    DrawTitleBackground();
    g_SaveData.DrawSaveMenu();
}

// The sub-screens by id: update (null: a step of UpdatePreparation of its
// own) and draw.
struct SubScreen {
    int32_t id;
    void (*update)();
    void (*draw)();
};

// A null `update` is tested for by UpdatePreparation, which runs the map and tutorial steps itself
// after the title key. DrawPreparation calls `draw` without a test, so every entry needs one.
const SubScreen kSubScreens[] = {
    {PREP_TOP_MENU, &UpdatePreparationTopMenu, &DrawPreparationTopMenu},
    {PREP_ORGANISE, &UpdateOrganiseMenu, &DrawOrganiseMenu},
    {PREP_MAP, nullptr, &DrawDeployMapView},
    {PREP_ITEMS, &UpdateItemMenu, &DrawItemMenu},
    {PREP_BONDS, &UpdateBondMenu, &DrawBondScreen},
    {PREP_CONFIG, &UpdateConfig, &DrawConfig},
    {PREP_SAVE, &UpdateSave, &DrawSave},
    {PREP_TUTORIAL, nullptr, &DrawPreparationTutorial},
};

const SubScreen* FindSubScreen(int32_t id)
{
    for (const SubScreen& s : kSubScreens)
        if (s.id == id)
            return &s;
    return nullptr;
}

// ---- Top menu ----

void StepTopCursor(int32_t delta)
{
    g_PrepTopCursor += delta;
    Play(g_SeTitleFocus);
}

void MoveTopCursor()
{
    if (g_InputTrigger & INPUT_DOWN)
        StepTopCursor(+1);
    else if (g_InputTrigger & INPUT_UP)
        StepTopCursor(-1);

    const int32_t held = (g_InputHold & INPUT_UP) ? -1 : (g_InputHold & INPUT_DOWN) ? +1 : 0;
    if (held != 0 && HeldFrameRepeats(g_PrepTopKeyRepeat))
        StepTopCursor(held);
    if (!(g_InputCurrent & (INPUT_UP | INPUT_DOWN)))
        g_PrepTopKeyRepeat = 0;

    // The steps above may leave the range and are put right here: up from the first entry gives -1
    // and goes to the last. A press and a repeat in one frame can give -2, which goes to the first
    // entry.
    if (g_PrepTopCursor >= kPrepTopEntryCount || g_PrepTopCursor < -1)
        g_PrepTopCursor = 0;
    else if (g_PrepTopCursor == -1)
        g_PrepTopCursor = kPrepTopEntryCount - 1;
}

void EnterMapView()
{
    g_MapCursor.deployPicking = 0;
    // UpdateMapViewStep moves the cursor only while the help window is off, so one left open would
    // hold the cursor on entry.
    g_HelpWindow.enabled = 0;
    g_PrepScreen = PREP_MAP;
}

void EnterBonds()
{
    g_PrepScreen = PREP_BONDS;
    g_BondMenuState = 0;
    g_OrganiseCursor = 0;
}

void EnterSave()
{
    g_SaveData.ResetMenu();
    // The mode is set after ResetMenu so that the reset cannot overwrite it.
    g_SaveData.menuMode = SAVEMENU_SAVE_PREP;
    g_PrepScreen = PREP_SAVE;
}

void DecideTopEntry(int32_t entry)
{
    switch (entry) {
    case 0: g_PrepScreen = PREP_ORGANISE; break;
    case 1: EnterMapView(); break;
    case 2: g_PrepScreen = PREP_ITEMS; break;
    case 3: EnterBonds(); break;
    case 4: g_PrepScreen = PREP_CONFIG; break;
    case 5: EnterSave(); break;
    // A refused sortie changes nothing here, so the top menu simply stays open.
    case kPrepTopSortieEntry: StartSortie(); break;
    default: break;
    }
}

// ---- Drawing ----

constexpr SR::Rect kLeftPanel = SR::At(SR::kHensei, "left");
constexpr SR::Rect kHenseiHeader = SR::At(SR::kHensei, "header");
// The fixed defeat text of chapter 8, in place of the table's.
constexpr const char* kChapter8Defeat = "拠点への敵侵入・ディハルトの敗北";

void DrawTopMenuTexts()
{
    DrawFontStringEx(kCampFont, VictoryCondition(g_Chapter).c_str(), 410, 74, kCampTextDepth, kCampWhite);
    const char* defeat = g_Chapter == 8 ? kChapter8Defeat : DefeatCondition(g_Chapter).c_str();
    DrawFontStringEx(kCampFont, defeat, 660, 74, kCampTextDepth, kCampWhite);
    char text[16];
    std::snprintf(text, sizeof text, "%d", g_BattleMap.money);
    DrawFontString(kCampFont, text, 630, 117, kCampTextDepth, kCampWhite);
    // Hours and whole minutes are printed separately without leading zeros: 7384 seconds show as 2
    // and 3.
    const int32_t seconds = g_SaveData.gamePlaySeconds;
    std::snprintf(text, sizeof text, "%d", seconds / 3600);
    DrawFontString(kFontNumbers, text, 812, 118, kCampTextDepth, kCampWhite);
    std::snprintf(text, sizeof text, "%d", (seconds / 60) % 60);
    DrawFontString(kFontNumbers, text, 847, 118, kCampTextDepth, kCampWhite);
}

void DrawChapterPlate()
{
    if (g_Chapter < 0 || g_Chapter > kFinalChapter)
        return;
    constexpr SR::Rect kFirst = SR::At(SR::kHenseiChapterTitle, "plate", 0);
    constexpr SR::Rect kLast = SR::At(SR::kHenseiChapterTitle, "plate", kFinalChapter);
    // The plates below the final chapter lie under one another at equal height, so chapter 3 is
    // three plate heights below the first. The final chapter's plate has its own rectangle.
    SR::Rect plate = kLast;
    if (g_Chapter < kFinalChapter)
        plate = {kFirst.x, kFirst.y + kFirst.h * g_Chapter, kFirst.w, kFirst.h};
    DrawSpriteSlot(kChapterPlateSlot, CampRect(plate), {270, 24, 472, 49}, kCampWhite, kCampSpriteDepth);
}

}  // namespace

// ---- Opening and leaving ----

void ResetPreparation()
{
    g_PrepScreen = PREP_TOP_MENU;
    g_PrepTopCursor = 0;
    g_PrepFrame = 0;
    g_PrepTutorialAlpha = 0;
    g_PrepTutorialClosed = 0;
    g_PrepTopKeyRepeat = 0;
    g_PrepSavedBgm = BGM_NONE;
    g_PrepShowUnitStatus = 0;
    g_PrepUnit = 0;
    g_PrepUnitCursor = 0;
    g_PrepPartner = 0;
    g_PrepPartnerCursor = 0;
    ResetOrganiseScreen();
    ResetItemScreen();
}

void InitPreparationScreen()
{
    // Unlike ResetPreparation, this does not itself clear the chosen unit and partner, the key
    // repeat or the saved music. The tutorial is selected at the end, because the top menu set
    // here would replace it.
    g_PrepScreen = PREP_TOP_MENU;
    g_PrepTopCursor = 0;
    ResetItemScreen();
    g_BondMenuState = 0;
    g_OrganiseCursor = 0;
    g_PrepFrame = 0;
    g_PrepTutorialAlpha = 0;
    g_PrepTutorialClosed = 0;
    g_TurnCount = 1;
    g_BgmPlayers.Play(SeriousChapter(g_Chapter) ? BGM_HENSEI_SERIOUS : BGM_HENSEI);
    StartUncoverWipe();
    if (g_Chapter == 4)
        g_PrepScreen = PREP_TUTORIAL;
}

void ReturnToPreparationAfterTalk()
{
    g_Scene = SCENE_PREPARATION;
    g_ChapterStep = STEP_PREPARATION;
    // g_PrepScreen is left alone, so the sub-screen that was open before the talk shows again,
    // with the bond menu in state 1 instead of the 0 that EnterBonds gives. g_PrepSavedBgm must
    // have been filled before the talk for the music to resume.
    g_BondMenuState = 1;
    cWipeManagerObj.WipeSet(cWipeManager::None);
    g_BgmPlayers.Play(static_cast<BgmId>(g_PrepSavedBgm));
}

bool StartSortie()
{
    if (!AnyPlayerDeployed()) {
        Play(g_SeFocusCancel);
        return false;
    }
    // The leader is player 0. When he stays behind, the map cursor is reset and the scroll updated
    // after it; this does not stop the sortie, which needs just one player unit on the map.
    const bool leaderDeployed =
        !g_Field.players.empty() && g_Field.players[0] && g_Field.players[0]->mapPresence == PRESENCE_ON_MAP;
    if (!leaderDeployed) {
        ResetMapCursor();
        g_MapScroll.UpdateMapScroll();
    }
    g_ChapterStepDone = 1;
    return true;
}

// ---- Each frame ----

void UpdatePreparation()
{
    g_MapScroll.UpdateMapScroll();
    g_Field.RebuildLayers();
    g_Field.UpdateDerivedStatsOnMap();
    AdvancePrepFrame();
    UpdateJoinedStats();
    // Drawing comes before input, so the picture shows the state the previous frame left, and a
    // cursor move is seen one frame later.
    DrawPreparation();

    // The screen as the frame began: a sub-screen entered by this frame's
    // decide starts with the next frame's input.
    const int32_t screen = g_PrepScreen;
    const SubScreen* sub = FindSubScreen(screen);
    if (sub && sub->update)
        sub->update();
    // The battle map has just been reset when this fires, so the map and tutorial steps must not
    // run after it.
    if (ReturnToTitleOnKey())
        return;
    if (screen == PREP_MAP)
        UpdateMapViewStep();
    else if (screen == PREP_TUTORIAL)
        UpdateTutorialStep();
}

void UpdatePreparationTopMenu()
{
    MoveTopCursor();
    if (g_InputTrigger & INPUT_BUTTON1) {
        Play(g_SeTitleFocusdecide2);
        DecideTopEntry(g_PrepTopCursor);
    }
}

// ---- Drawing ----

const QueueGroup& PreparationQueues() { return kPreparationGroup; }

void BeginPreparationSprites() { BeginQueueGroup(kPreparationGroup); }

void EndPreparationSprites() { RenderQueueGroup(kPreparationGroup); }

void DrawPreparation()
{
    BeginPreparationSprites();
    DrawStageBackground();
    DrawFieldObjects();
    if (g_PrepScreen != PREP_SAVE)
        DrawMapInfoPanel();
    if (const SubScreen* sub = FindSubScreen(g_PrepScreen))
        sub->draw();
    // The help is drawn after the sub-screen because the item screen picks its help item while
    // drawing.
    DrawPreparationHelp();
    cWipeManagerObj.Draw();
    EndPreparationSprites();
    // The talk is drawn in a scene of its own after the queues are rendered, so it comes after the
    // wipe layer too.
    if (g_PrepScreen == PREP_BONDS) {
        if (Kesta3D::BeginScene())
            ADVManager::getInstance()->draw();
        Kesta3D::EndScene();
    }
}

void DrawPreparationTopMenu()
{
    DrawCampCell(kHenseiSlot, kLeftPanel, 166, 0);
    DrawSpriteSlot(kHenseiSlot, CampRect(kHenseiHeader), {156, 11, 800, 146}, kCampWhite, kCampSpriteDepth);
    for (int32_t i = 0; i < kPrepTopEntryCount; ++i)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "entry", i), 266, 135.0f + 68.0f * i);
    // The highlight starts 75 to the left of its entry and 38 above it: entry 2 is at y 271 and
    // its highlight at 233.
    const int32_t k = g_PrepTopCursor;
    if (k >= 0 && k < kPrepTopEntryCount)
        DrawCampCell(kHenseiSlot, SR::At(SR::kHensei, "entry hi", k), 191, 97.0f + 68.0f * k);
    DrawTopMenuTexts();
    DrawChapterPlate();
}

void DrawPreparationTutorial()
{
    // Each draw moves the fade one step, so from 0 the page is opaque after 51 draws (255 / 5),
    // and from full it is gone after 29: 28 steps of 9 leave 3, and the next is cut off at 0.
    if (!g_PrepTutorialClosed) {
        g_PrepTutorialAlpha = g_PrepTutorialAlpha + 5 > 255 ? 255 : g_PrepTutorialAlpha + 5;
    } else {
        g_PrepTutorialAlpha -= 9;
        if (g_PrepTutorialAlpha < 1)
            g_PrepTutorialAlpha = 0;
    }
    constexpr SR::Rect kPage = SR::At(SR::kTutorialPage, "page");
    // The alpha takes the top byte over white. The limits above keep it within 0 to 255, since a
    // negative value would set all the high bits.
    const KestaColor color = (static_cast<uint32_t>(g_PrepTutorialAlpha) << 24) | 0x00FFFFFFu;
    DrawCampCell(kTutorialSlot, kPage, 260, 0, 32777.0f, color);
}

// ---- Key names ----

const char* GetPlayerKeyName(int32_t index)
{
    static const char* const kKeyNames[] = {"grits",  "ria",    "lant", "gaints", "eleano", "syou",  "niny",
                                            "kazaha", "eimy",   "dihalt", "renfa", "alno",   "bell", "rolen"};
    // Valid indexes are 0 to 13; the others give null, which a caller has to test for before using
    // the name.
    if (index < 0 || index >= static_cast<int32_t>(std::size(kKeyNames)))
        return nullptr;
    return kKeyNames[index];
}
