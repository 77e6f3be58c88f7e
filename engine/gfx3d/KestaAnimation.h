// Keyframe curves of the 3D subsystem: scalar functions of time given by
// keys, held in a fixed table of slots from the engine's start-up to its
// shutdown. A curve is addressed by its slot number; -1 means none, and so
// does any number that is not a slot in use.
#pragma once

#include <cstdint>

// One key. The keys of a curve are linked in a ring: key 0's previous is the
// last key and the last key's next is key 0.
struct KestaAnimationKey {
    float time;
    float value;
    uint8_t inTangentGiven;
    uint8_t outTangentGiven;
    float inTangent;
    float outTangent;
    KestaAnimationKey* previous;
    KestaAnimationKey* next;
};

// One curve slot, all zero while free.
struct KestaAnimationCurve {
    uint8_t inUse;
    float* coefficients;  // of the polynomial mode; nothing fills them
    KestaAnimationKey* keys;
    uint32_t keyCount;
    float firstTime;
    float lastTime;
    uint32_t lastFound;  // the key the last search found; where the next one looks first
};

// The interpolation modes of GetValue; any other mode gives the default.
enum KestaAnimationMode : int32_t {
    KESTA_ANIMATION_STEP = 0,
    KESTA_ANIMATION_LINEAR = 1,
    KESTA_ANIMATION_POLYNOMIAL = 2,
    KESTA_ANIMATION_SPLINE = 3,
};

namespace KestaAnimation {

constexpr uint32_t kDefaultSlotCount = 65536;

// The slot count the next Initialize allocates; 0 (the start) means
// kDefaultSlotCount. Tests use small tables.
void SetSlotCount(uint32_t count);
// Allocates the curve slots; true unless memory runs out.
bool Initialize();
// Frees every curve and the table.
void Finalize();
// 0 while the module is not started.
uint32_t GetSlotCount();

// A curve of `keyCount` zeroed keys in the first free slot; -1 when the
// table is full, not started, the count is 0 or memory runs out.
int32_t Create(uint32_t keyCount);
// Writes key `index` modulo the key count and refreshes the first and last
// times. Keys are expected in rising time order.
void SetKey(int32_t slot, uint32_t index, float time, float value, bool inTangentGiven, bool outTangentGiven,
            float inTangent, float outTangent);
// The curve's value at `time` in `mode`; `fallback` for no curve, another
// mode, a time no interval holds, or a result that is not a number (keys
// with such times).
float GetValue(int32_t slot, float time, int32_t mode, float fallback);
// Frees the curve when the slot is in use.
void Release(int32_t slot);
// Frees the slot's arrays and clears it; false when it was not in use.
bool FreeSlot(int32_t slot);
// The slot's record while it is in use, else null.
const KestaAnimationCurve* GetCurve(int32_t slot);

// The key that starts the interval holding `time`, or null when the search
// finds none (keys out of order, a time that is not a number). Never reads
// past the last of the `count` keys.
const KestaAnimationKey* FindKey(const KestaAnimationKey* keys, float time, uint32_t count);
// The four cubic Hermite weights at s.
void HermiteBasis(float s, float* h1, float* h2, float* h3, float* h4);
// The computed out tangent of `start` and in tangent of `end` for the
// interval between them; the plain difference of the values when the
// neighbouring keys give no time span to divide by.
float TangentAtStart(const KestaAnimationKey* start, const KestaAnimationKey* end);
float TangentAtEnd(const KestaAnimationKey* start, const KestaAnimationKey* end);

}  // namespace KestaAnimation
