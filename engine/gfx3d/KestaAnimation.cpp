/*
 * Stores keyframe curves in a slot table and evaluates them at a given time. Initialize must
 * allocate the table before Create can claim a slot; SetKey then fills the keys, and GetValue
 * clamps the time, finds the interval around it and interpolates. Slot numbers pass through
 * CurveAt, which turns bad ones into null. GetValue also writes to the curve, since it remembers
 * the last interval searched, so even reading a curve changes shared state.
 */
#include "engine/gfx3d/KestaAnimation.h"

#include "engine/core/KestaMemory.h"
#include "engine/core/KestaSlotTable.h"

#include <cmath>

namespace KestaAnimation {
namespace {

KestaSlotTable<KestaAnimationCurve> g_slots;
uint32_t g_configuredCount = 0;

// The slot's record when `slot` names a slot in use. Values read from model
// files reach here, so every other number acts as -1.
KestaAnimationCurve* CurveAt(int32_t slot)
{
    if (slot < 0 || uint32_t(slot) >= g_slots.Count())
        return nullptr;
    KestaAnimationCurve& curve = g_slots[uint32_t(slot)];
    return curve.inUse ? &curve : nullptr;
}

float Interpolate(const KestaAnimationCurve& curve, const KestaAnimationKey& k, float t, int32_t mode,
                  float fallback)
{
    // The fraction s runs from 0 at k to 1 at k1. With equal values it stays 0, so the spline mode
    // also holds k.value there, whatever the tangents are.
    const KestaAnimationKey& k1 = *k.next;
    const float span = k1.time - k.time;
    // Equal values need no fraction; two keys at one time give none either.
    const float s = (k.value != k1.value && span != 0.0f) ? (t - k.time) / span : 0.0f;
    switch (mode) {
    case KESTA_ANIMATION_STEP:
        return k.value;
    case KESTA_ANIMATION_LINEAR:
        return (k1.value - k.value) * s + k.value;
    case KESTA_ANIMATION_POLYNOMIAL: {
        // Newton's nested form over all the keys, not just this interval. With coefficients 1, 2,
        // 3 and keys at 0, 1, 2, t = 1.5 gives 3, then 3 * 0.5 + 2 = 3.5, then 3.5 * 1.5 + 1 =
        // 6.25.
        const uint32_t n = curve.keyCount;
        float r = curve.coefficients[n - 1];
        for (uint32_t j = n - 1; j-- > 0;)
            r = r * (t - curve.keys[j].time) + curve.coefficients[j];
        return r;
    }
    case KESTA_ANIMATION_SPLINE: {
        float h1, h2, h3, h4;
        HermiteBasis(s, &h1, &h2, &h3, &h4);
        // Tangents are value changes over the whole interval, not per unit of time, because s is
        // already divided by the span.
        const float t0 = k.outTangentGiven ? k.outTangent : TangentAtStart(&k, &k1);
        const float t1 = k1.inTangentGiven ? k1.inTangent : TangentAtEnd(&k, &k1);
        return k.value * h1 + k1.value * h2 + h3 * t0 + h4 * t1;
    }
    default:
        return fallback;
    }
}

// The interval the last search found, or the one after it, when the time
// lies strictly inside it: for keys in order the search finds no other, and
// a model's time mostly moves by less than one key from frame to frame.
const KestaAnimationKey* CachedInterval(const KestaAnimationCurve& curve, float time)
{
    // Both bounds are strict, so a time exactly on a key goes to FindKey and gets the same answer
    // whatever was cached. A new curve starts with intervals 0 and 1.
    for (uint32_t i = curve.lastFound; i < curve.lastFound + 2 && i + 1 < curve.keyCount; ++i)
        if (curve.keys[i].time < time && time < curve.keys[i + 1].time)
            return &curve.keys[i];
    return nullptr;
}

}  // namespace

void SetSlotCount(uint32_t count) { g_configuredCount = count; }

bool Initialize()
{
    if (g_configuredCount == 0)
        g_configuredCount = kDefaultSlotCount;
    return g_slots.Allocate(g_configuredCount);
}

void Finalize()
{
    // The curves go first, because the table's records hold the only pointers to their arrays.
    for (uint32_t i = 0; i < g_slots.Count(); ++i)
        FreeSlot(int32_t(i));
    g_slots.Free();
}

uint32_t GetSlotCount() { return g_slots.Count(); }

int32_t Create(uint32_t keyCount)
{
    if (keyCount == 0)
        return -1;
    for (uint32_t i = 0; i < g_slots.Count(); ++i) {
        KestaAnimationCurve& curve = g_slots[i];
        if (curve.inUse)
            continue;
        auto* keys = static_cast<KestaAnimationKey*>(Kesta::MemAlloc(sizeof(KestaAnimationKey) * size_t(keyCount)));
        auto* coefficients = static_cast<float*>(Kesta::MemAlloc(sizeof(float) * size_t(keyCount)));
        // Either array may have been allocated, so both are released. The slot is written only
        // after both succeed, so a failure leaves it free.
        if (!keys || !coefficients) {
            Kesta::MemFree(keys);
            Kesta::MemFree(coefficients);
            return -1;
        }
        for (uint32_t k = 0; k < keyCount; ++k) {
            // Adding keyCount before subtracting 1 keeps the unsigned index from wrapping: with 3
            // keys, key 0 gets previous (0 + 3 - 1) % 3 = 2. The links point into this array, so
            // it cannot be moved without relinking.
            keys[k].next = &keys[(k + 1) % keyCount];
            keys[k].previous = &keys[(k + keyCount - 1) % keyCount];
        }
        curve = KestaAnimationCurve{1, coefficients, keys, keyCount, 0.0f, 0.0f, 0};
        return int32_t(i);
    }
    return -1;
}

void SetKey(int32_t slot, uint32_t index, float time, float value, bool inTangentGiven, bool outTangentGiven,
            float inTangent, float outTangent)
{
    KestaAnimationCurve* curve = CurveAt(slot);
    if (!curve)
        return;
    KestaAnimationKey& key = curve->keys[index % curve->keyCount];
    key.time = time;
    key.value = value;
    key.inTangentGiven = inTangentGiven ? 1 : 0;
    key.outTangentGiven = outTangentGiven ? 1 : 0;
    key.inTangent = inTangent;
    key.outTangent = outTangent;
    // Taken from the end keys on each call, so keys may be written in any order. Until the last
    // key is set, lastTime is 0 and GetValue returns that key's value for any positive time.
    curve->firstTime = curve->keys[0].time;
    curve->lastTime = curve->keys[curve->keyCount - 1].time;
}

float GetValue(int32_t slot, float time, int32_t mode, float fallback)
{
    KestaAnimationCurve* curve = CurveAt(slot);
    if (!curve)
        return fallback;
    // The lower limit is time 0, not firstTime.
    if (time <= 0.0f)
        return curve->keys[0].value;
    if (time >= curve->lastTime)
        return curve->keys[curve->keyCount - 1].value;
    const KestaAnimationKey* k = CachedInterval(*curve, time);
    if (!k) {
        k = FindKey(curve->keys, time, curve->keyCount);
        if (!k)
            return fallback;
        // Stored as an index for CachedInterval, which tests the key times again, so a stale value
        // costs a search but gives no wrong interval.
        curve->lastFound = uint32_t(k - curve->keys);
    }
    // Keys with times that are not numbers make the fraction or a tangent
    // one; such a result means nothing.
    const float value = Interpolate(*curve, *k, time, mode, fallback);
    return std::isnan(value) ? fallback : value;
}

void Release(int32_t slot)
{
    if (CurveAt(slot))
        FreeSlot(slot);
}

bool FreeSlot(int32_t slot)
{
    KestaAnimationCurve* curve = CurveAt(slot);
    if (!curve)
        return false;
    // The record is cleared after both frees, so a second call finds the slot unused and cannot
    // free the arrays twice.
    Kesta::MemFree(curve->keys);
    Kesta::MemFree(curve->coefficients);
    *curve = KestaAnimationCurve{};
    return true;
}

const KestaAnimationCurve* GetCurve(int32_t slot) { return CurveAt(slot); }

// Binary search in which both ends of an interval count as inside, so a time on a key may return
// the interval before it. With keys at 0, 1, 2, 3, time 2 first tests key 1 and returns it, since
// 2 is not past key 2.
const KestaAnimationKey* FindKey(const KestaAnimationKey* keys, float time, uint32_t count)
{
    if (count == 0)
        return nullptr;
    if (keys[0].time >= time)
        return &keys[0];
    if (time >= keys[count - 1].time)
        return &keys[count - 1];
    int64_t low = 0;
    int64_t high = int64_t(count) - 1;
    while (low <= high) {
        const int64_t mid = low + (high - low) / 2;
        if (keys[mid].time > time)
            high = mid - 1;
        else if (mid + 1 >= int64_t(count))
            return nullptr;  // keys out of order: the last key starts no interval
        else if (time > keys[mid + 1].time)
            low = mid + 1;
        else
            return &keys[mid];
    }
    return nullptr;
}

// h1 and h2 weight the end values and sum to 1; h3 and h4 weight the start and end tangents. At s
// = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
void HermiteBasis(float s, float* h1, float* h2, float* h3, float* h4)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    *h2 = 3.0f * s2 - 2.0f * s3;
    *h1 = 1.0f - *h2;
    *h4 = s3 - s2;
    *h3 = s3 - 2.0f * s2 + s;
}

// Takes the value change from the key before `start` to `end` and scales it to this interval's
// share of the time. With keys (0, 0), (1, 5), (3, 6), the tangent at the middle one is 2 / 3 * 6
// = 4. In a two-key curve the ring makes `previous` the end key itself, so the span is 0 and the
// plain difference is used.
float TangentAtStart(const KestaAnimationKey* start, const KestaAnimationKey* end)
{
    const float d = end->value - start->value;
    const KestaAnimationKey* p = start->previous;
    if (!p)
        return d;
    const float span = end->time - p->time;
    if (span == 0.0f)
        return d;
    return (end->time - start->time) / span * (end->value - p->value);
}

// The same scaling, from `start` to the key after `end`: times 0, 1, 4 with outer values 0 and 8
// give 1 / 4 * 8 = 2.
float TangentAtEnd(const KestaAnimationKey* start, const KestaAnimationKey* end)
{
    const float d = end->value - start->value;
    const KestaAnimationKey* q = end->next;
    if (!q)
        return d;
    const float span = q->time - start->time;
    if (span == 0.0f)
        return d;
    return (end->time - start->time) / span * (q->value - start->value);
}

}  // namespace KestaAnimation
