/*
 * Evaluates an object's position, scale and rotation at a given time from curves and rotation
 * keys. Position and scale each use three curves; rotation uses one curve whose value is a
 * fractional index into an array of quaternions. A channel without its data falls back to the rest
 * value the caller passes. EvaluateChannels gives the separate parts, and EvaluateMatrix joins
 * them into one matrix. The object releases the curves it holds when they are replaced and when it
 * is destroyed.
 */
#include "engine/gfx3d/CAnimation.h"

#include "engine/gfx3d/KestaAnimation.h"

#include <cmath>
#include <cstring>

namespace {

// Reads the three curves into `out` when all three exist.
bool ReadAxes(const int32_t curves[3], float time, int32_t mode, float fallback, CVector3& out)
{
    // All three curves are looked up before anything is written, so a channel with one missing
    // leaves the output alone and the caller puts in the whole rest value.
    for (int i = 0; i < 3; ++i)
        if (!KestaAnimation::GetCurve(curves[i]))
            return false;
    out.Set(KestaAnimation::GetValue(curves[0], time, mode, fallback),
            KestaAnimation::GetValue(curves[1], time, mode, fallback),
            KestaAnimation::GetValue(curves[2], time, mode, fallback));
    return true;
}

}  // namespace

CAnimation::~CAnimation()
{
    for (int i = 0; i < 3; ++i) {
        KestaAnimation::Release(m_position[i]);
        KestaAnimation::Release(m_scale[i]);
    }
    KestaAnimation::Release(m_rotationKeyCurve);
}

void CAnimation::ReplaceCurve(int32_t& held, int32_t curve)
{
    // Setting the handle already held must not release it, or the slot would keep a curve it has
    // just given up. No reference is added here, so the slot takes over the caller's.
    if (held != curve)
        KestaAnimation::Release(held);
    held = curve;
}

void CAnimation::SetPositionCurves(int32_t x, int32_t y, int32_t z)
{
    ReplaceCurve(m_position[0], x), ReplaceCurve(m_position[1], y), ReplaceCurve(m_position[2], z);
}

void CAnimation::SetScaleCurves(int32_t x, int32_t y, int32_t z)
{
    ReplaceCurve(m_scale[0], x), ReplaceCurve(m_scale[1], y), ReplaceCurve(m_scale[2], z);
}

void CAnimation::SetRotationKeyCurve(int32_t curve) { ReplaceCurve(m_rotationKeyCurve, curve); }

bool CAnimation::SetRotationKeys(const plat::Quaternion* keys, uint32_t count)
{
    // The old keys go before the new ones are allocated. If that fails the count stays 0, and
    // evaluation uses the rest rotation.
    m_rotationKeys.reset();
    m_rotationKeyCount = 0;
    if (count == 0)
        return true;
    // One extra place holds a second copy of the last key, so that reading key i + 1 stays inside
    // the array even when i is the last index.
    auto* store = static_cast<plat::Quaternion*>(Kesta::MemAlloc(sizeof(plat::Quaternion) * (size_t(count) + 1)));
    if (!store)
        return false;
    std::memcpy(store, keys, sizeof(plat::Quaternion) * count);
    store[count] = keys[count - 1];
    m_rotationKeys.reset(store);
    m_rotationKeyCount = count;
    return true;
}

void CAnimation::EvaluateChannels(CVector3& translation, CVector3& scale, plat::Quaternion& rotation, float time,
                                  int32_t mode, const CVector3& restTranslation, const CVector3& restScale,
                                  const CMatrix& restRotation) const
{
    if (!ReadAxes(m_scale, time, mode, 1.0f, scale))
        scale = restScale;
    if (m_rotationKeyCount > 0) {
        // The index comes from a curve a file filled: keep it on the keys,
        // where the last one (with its repeated copy) holds beyond the end.
        float k = KestaAnimation::GetValue(m_rotationKeyCurve, time, mode, 0.0f);
        const float last = float(m_rotationKeyCount - 1);
        // Written as a negation so that a NaN, which fails every comparison, also becomes 0 before
        // the conversion to an integer.
        if (!(k >= 0.0f))
            k = 0.0f;
        if (k > last)
            k = last;
        const uint32_t i = uint32_t(k);
        // With 3 keys, k = 1.25 blends keys 1 and 2 at 0.25. A k of 7 is cut to 2 and blends the
        // last key with its copy at 0, which gives the last key.
        plat::QuaternionSlerp(&rotation, &m_rotationKeys.get()[i], &m_rotationKeys.get()[i + 1], k - float(i));
    } else {
        plat::QuaternionRotationMatrix(&rotation, &restRotation);
    }
    if (!ReadAxes(m_position, time, mode, 0.0f, translation))
        translation = restTranslation;
}

void CAnimation::EvaluateMatrix(CMatrix& out, float time, int32_t mode, const CVector3& restTranslation,
                                const CVector3& restScale, const CMatrix& restRotation) const
{
    CVector3 translation, scale;
    plat::Quaternion rotation;
    EvaluateChannels(translation, scale, rotation, time, mode, restTranslation, restScale, restRotation);
    out.Scaling(scale.x, scale.y, scale.z);
    // Without keys the rest matrix is multiplied in directly, and the quaternion that
    // EvaluateChannels derived from it is not used. This avoids a needless conversion there and
    // back.
    if (m_rotationKeyCount > 0) {
        CMatrix turn;
        plat::MatrixRotationQuaternion(&turn, &rotation);
        out.MultiplySelf(turn);
    } else {
        out.MultiplySelf(restRotation);
    }
    // Written into the last row after the multiplication, so the translation is neither scaled nor
    // turned.
    out.m[3][0] = translation.x, out.m[3][1] = translation.y, out.m[3][2] = translation.z;
}

// Joins the parts in the same order as EvaluateMatrix but takes the rotation from the quaternion
// in every case, so a caller can change evaluated channels before making the matrix.
void CAnimation::ComposeMatrix(CMatrix& out, const CVector3& translation, const CVector3& scale,
                               const plat::Quaternion& rotation)
{
    CMatrix turn;
    plat::MatrixRotationQuaternion(&turn, &rotation);
    out.Scaling(scale.x, scale.y, scale.z);
    out.MultiplySelf(turn);
    out.m[3][0] = translation.x, out.m[3][1] = translation.y, out.m[3][2] = translation.z;
}
