// Frame pacing on a clock under the test's control: the first frame, a frame
// rate of 0, on-time and late frames in mode 0, the fixed schedule of mode 1,
// and the statistics.
#include "engine/core/Kesta.h"
#include "engine/core/KestaFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kMs = 1000000;  // counter ticks (ns) per millisecond
constexpr uint64_t kRead = 1000;   // each reading moves the clock on by 1 us

// Time moves only when the clock is read (a little) or slept on.
class TestClock final : public KestaClock {
public:
    uint64_t Now() override { return now += kRead; }
    void Sleep(uint32_t ms) override
    {
        sleeps.push_back(ms);
        now += ms * kMs;
    }
    void Work(uint64_t ticks) { now += ticks; }

    uint64_t now = 1000 * kMs;
    std::vector<uint32_t> sleeps;
};

class KestaFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kesta::ResetConfig();
        Kesta::ResetFrameTiming();
        Kesta::SetClock(&clock);
    }
    void TearDown() override
    {
        Kesta::SetClock(nullptr);
        Kesta::ResetFrameTiming();
        Kesta::ResetConfig();
    }

    // One frame: the game works for `work`, then the pump waits.
    uint64_t Frame(uint64_t work)
    {
        clock.Work(work);
        Kesta::SyncFrame();
        return clock.now;
    }

    TestClock clock;
};

constexpr uint64_t kPeriod60 = 1000000000 / 60;

TEST_F(KestaFrameTest, FirstFrameDoesNotWait)
{
    Kesta::SetFrameRate(60);
    Frame(0);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_LT(clock.now, 1000 * kMs + 10 * kRead);
}

TEST_F(KestaFrameTest, FrameRateZeroOnlyYieldsOncePerFrame)
{
    for (uint8_t mode : {0, 1}) {
        Kesta::ResetFrameTiming();
        clock.sleeps.clear();
        Kesta::SetFrameRate(0);
        Kesta::SetFrameTimingMode(mode);
        const uint64_t start = Frame(0);
        for (int i = 0; i < 3; ++i)
            Frame(kMs);
        EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{0, 0, 0})) << int(mode);
        EXPECT_LT(clock.now - start, 3 * kMs + 20 * kRead) << int(mode);
    }
}

TEST_F(KestaFrameTest, Mode0SleepsToTwoMillisecondsBeforeTheEndThenSpins)
{
    Kesta::SetFrameRate(60);
    const uint64_t t0 = Frame(0);
    // 5 ms of work leave 11.67 ms: 11 whole ms, so 9 are slept.
    const uint64_t t1 = Frame(5 * kMs);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{9});
    EXPECT_GE(t1 - t0, kPeriod60);
    EXPECT_LE(t1 - t0, kPeriod60 + 2 * kRead);
}

TEST_F(KestaFrameTest, Mode0SpinsWithoutSleepingWhenThreeMillisecondsOrLessRemain)
{
    Kesta::SetFrameRate(60);
    const uint64_t t0 = Frame(0);
    const uint64_t t1 = Frame(kPeriod60 - 3 * kMs - 500000);  // 3.5 ms left: 3 whole ms
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_GE(t1 - t0, kPeriod60);
    EXPECT_LE(t1 - t0, kPeriod60 + 2 * kRead);
}

TEST_F(KestaFrameTest, Mode0LateFrameDoesNotWaitAndTheRhythmMovesOn)
{
    Kesta::SetFrameRate(60);
    Frame(0);
    const uint64_t late = Frame(25 * kMs);
    EXPECT_TRUE(clock.sleeps.empty());
    // The next frame is measured from the late one's end: not caught up.
    const uint64_t next = Frame(kMs);
    EXPECT_GE(next - late, kPeriod60);
    EXPECT_LE(next - late, kPeriod60 + 2 * kRead);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{13});
}

TEST_F(KestaFrameTest, Mode1KeepsItsScheduleThroughALateFrame)
{
    Kesta::SetFrameRate(60);
    Kesta::SetFrameTimingMode(1);
    const uint64_t second = Frame(0);
    const uint64_t frequency = Kesta::GetPerformanceFrequency();
    auto due = [&](uint64_t k) { return second + k * frequency / 60; };
    EXPECT_LE(Frame(kMs) - due(1), 2 * kRead);
    EXPECT_GE(clock.now, due(1));
    // Frame 2 runs 10 ms late and does not wait; frame 3 is still due on time.
    EXPECT_GE(Frame(kPeriod60 + 10 * kMs), due(2));
    const size_t sleepsBefore = clock.sleeps.size();
    const uint64_t t3 = Frame(kMs);
    EXPECT_GE(t3, due(3));
    EXPECT_LE(t3 - due(3), 2 * kRead);
    EXPECT_EQ(clock.sleeps.size(), sleepsBefore + 1);
}

TEST_F(KestaFrameTest, Mode1StartsANewSecondAfterFrameRateFrames)
{
    Kesta::SetFrameRate(4);
    Kesta::SetFrameTimingMode(1);
    const uint64_t second = Frame(0);
    const uint64_t frequency = Kesta::GetPerformanceFrequency();
    // Frames 1, 2, 3 of the first second, then 0, 1 of the next.
    const uint64_t due[] = {second + frequency / 4, second + frequency / 2, second + 3 * frequency / 4,
                            second + frequency, second + frequency + frequency / 4};
    for (uint64_t d : due) {
        const uint64_t t = Frame(kMs);
        EXPECT_GE(t, d);
        EXPECT_LE(t - d, 2 * kRead);
    }
}

TEST_F(KestaFrameTest, StatisticsOfEachWholeSecond)
{
    Kesta::SetFrameRate(60);
    EXPECT_EQ(Kesta::GetFrameStatistics().frameRate, 0u);
    Frame(0);
    for (int i = 0; i < 60; ++i) {
        Kesta::Add2DPolygonCount(10);
        Kesta::Add3DPolygonCount(3);
        Frame(kMs);
    }
    const KestaFrameStatistics stats = Kesta::GetFrameStatistics();
    EXPECT_EQ(stats.frameRate, 60u);
    EXPECT_EQ(stats.polygons2DPerFrame, 10u);
    EXPECT_EQ(stats.polygons3DPerFrame, 3u);
}

TEST_F(KestaFrameTest, StatisticsFollowSlowFrames)
{
    Kesta::SetFrameRate(60);
    Frame(0);
    for (int i = 0; i < 30; ++i)
        Frame(40 * kMs);  // 25 frames a second
    EXPECT_EQ(Kesta::GetFrameStatistics().frameRate, 25u);
}

}  // namespace
