// Frame pacing. Mode 0 measures each frame from the end of the previous
// frame's wait, so a late frame shifts the rhythm; mode 1 keeps a fixed
// schedule of frame k due at the start of the second + k x frequency / rate.
// A wait sleeps while more than 3 ms remain (to 2 ms before the end, as the
// sleep may overshoot by a millisecond) and spins on the counter for the
// rest. The frame lock guards the timing state but is never held while
// waiting.
#include "engine/core/KestaFrame.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/Kesta.h"
#include "platform/PlatClock.h"

namespace Kesta {
namespace {

// Sleeps only while more than this many milliseconds remain.
constexpr uint64_t kSleepThresholdMs = 3;
// ...and wakes this many milliseconds before the end.
constexpr uint64_t kSleepMarginMs = 2;

class PlatformClock final : public KestaClock {
public:
    uint64_t Now() override { return plat::CounterNow(); }
    void Sleep(uint32_t ms) override { plat::SleepMs(ms); }
};

PlatformClock g_platformClock;
KestaClock* g_clock = &g_platformClock;

struct Schedule {
    bool hasFrame = false;
    uint64_t previousEnd = 0;  // mode 0: when the previous frame's wait ended
    uint64_t secondStart = 0;  // mode 1: when the current second began
    uint32_t frameIndex = 0;   // mode 1: the frame's index within the second
};

struct Measure {
    bool running = false;
    uint64_t start = 0;
    uint32_t frames = 0;
    uint64_t polygons2D = 0;
    uint64_t polygons3D = 0;
    KestaFrameStatistics last;
};

Schedule g_schedule;
Measure g_measure;

CCriticalSection& Lock() { return KestaLock(KestaLockId::FrameTiming); }

// Waits from `now` until the counter reaches `due`.
void WaitUntil(uint64_t now, uint64_t due)
{
    const uint64_t remainingMs = (due - now) * 1000 / GetPerformanceFrequency();
    if (remainingMs > kSleepThresholdMs)
        g_clock->Sleep(static_cast<uint32_t>(remainingMs - kSleepMarginMs));
    while (g_clock->Now() < due) {
    }
}

// The frame's time, after its wait.
uint64_t PaceMode0(const Schedule& s)
{
    const uint64_t now = g_clock->Now();
    const int64_t elapsed = static_cast<int64_t>(now - s.previousEnd);
    const uint64_t period = GetFramePeriod();
    if (elapsed >= 0 && static_cast<uint64_t>(elapsed) < period)
        WaitUntil(now, s.previousEnd + period);
    return g_clock->Now();
}

uint64_t PaceMode1(Schedule* s)
{
    const uint64_t frequency = GetPerformanceFrequency();
    const uint32_t rate = GetFrameRate();
    const uint64_t due = s->secondStart + uint64_t{s->frameIndex} * frequency / rate;
    const uint64_t now = g_clock->Now();
    if (now < due)
        WaitUntil(now, due);
    s->frameIndex = (s->frameIndex + 1) % rate;
    if (s->frameIndex == 0)
        s->secondStart += frequency;
    return g_clock->Now();
}

// Waits as the schedule says and returns the frame's time and next schedule.
uint64_t Pace(Schedule* s)
{
    if (!s->hasFrame) {
        s->hasFrame = true;
        s->secondStart = g_clock->Now();
        s->frameIndex = 1;
        return s->secondStart;
    }
    if (GetFrameRate() == 0) {
        // No pacing, in either mode: only give the processor away once.
        g_clock->Sleep(0);
        return g_clock->Now();
    }
    return GetFrameTimingMode() == 1 ? PaceMode1(s) : PaceMode0(*s);
}

uint32_t RoundedRate(uint64_t frames, uint64_t elapsed, uint64_t frequency)
{
    return static_cast<uint32_t>((frames * frequency + elapsed / 2) / elapsed);
}

// Counts the frame; once a whole second has passed, computes the figures of
// that second and starts the next.
void CountFrame(uint64_t frameTime)
{
    Measure& m = g_measure;
    if (!m.running) {
        m.running = true;
        m.start = frameTime;
        return;
    }
    ++m.frames;
    const uint64_t elapsed = frameTime - m.start;
    const uint64_t frequency = GetPerformanceFrequency();
    if (elapsed < frequency)
        return;
    m.last.frameRate = RoundedRate(m.frames, elapsed, frequency);
    m.last.polygons2DPerFrame = static_cast<uint32_t>(m.polygons2D / m.frames);
    m.last.polygons3DPerFrame = static_cast<uint32_t>(m.polygons3D / m.frames);
    m.frames = 0;
    m.polygons2D = m.polygons3D = 0;
    m.start = frameTime;
}

}  // namespace

void SyncFrame()
{
    Schedule schedule;
    {
        CCriticalSection::LeaveOnUnwind guard(Lock());
        schedule = g_schedule;
    }
    const uint64_t frameTime = Pace(&schedule);
    schedule.previousEnd = frameTime;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    g_schedule = schedule;
    CountFrame(frameTime);
}

void ResetFrameTiming()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    g_schedule = Schedule();
    g_measure = Measure();
}

void Add2DPolygonCount(uint32_t count)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    g_measure.polygons2D += count;
}

void Add3DPolygonCount(uint32_t count)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    g_measure.polygons3D += count;
}

uint64_t Get3DPolygonCount()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    return g_measure.polygons3D;
}

KestaFrameStatistics GetFrameStatistics()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    return g_measure.last;
}

void SetClock(KestaClock* clock) { g_clock = clock ? clock : &g_platformClock; }

KestaClock& GetClock() { return *g_clock; }

uint32_t GetTickMs() { return static_cast<uint32_t>(g_clock->Now() / (GetPerformanceFrequency() / 1000)); }

}  // namespace Kesta
