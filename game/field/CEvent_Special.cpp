/*
 * Plays the scripted scenes of a chapter: each event object runs the one scene that its `value`
 * picks, and Update hands the call to that scene's method. A scene keeps its place in `step`,
 * `frames` and `counter` between calls and shows through runState whether it waits, runs or has
 * finished. Waves test cells against the layers of g_Field, so each new enemy has to be in the
 * layers before the next one is placed. Scenes also act on one another through stage flags:
 * Circles raises FLAG_BARRIER_OPEN, which removes the barrier and starts the count in
 * CountPlayerPhases.
 */
#include "game/field/CEvent_Special.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterTable.h"
#include "game/unit/CEnemyCharacter.h"

namespace {

constexpr int32_t kEnemyRunState = 55;
constexpr int32_t kEnemyTalkState = 56;
constexpr int32_t kEventTalkKind = 2;
constexpr int32_t kCameraWait = 60;

constexpr int32_t kEscapeChapter = 15;
constexpr const char* kEscapeVictory = "全員の離脱";

// Unit ids the scenes look for.
constexpr int32_t kLeavingEnemy = 72;   // leaves in scenes 0 and 10
constexpr int32_t kWatchedEnemy = 76;   // the camera's target in scenes 9 and 11
constexpr int32_t kStirredEnemy = 85;   // turns aggressive in scene 8
constexpr int32_t kVillains[] = {81, 82, 83};
constexpr int32_t kAggressive = 0;

constexpr int32_t kCirclePhases = 6;   // scene 8 acts after this many
constexpr int32_t kGuardianPhase = 11;  // scene 12's counter, its first call included

enum Scene : int32_t {
    SCENE_LEAVE = 0,
    SCENE_STAIRWAY_GUARD = 1,
    SCENE_HORROR = 2,
    SCENE_ESCAPE = 3,
    SCENE_VILLAINS = 4,
    SCENE_HOUSES = 5,
    SCENE_CIRCLES = 6,
    SCENE_BARRIER = 7,
    SCENE_STIR = 8,
    SCENE_WATCH = 9,
    SCENE_LEAVE_WAVE = 10,
    SCENE_WATCH_STIR = 11,
    SCENE_GUARDIANS = 12,
    SCENE_HORROR_2 = 13,
};

// The camera-and-talk scenes: the camera's cell (the watched enemy's for
// scenes 9 and 11) and the talk.
struct CameraScene {
    int32_t value;
    int32_t cameraX;
    int32_t cameraY;
    int32_t talkId;
};

// PointCamera and the talk step use the result of FindCameraScene directly, so every scene that
// Update sends to CameraAndTalk must have a row here. The cell 0, 0 of scenes 9 and 11 is not
// used.
const CameraScene kCameraScenes[] = {
    {SCENE_LEAVE, 6, 1, 19},       {SCENE_WATCH, 0, 0, 83},      {SCENE_LEAVE_WAVE, 6, 1, 19},
    {SCENE_WATCH_STIR, 0, 0, 83},  {SCENE_GUARDIANS, 15, 13, 93},
};

const CameraScene* FindCameraScene(int32_t value)
{
    for (const CameraScene& scene : kCameraScenes)
        if (scene.value == value)
            return &scene;
    return nullptr;
}

constexpr int32_t kTalkBeforeWave = 111;
constexpr int32_t kTalkAfterWave = 112;
constexpr int32_t kCircleTalk = 191;
constexpr int32_t kCircleCameraX = 11;
constexpr int32_t kCircleCameraY = 1;
constexpr int32_t kLeaveWaveCameraX = 16;
constexpr int32_t kLeaveWaveCameraY = 17;

// The barrier's picture: 60 x 120 of the event sheet, its top one cell
// above the event's cell.
constexpr int32_t kBarrierU = 300;
constexpr int32_t kBarrierV = 240;
constexpr int32_t kBarrierW = 60;
constexpr int32_t kBarrierH = 120;

constexpr int32_t kNoAlternative = -1;

bool CirclesAllHeld()
{
    for (int32_t i = 0; i < FLAG_CIRCLE_COUNT; ++i)
        if (StageFlag(FLAG_CIRCLE_FIRST + i) != 1)
            return false;
    return true;
}

// Only marks the enemies: they stay in the list, so serials and list indexes still agree, and
// RebuildLayers leaves them out from its next run. Until then their cells still count as taken.
void RemoveEnemies(int32_t unitId)
{
    for (CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && enemy->unitId == unitId)
            enemy->defeated = 1;
}

// Every enemy that is not removed, or only those of one unit id, turns
// aggressive.
void MakeAggressive(int32_t unitId, bool everyEnemy)
{
    for (CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && !enemy->defeated && (everyEnemy || enemy->unitId == unitId))
            enemy->aiMode = kAggressive;
}

}  // namespace

