// A suite that draws scenes of units over the battle map through the
// headless harness: the shell's fixture game boots once on the generated
// data.bin with the shared images and fonts loaded, and each frame runs the
// battle map's frame around the scene the test hands it.
#pragma once

#include "game/shell/WipeManager.h"
#include "tests/game/unit/UnitTestWorld.h"
#include "tests/harness/DrawRecorder.h"
#include "tests/harness/Harness.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The battle-map frame draws the wipe (kWipeSlot, WipeManager.h) last,
// every frame.

// The shared sprite slot that holds `sprite`; -1 for none.
int SpriteSlotOf(const void* sprite);

class MapDrawScene : public UnitTestWorld {
protected:
    // Boots the game, each frame running `beforeScene` (if any) and then the
    // test's scene, and steps past the uncovering wipe every boot starts with.
    static void BootSuite(void (*beforeScene)() = nullptr);
    static void FinishSuite();

    // A clean world with the players made, the view, help window and cursor
    // at their start and the battle map in `subState`.
    void SetUpMap(int32_t subState);
    void TearDown() override;

    // Draws `scene` in one frame and returns what the frame requested.
    static std::vector<harness::DrawRecord> Frame(std::function<void()> scene);

    static std::unique_ptr<harness::Harness> s_harness;

private:
    static std::function<void()> s_scene;
};
