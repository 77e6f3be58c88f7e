// A test that boots the shell's fixture game of its own on an archive, and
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

#include <gtest/gtest.h>

#include <string>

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