// One enemy of a wave: its cell, and the cell it takes when that one is
// taken (kNoAlternative: none).
struct WaveEnemy {
    EnemySpawn enemy;
    int32_t x, y;
    int32_t altX, altY;
};

namespace {

// Keeps the rows of kLeaveWave narrow. With this value in altX, an enemy whose first cell is taken
// is not created.
constexpr int32_t N = kNoAlternative;

// clang-format off
const WaveEnemy kHorrorWave[] = {
    {{2, 1, 0, 12, 0, 0}, 1, 1, 1, 2},       {{2, 1, 0, 12, 0, 0}, 15, 15, 15, 14},
    {{14, 6, 0, 12, 0, 0}, 15, 1, 15, 2},    {{14, 6, 0, 12, 0, 0}, 1, 15, 1, 14},
    {{10, 31, 0, 12, 0, 0}, 13, 13, 13, 12}, {{10, 31, 0, 12, 0, 0}, 3, 3, 3, 4},
    {{20, 11, 0, 12, 0, 0}, 13, 3, 13, 4},   {{20, 11, 0, 12, 0, 0}, 3, 13, 3, 12},
    {{24, 15, 0, 12, 0, 0}, 11, 5, 11, 6},   {{24, 15, 0, 12, 0, 0}, 5, 11, 5, 10},
    {{30, 26, 0, 12, 0, 0}, 5, 5, 5, 6},     {{30, 26, 0, 12, 0, 0}, 11, 11, 11, 10},
};

// The first row reads as type 30, item 26, no second item, level 16, at cell (1, 1) or else (1,
// 0). Row order matters where cells overlap: if (1, 2) is taken, the fourth enemy moves to (1, 3),
// and the fifth, finding that cell taken, goes on to (1, 4).
const WaveEnemy kHorrorWave2[] = {
    {{30, 26, 0, 16, 0, 0}, 1, 1, 1, 0},        {{30, 26, 0, 16, 0, 0}, 2, 1, 2, 0},
    {{30, 26, 0, 16, 0, 0}, 3, 1, 3, 0},        {{30, 26, 0, 16, 0, 0}, 1, 2, 1, 3},
    {{30, 26, 0, 16, 0, 0}, 1, 3, 1, 4},        {{14, 6, 0, 16, 0, 0}, 15, 13, 16, 13},
    {{14, 6, 0, 16, 0, 0}, 15, 14, 16, 14},     {{14, 6, 0, 16, 0, 0}, 15, 15, 16, 15},
    {{14, 6, 0, 16, 0, 0}, 13, 15, 13, 16},     {{14, 6, 0, 16, 0, 0}, 14, 15, 14, 16},
    {{11, 31, 0, 16, 0, 0}, 1, 15, 1, 14},      {{11, 31, 0, 16, 0, 0}, 1, 13, 1, 12},
    {{11, 31, 0, 16, 0, 0}, 1, 14, 1, 13},      {{11, 31, 0, 16, 0, 0}, 2, 15, 2, 14},
    {{11, 31, 0, 16, 0, 0}, 3, 15, 3, 14},      {{21, 11, 0, 16, 0, 0}, 13, 1, 13, 0},
    {{21, 11, 0, 16, 0, 0}, 14, 1, 14, 0},      {{21, 11, 0, 16, 0, 0}, 15, 1, 15, 0},
    {{21, 11, 0, 16, 0, 0}, 15, 2, 15, 1},      {{21, 11, 0, 16, 0, 0}, 15, 3, 15, 2},
    {{24, 16, 3001, 16, 8, 0}, 3, 3, 3, 2},     {{24, 16, 3001, 16, 8, 0}, 13, 3, 13, 2},
    {{24, 16, 3001, 16, 8, 0}, 13, 13, 13, 12}, {{24, 16, 3001, 16, 8, 0}, 3, 13, 3, 12},
    {{8, 55, 0, 16, 0, 0}, 9, 0, 9, 1},
};

const WaveEnemy kEscapeWaveNormal[] = {
    {{31, 27, 0, 15, 0, 0}, 0, 18, 0, 17},      {{31, 27, 0, 15, 0, 0}, 12, 18, 12, 19},
    {{24, 16, 0, 17, 8, 0}, 5, 18, 5, 17},      {{24, 16, 0, 17, 8, 0}, 7, 18, 7, 17},
    {{25, 17, 1011, 19, 8, 0}, 6, 18, 6, 17},   {{28, 22, 0, 17, 0, 0}, 1, 18, 1, 17},
    {{28, 22, 0, 17, 0, 0}, 9, 18, 9, 17},
};

const WaveEnemy kEscapeWaveHard[] = {
    {{31, 27, 0, 19, 0, 0}, 0, 18, 0, 17},      {{31, 27, 0, 19, 0, 0}, 12, 18, 12, 19},
    {{31, 27, 0, 19, 0, 0}, 6, 17, 6, 16},      {{24, 16, 0, 20, 8, 0}, 5, 18, 5, 17},
    {{24, 16, 0, 20, 8, 0}, 7, 18, 7, 17},      {{24, 16, 0, 20, 0, 0}, 5, 17, 5, 16},
    {{24, 16, 0, 20, 0, 0}, 7, 17, 7, 16},      {{25, 17, 1011, 20, 8, 0}, 6, 18, 6, 17},
    {{21, 11, 0, 20, 0, 0}, 4, 18, 4, 17},      {{21, 11, 0, 20, 0, 0}, 8, 18, 8, 17},
    {{28, 22, 0, 19, 0, 0}, 3, 18, 3, 17},      {{28, 22, 0, 19, 0, 0}, 9, 18, 9, 17},
    {{28, 22, 0, 19, 0, 0}, 1, 18, 1, 17},      {{28, 22, 0, 19, 0, 0}, 11, 18, 11, 17},
    {{33, 46, 0, 19, 0, 0}, 2, 10, 2, 9},       {{33, 46, 0, 19, 0, 0}, 6, 10, 6, 9},
    {{33, 46, 0, 19, 0, 0}, 10, 10, 10, 9},
};

const WaveEnemy kCircleWave[] = {
    {{28, 22, 0, 27, 0, 0}, 9, 3, 9, 2},        {{28, 22, 0, 27, 0, 0}, 10, 3, 10, 2},
    {{28, 22, 0, 27, 0, 0}, 12, 3, 12, 2},      {{28, 22, 0, 27, 0, 0}, 13, 3, 13, 2},
    {{31, 27, 0, 27, 0, 0}, 11, 3, 11, 2},      {{22, 12, 0, 27, 1, 0}, 9, 2, 9, 1},
    {{22, 12, 0, 27, 1, 0}, 10, 2, 10, 1},      {{22, 12, 0, 27, 1, 0}, 12, 2, 12, 1},
    {{22, 12, 0, 27, 1, 0}, 13, 2, 13, 1},      {{9, 52, 0, 29, 0, 0}, 11, 2, 11, 1},
};

// Each cell is tested like the other waves' (a taken one is skipped).
const WaveEnemy kLeaveWave[] = {
    {{1, 1, 0, 5, 0, 1}, 0, 17, N, N},          {{1, 1, 0, 5, 0, 1}, 17, 17, N, N},
    {{10, 31, 0, 6, 0, 1}, 1, 17, N, N},        {{10, 31, 0, 6, 0, 1}, 16, 17, N, N},
};
// clang-format on

// The guardians start at row 13 and search down, down, right 2, right 2.
struct Guardian {
    EnemySpawn enemy;
    int32_t x;
};
const Guardian kGuardians[] = {{{75, 121, 0, 22, 0, 0}, 14}, {{76, 122, 0, 22, 0, 0}, 15}};
constexpr int32_t kGuardianRow = 13;
constexpr int32_t kGuardianSearch[][2] = {{0, 1}, {0, 1}, {2, 0}, {2, 0}};

}  // namespace

