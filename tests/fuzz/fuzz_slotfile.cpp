// Arbitrary bytes as a slot file loaded by the game on a reset game whose
// chapter 2 stage is a small fixture: the load never crashes or reads
// outside a list; it either ends the process (recorded, not taken) or
// leaves every inventory index inside its side's item list and every item
// of the enemies and third faction with a holder of the rebuilt unit list.
#include "engine/file/KestaFile.h"
#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/field/StageWriter.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/ChapterFlow.h"
#include "game/shell/SceneDispatcher.h"
#include "game/unit/CEnemyCharacter.h"
#include "game/unit/CItemPool.h"
#include "game/unit/COtherCharacter.h"
#include "game/unit/CPlayerCharacter.h"
#include "game/unit/PlayerBonds.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatProcess.h"
#include "tests/fuzz/FuzzSaveFolder.h"
#include "tests/game/field/StageFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct ProcessEnded {};

void ThrowProcessEnded(int) { throw ProcessEnded{}; }

// The fixture stage's folder, mounted as slot 0's loose files; the current
// folder stays (libFuzzer reads its corpus folders relative to it).
void MountStageFolder()
{
    char dir[] = "/tmp/mv_fuzz_slot_XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    static std::string root = dir;
    std::atexit([] { std::filesystem::remove_all(root); });
    std::filesystem::create_directories(root + "/stage");
    const std::vector<uint8_t> stage = WriteStageFile(stagetest::EveryKindStage());
    for (const char* name : {"/stage/2_0.dsm", "/stage/2_0_h.dsm"})
        std::ofstream(root + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(stage.data()), static_cast<std::streamsize>(stage.size()));
    if (!KestaFile::Initialize())
        std::abort();
    KestaFile::SetPackFile(0, root.c_str(), "none.bin");
}

void ResetGame()
{
    ResetField();
    g_ItemPool.Reset();
    g_BattleMap = CBattleMap();
    g_MapCursor = CMapCursor();
    ResetChapterFlow();
    ClearPairSortieCounts();
    g_BgmPlayers.currentId = 0;
    g_Scene = SCENE_TITLE;
    g_SaveData.InitStatic();
}

template <class Unit>
void CheckInventories(const std::vector<Unit*>& units, size_t items)
{
    for (const Unit* unit : units)
        for (int32_t index : unit->items)
            if (index < -1 || index >= static_cast<int32_t>(items))
                std::abort();
}

void CheckHolders(const CItemPool::ItemList& items, size_t units)
{
    for (const auto& item : items)
        if (item->holder < 0 || item->holder >= static_cast<int32_t>(units))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSaveFolder folder({"save00.dat"});
    static const bool started = [] {
        MountStageFolder();
        plat::SetProcessEndHook(&ThrowProcessEnded);
        return true;
    }();
    (void)started;
    static std::vector<plat::MessageBoxRecord> boxes;
    plat::SetMessageBoxRecorder(&boxes);
    boxes.clear();
    folder.Store(data, size);
    ResetGame();
    g_Field.CreatePlayers();
    RestorePartyAfterBattle();
    g_SaveData.difficulty = 1;
    bool ended = false;
    try {
        g_SaveData.LoadSlot();
    } catch (const ProcessEnded&) {
        ended = true;
        if (boxes.size() != 1)
            std::abort();
    }
    if (!ended) {
        CheckInventories(g_Field.players, g_ItemPool.playerItems.size());
        CheckInventories(g_Field.enemies, g_ItemPool.enemyItems.size());
        CheckInventories(g_Field.others, g_ItemPool.otherItems.size());
        CheckHolders(g_ItemPool.enemyItems, g_Field.enemies.size());
        CheckHolders(g_ItemPool.otherItems, g_Field.others.size());
    }
    ResetField();
    g_ItemPool.Reset();
    return 0;
}
