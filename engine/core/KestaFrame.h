// Frame pacing and the frame statistics. The pacing reads a clock that
// tests replace; the engine's own is the platform's monotonic counter.
#pragma once

#include <cstdint>

// A counter with the frequency of Kesta::GetPerformanceFrequency, and sleeps.
class KestaClock {
public:
    virtual ~KestaClock() = default;
    virtual uint64_t Now() = 0;
    // At least `ms` milliseconds; 0 only yields the processor.
    virtual void Sleep(uint32_t ms) = 0;
};

// Diagnostic figures of the last whole measuring second.
struct KestaFrameStatistics {
    uint32_t frameRate = 0;         // frames per second, rounded
    uint32_t polygons2DPerFrame = 0;
    uint32_t polygons3DPerFrame = 0;
};

namespace Kesta {

// Waits out the rest of the frame period (see KestaFrame.cpp).
void SyncFrame();
// Forgets the previous frame: the next SyncFrame waits for nothing.
void ResetFrameTiming();

void Add2DPolygonCount(uint32_t count);
void Add3DPolygonCount(uint32_t count);
// The 3D triangles counted since the statistics last rolled over.
uint64_t Get3DPolygonCount();
KestaFrameStatistics GetFrameStatistics();

// The clock of the pacing and of the pump's sleeps; null returns to the
// platform's own. The clock must outlive its use.
void SetClock(KestaClock* clock);
KestaClock& GetClock();
// The clock's time in milliseconds, wrapping at 2^32.
uint32_t GetTickMs();

}  // namespace Kesta