void OpenWithdrawalPoints()
{
    for (CEventBaseObject* event : g_Field.events)
        if (event && event->typeId == EVENT_WITHDRAWAL) {
            event->value = 0;
            event->visible = 1;
        }
}

void CEvent_Special::Update()
{
    switch (value) {
    case SCENE_LEAVE:
    case SCENE_WATCH:
    case SCENE_LEAVE_WAVE:
    case SCENE_WATCH_STIR:
    case SCENE_GUARDIANS: CameraAndTalk(); break;
    case SCENE_STAIRWAY_GUARD: StepTowardGameOver(*this, EnemyOnCell(cellX, cellY - 1)); break;
    case SCENE_HORROR:
    case SCENE_HORROR_2: TwoTalks(); break;
    case SCENE_ESCAPE: Escape(); break;
    case SCENE_VILLAINS: VillainsDefeated(); break;
    case SCENE_HOUSES: HousesVisited(); break;
    case SCENE_CIRCLES: Circles(); break;
    case SCENE_BARRIER: Barrier(); break;
    case SCENE_STIR: CountPlayerPhases(); break;
    default:
        // A scene this event does not know never holds the enemy phase.
        runState = EVENT_FINISHED;
        break;
    }
}

// Scene 12 counts its own calls while step is 0: starting from 0, the first ten return false and
// the eleventh returns true, which then holds for the rest of the scene. The other scenes test
// their flag on every call, so a flag that drops in mid-scene sends CameraAndTalk back to idle
// with its step kept.
bool CEvent_Special::CameraCondition()
{
    if (value == SCENE_GUARDIANS) {
        if (step == 0)
            ++counter;
        return counter >= kGuardianPhase;
    }
    return StageFlag(flagIndex) == 1;
}

