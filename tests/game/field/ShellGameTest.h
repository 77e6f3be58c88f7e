// The shell's fixture game on an archive: booted once for a suite
// (BootShellGame, FinishShellGame), or by each test of a ShellGameTest, which
// after it puts the field, the game shell, the view, the cursor and the
// battle map back to their start.
#pragma once

#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/Harness.h"

#include "game/battle/CBattleMap.h"
#include "game/battle/CMapCursor.h"
#include "game/field/CField.h"
#include "game/shell/GameShell.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

// Loads the shared sprite slots `indices` (in the table's order).
inline void LoadSpriteSlots(std::initializer_list<int> indices)
{
    for (const SharedFile& s : kSharedSpriteSlots)
        if (std::find(indices.begin(), indices.end(), s.index) != indices.end())
            LoadSpriteSlot(s.index, s.file, s.capacity);
}

// The fixture game booted on `archive` with `frame` run each frame; null,
// with the failure recorded, when it does not boot.
inline std::unique_ptr<harness::Harness> BootShellGame(const std::string& archive, std::function<void()> frame)
{
    shelltest::ShellFixture::UseArchive(archive);
    shelltest::ShellFixture::frame = std::move(frame);
    auto game = std::make_unique<harness::Harness>(shelltest::ShellFixture::kGame);
    if (!game->Boot()) {
        ADD_FAILURE() << "the fixture game did not boot on " << archive;
        return nullptr;
    }
    return game;
}

// Drops the frame hook, ends `game` if there is one (expecting a clean end)
// and resets the game shell.
inline void FinishShellGame(std::unique_ptr<harness::Harness>& game)
{
    shelltest::ShellFixture::frame = nullptr;
    if (game) {
        EXPECT_EQ(game->Finish(), 0);
    }
    game.reset();
    ResetGameShell();
}

class ShellGameTest : public ::testing::Test {
protected:
    // Boots with no frame hook on the archive at `archive`.
    void BootOn(const std::string& archive)
    {
        shelltest::ShellFixture::UseArchive(archive);
        shelltest::ShellFixture::frame = nullptr;
        ASSERT_TRUE(h.Boot());
    }
    // Ends the game (expecting a clean end) and resets what the test touched.
    void FinishAndReset()
    {
        shelltest::ShellFixture::frame = nullptr;
        EXPECT_EQ(h.Finish(), 0);
        ResetField();
        ResetGameShell();
        g_MapScroll = CMapScroll();
        g_MapCursor = CMapCursor();
        g_BattleMap = CBattleMap();
    }

    harness::Harness h{shelltest::ShellFixture::kGame};
};
