// The harness on the game's own hooks: frames stepped headless, the white
// screenshot, repeated boots in one process, a refused second instance, the
// end of the loop at the pump that handles a close, and a process end told
// apart from a return.
#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "game/shell/GameShell.h"
#include "platform/PlatMessage.h"
#include "platform/PlatProcess.h"
#include "tests/platform/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const KestaGameHooks kGame{&GameInit, &GameMain};

std::string TempPng(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(Harness, TenFramesGiveAWhite1280x720Screenshot)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    EXPECT_EQ(h.FrameCount(), 1u);
    EXPECT_EQ(Kesta::GetWindowTitle(), u"Miraveth　ver1.20");
    ASSERT_TRUE(h.Step(10));
    EXPECT_EQ(h.FrameCount(), 11u);

    const std::string path = TempPng("mv_harness_white.png");
    ASSERT_TRUE(h.SaveScreenshot(path));
    const gfxtest::Image shot = gfxtest::ReadPng(path);
    std::filesystem::remove(path);
    ASSERT_EQ(shot.width, 1280u);
    ASSERT_EQ(shot.height, 720u);
    for (uint32_t pixel : shot.argb)
        ASSERT_EQ(pixel, 0xFFFFFFFFu);

    EXPECT_EQ(h.Finish(), 0);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST(Harness, OneProcessBootsTheGameAgainAndAgain)
{
    for (int run = 0; run < 3; ++run) {
        harness::Harness h(kGame);
        ASSERT_TRUE(h.Boot()) << "run " << run;
        ASSERT_TRUE(h.Step(3));
        EXPECT_TRUE(Kesta::IsStarted());
        // The start made the texture and surface managers; the end releases them.
        EXPECT_NE(KestaTexture::GetManager(), nullptr);
        EXPECT_NE(KestaSurface::GetManager(), nullptr);
        EXPECT_EQ(h.Finish(), 0);
        EXPECT_FALSE(Kesta::IsStarted());
        EXPECT_EQ(Kesta::GetWindowHandle(), nullptr);
        EXPECT_EQ(KestaTexture::GetManager(), nullptr);
        EXPECT_EQ(KestaSurface::GetManager(), nullptr);
    }
}

TEST(Harness, ASecondInstanceIsRefusedBeforeItOpensAWindow)
{
    harness::Harness first(kGame);
    ASSERT_TRUE(first.Boot());
    // The lock of the running game, as a second process would meet it.
    std::unique_ptr<plat::InstanceLock> lock;
    EXPECT_EQ(plat::InstanceLock::Acquire(u8"Miraveth　ver1.20", &lock), plat::InstanceLock::Outcome::HeldElsewhere);
    EXPECT_EQ(first.Finish(), 0);

    ASSERT_EQ(plat::InstanceLock::Acquire(u8"Miraveth　ver1.20", &lock), plat::InstanceLock::Outcome::Acquired);
    harness::Harness second(kGame);
    EXPECT_FALSE(second.Boot());
    EXPECT_EQ(second.Finish(), 0);
    ASSERT_EQ(second.MessageBoxes().size(), 1u);
    EXPECT_EQ(second.MessageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(second.MessageBoxes()[0].text, "２重起動は許可されてません");
    EXPECT_EQ(second.MessageBoxes()[0].flags, plat::MSGBOX_ICONERROR);
}

TEST(Harness, ACloseEndsTheLoopAtThePumpThatHandlesIt)
{
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    plat::PostMessage(plat::MSG_CLOSE);
    EXPECT_FALSE(h.Step(1));
    // The frame in progress ended; the next pump took the close and returned
    // false without reaching the frame wait.
    EXPECT_EQ(h.FrameCount(), 3u);
    EXPECT_EQ(h.Finish(), 0);
}

TEST(Harness, AGameThatEndsItsProcessIsToldApartFromOneThatReturns)
{
    harness::Harness returns(kGame);
    ASSERT_TRUE(returns.Boot());
    ASSERT_TRUE(returns.Step(2));
    EXPECT_FALSE(returns.EndedItsProcess());
    EXPECT_EQ(returns.Finish(), 0);
    EXPECT_FALSE(returns.EndedItsProcess()) << "a quit returns from the main function";

    // "-update" starts the program again and ends this process at once.
    harness::Options update;
    update.arguments = {"-update"};
    harness::Harness ends(kGame, update);
    EXPECT_FALSE(ends.Boot());
    EXPECT_TRUE(ends.EndedItsProcess());
    EXPECT_EQ(ends.Finish(), 0);
}

}  // namespace