bool CEvent_Special::PointCamera()
{
    const CameraScene& scene = *FindCameraScene(value);
    if (value != SCENE_WATCH && value != SCENE_WATCH_STIR) {
        g_MapCursor.SetCell(scene.cameraX, scene.cameraY);
        return true;
    }
    const CEnemyCharacter* watched = nullptr;
    // There is no early exit, so with several living enemies of this id the last one in the list
    // gets the camera.
    for (const CEnemyCharacter* enemy : g_Field.enemies)
        if (enemy && enemy->unitId == kWatchedEnemy && !enemy->defeated)
            watched = enemy;
    if (!watched)
        return false;
    if (value == SCENE_WATCH_STIR)
        MakeAggressive(0, true);
    g_MapCursor.SetCell(watched->cellX, watched->cellY);
    return true;
}

void CEvent_Special::CameraAndTalk()
{
    perFrame = 0;
    phaseHook = ENEMY_PHASE_START;
    // Tested before CameraCondition, so that a finished scene is neither counted further nor set
    // back to idle.
    if (runState >= EVENT_FINISHED)
        return;
    if (!CameraCondition()) {
        runState = EVENT_IDLE;
        return;
    }
    runState = EVENT_RUNNING;
    switch (step) {
    case 0:
        if (g_BattleMap.subState != kEnemyRunState)
            return;
        if (!PointCamera()) {
            runState = EVENT_FINISHED;
            gone = 1;
            return;
        }
        step = 1;
        break;
    case 1:
        if (++frames >= kCameraWait)
            step = 2;
        break;
    case 2:
        PlayEventTalk(FindCameraScene(value)->talkId);
        g_BattleMap.mapTalkKind = kEventTalkKind;
        g_BattleMap.subState = kEnemyTalkState;
        step = 3;
        break;
    case 3: step = 4; break;
    case 4:
        CameraSceneAction();
        if (value == SCENE_LEAVE_WAVE)
            step = 5;
        else
            FinishInEnemyPhase();
        break;
    default: FinishInEnemyPhase(); break;
    }
}

