// The scripted chapter scenes: talks with camera moves, reinforcement
// waves, a music change, enemies leaving or turning aggressive, a barrier,
// withdrawal points opening, a changed victory text and defeat. `value`
// picks the scene; the scenes meet the switches and the reinforcement
// points only through the stage flags of StageFlagIndex.
#pragma once

#include "game/field/CEventEnemyCreate.h"
#include "game/field/EventKinds.h"

#include <cstdint>

struct WaveEnemy;

class CEvent_Special final : public CEventKind<EVENT_SCRIPTED> {
public:
    void Update() override;
    void Draw() override;

private:
    // Scenes 0 and 9-12: camera, a 60-frame wait, a talk in the enemy
    // phase, then the scene's action.
    void CameraAndTalk();
    bool CameraCondition();
    // Points the camera for the scene; false when its enemy is missing.
    bool PointCamera();
    void CameraSceneAction();
    void FinishInEnemyPhase();
    // Scenes 2 and 13: two talks around a wave and the horror music.
    void TwoTalks();
    void Escape();
    void VillainsDefeated();
    void HousesVisited();
    void Circles();
    void Barrier();
    void CountPlayerPhases();
    void Guardians();
    void CreateWave(const WaveEnemy* rows, size_t count, bool announceEach);
    template <size_t N>
    void CreateWave(const WaveEnemy (&rows)[N], bool announceEach = false)
    {
        CreateWave(rows, N, announceEach);
    }
};

// Every withdrawal point opens and shows.
void OpenWithdrawalPoints();
