// The reinforcement point: at turn ends it brings enemies onto the map by
// one of its built-in scripts, and the enemy creation that the scripted
// scenes share with it.
#pragma once

#include "game/field/EventKinds.h"
#include "game/field/StageFile.h"

#include <cstdint>

class CEnemyCharacter;
struct ReinforcementRow;

// Stage flags with a fixed meaning. The kinds meet only through these.
enum StageFlagIndex : int32_t {
    FLAG_STAIRS_OPEN = 2,          // reinforcement script 1
    FLAG_STAIRS_SECOND = 39,       // reinforcement script 19
    FLAG_STAIRS_THIRD = 40,        // reinforcement scripts 18 and 39
    FLAG_VILLAINS_DEFEATED = 23,   // set by scene 4
    FLAG_HORROR_START = 33,        // set by other events; starts scenes 2 and 13
    FLAG_CIRCLE_FIRST = 50,        // 50-52: a player stands on magic circle 0-2
    FLAG_CIRCLE_COUNT = 3,
    FLAG_BARRIER_OPEN = 53,        // set by scene 6 once all three circles were held
    FLAG_SWITCH_FIRST = 60,        // 60-63: detonator switch 0-3 is held
    FLAG_SWITCH_COUNT = 4,
};

// Marks an enemy that takes the AI mode of the event that creates it.
constexpr int32_t kAiModeFromEvent = -1;

// What a script or a wave says of one new enemy.
struct EnemySpawn {
    int32_t type;
    int32_t item;
    int32_t item2;  // 0: none
    float level;
    int32_t aiMode;  // or kAiModeFromEvent
    float aiParam;
};

// The placement record an event hands to CField::CreateEnemy: the spawn's
// values, the cell, and the words the event copies from its own placement.
CObjectChip EventEnemyPlacement(const CEventBaseObject& source, const EnemySpawn& spawn, int32_t x, int32_t y);
// Creates the enemy and writes it into the unit layers at once, so the next
// enemy of the same call sees the cell taken. Null when nothing was made or
// the cell lies off the map.
CEnemyCharacter* CreateEventEnemy(const CObjectChip& placement);
// The message line "敵の増援が出現！".
void AnnounceReinforcement();

class CEventEnemyCreate final : public CEventKind<EVENT_REINFORCEMENT> {
public:
    void Rearm() override;
    void Update() override;
    void Draw() override;

private:
    // Step 4: the script of `value`; true when an enemy was created.
    bool RunScript();
    bool SpawnRow(const ReinforcementRow& row);
};