// Scenes 9 and 11 have nothing to do after the talk; scene 11 turned the enemies aggressive
// earlier, in PointCamera.
void CEvent_Special::CameraSceneAction()
{
    switch (value) {
    case SCENE_LEAVE: RemoveEnemies(kLeavingEnemy); break;
    case SCENE_LEAVE_WAVE:
        RemoveEnemies(kLeavingEnemy);
        // The enemies just removed still hold their cells in the layers, so a row that needs one
        // of those cells is skipped. Each enemy that is created brings its own message line.
        CreateWave(kLeaveWave, true);
        g_MapCursor.SetCell(kLeaveWaveCameraX, kLeaveWaveCameraY);
        break;
    case SCENE_GUARDIANS: Guardians(); break;
    default: break;
    }
}

void CEvent_Special::FinishInEnemyPhase()
{
    runState = EVENT_FINISHED;
    gone = 1;
    g_BattleMap.subState = kEnemyRunState;
}

// The steps after 0 are separate ifs rather than a switch, so one call can run through several.
// Once the first talk has ended, that same call changes the music, creates the wave and starts the
// second talk, going from step 1 through 2 to 4.
void CEvent_Special::TwoTalks()
{
    if (step == 0) {
        runState = EVENT_IDLE;
        if (StageFlag(FLAG_HORROR_START) >= 1) {
            step = 1;
            PlayReturningTalk(kTalkBeforeWave, false);
        }
        return;
    }
    const bool talkOver = !ReturningTalkRunning();
    if (step == 1 && talkOver) {
        step = 2;
        g_BgmPlayers.Play(BGM_EVENT_HORROR);  // no restart when it already plays
        if (value == SCENE_HORROR)
            CreateWave(kHorrorWave);
        else
            CreateWave(kHorrorWave2);
    }
    if (step == 2) {
        step = 4;
        PlayReturningTalk(kTalkAfterWave, false);
    }
    // Asked afresh, because talkOver was taken before the second talk was started.
    if (step == 4 && !ReturningTalkRunning())
        step = 5;
    if (step == 5) {
        runState = EVENT_FINISHED;
        gone = 1;
    }
}

void CEvent_Special::Escape()
{
    // The event is not marked gone at its end, so this branch serves later calls: they write the
    // victory text again without a second wave.
    if (step >= 6) {
        g_VictoryConditions[kEscapeChapter] = kEscapeVictory;
        runState = EVENT_FINISHED;
        return;
    }
    if (StageFlag(FLAG_CIRCLE_FIRST) != 1) {
        runState = EVENT_IDLE;
        return;
    }
    runState = EVENT_RUNNING;
    // While the flag holds, step goes 0, 2, 3, 4, 5, 6, so the wave comes on the third call and
    // the finish on the fifth. If the flag drops in between, the step is kept and the scene
    // resumes there.
    switch (step) {
    case 2: step = 3; break;
    case 3:
        AnnounceReinforcement();
        if (g_SaveData.difficulty == 2)
            CreateWave(kEscapeWaveHard);
        else
            CreateWave(kEscapeWaveNormal);
        OpenWithdrawalPoints();
        step = 4;
        break;
    case 4: step = 5; break;
    case 5:
        step = 6;
        g_VictoryConditions[kEscapeChapter] = kEscapeVictory;
        runState = EVENT_FINISHED;
        break;
    default: step = 2; break;
    }
}

// All three ids must be in the list, with every copy of them defeated. Presence is tested as well,
// so with 81 and 82 beaten and 83 not yet created, the scene keeps waiting.
void CEvent_Special::VillainsDefeated()
{
    bool all = true;
    for (int32_t id : kVillains) {
        bool present = false;
        for (const CEnemyCharacter* enemy : g_Field.enemies)
            if (enemy && enemy->unitId == id) {
                present = true;
                all = all && enemy->defeated;
            }
        all = all && present;
    }
    if (!all) {
        runState = EVENT_IDLE;
        return;
    }
    SetStageFlag(FLAG_VILLAINS_DEFEATED);
    runState = EVENT_FINISHED;
    gone = 1;
}

// One unfinished house is enough to keep waiting. A stage without houses passes on the first call.
void CEvent_Special::HousesVisited()
{
    for (const CEventBaseObject* event : g_Field.events)
        if (event && event->typeId == EVENT_HOUSE && event->runState != EVENT_FINISHED) {
            runState = EVENT_IDLE;
            return;
        }
    OpenWithdrawalPoints();
    runState = EVENT_FINISHED;
    gone = 1;
}

// The circles are tested in step 0 alone, so the players may step off once the scene has begun.
void CEvent_Special::Circles()
{
    switch (step) {
    case 0:
        runState = EVENT_IDLE;
        if (!CirclesAllHeld())
            return;
        // Raised before the camera wait and the wave, so scenes 7 and 8 can react while this one
        // is still going on.
        SetStageFlag(FLAG_BARRIER_OPEN);
        g_MapCursor.SetCell(kCircleCameraX, kCircleCameraY);
        step = 1;
        break;
    case 1:
        if (++frames >= kCameraWait)
            step = 2;
        break;
    case 2:
        PlayReturningTalk(kCircleTalk, true);
        step = 3;
        break;
    case 3:
        CreateWave(kCircleWave);
        step = 4;
        break;
    default:
        runState = EVENT_FINISHED;
        gone = 1;
        break;
    }
}

// With `blocks` set, RebuildLayers writes CELL_EVENT_BLOCKING for the cell, which refuses walkers,
// flyers and new enemies alike. Once the event is gone, the next rebuild leaves it out and its
// block ends.
void CEvent_Special::Barrier()
{
    blocks = 1;
    visible = 1;
    // It only blocks: it never holds the enemy phase.
    runState = EVENT_IDLE;
    if (step == 0 && StageFlag(FLAG_BARRIER_OPEN) == 1)
        gone = 1;
}

void CEvent_Special::CountPlayerPhases()
{
    perFrame = 0;
    phaseHook = PLAYER_PHASE_START;
    if (runState >= EVENT_FINISHED)
        return;
    // The flag is tested first, so phases before the barrier opens do not count. From 0, the first
    // six counted calls reach 1 to 6 and pass; the seventh makes 7, which is above 6, and the
    // enemies of id 85 turn aggressive.
    if (StageFlag(FLAG_BARRIER_OPEN) == 1 && ++counter > kCirclePhases) {
        MakeAggressive(kStirredEnemy, false);
        runState = EVENT_FINISHED;
        gone = 1;
        return;
    }
    // Counted once per phase: the phase goes on.
    runState = EVENT_IDLE;
}

// Places the rows in order, trying the first cell, then the other, and leaving the enemy out when
// neither is free. The test reads the layers, into which CreateEventEnemy writes at once, so two
// rows of a wave do not end up on one cell.
void CEvent_Special::CreateWave(const WaveEnemy* rows, size_t count, bool announceEach)
{
    for (size_t i = 0; i < count; ++i) {
        const WaveEnemy& row = rows[i];
        int32_t x = row.x;
        int32_t y = row.y;
        if (!g_Field.IsCellFree(x, y)) {
            if (row.altX == kNoAlternative || !g_Field.IsCellFree(row.altX, row.altY))
                continue;
            x = row.altX;
            y = row.altY;
        }
        if (CreateEventEnemy(EventEnemyPlacement(*this, row.enemy, x, y)) && announceEach)
            AnnounceReinforcement();
    }
}

// A guardian starting at (14, 13) tries (14, 14), (14, 15), (16, 15) and (18, 15) in turn.
void CEvent_Special::Guardians()
{
    for (const Guardian& guardian : kGuardians) {
        int32_t x = guardian.x;
        int32_t y = kGuardianRow;
        for (const auto& move : kGuardianSearch) {
            if (g_Field.IsCellFree(x, y))
                break;
            x += move[0];
            y += move[1];
        }
        // A second test is needed because the loop's last move leads to a cell it has not looked
        // at. If that one is taken as well, the guardian does not appear.
        if (g_Field.IsCellFree(x, y))
            CreateEventEnemy(EventEnemyPlacement(*this, guardian.enemy, x, y));
    }
}

void CEvent_Special::Draw()
{
    if (value != SCENE_BARRIER)
        return;
    name.clear();
    description.clear();
    PlaceOnScreen();
    DrawSheetPart(kBarrierU, kBarrierV, kBarrierW, kBarrierH, screenX, screenY - kFieldCellPixels);
}
