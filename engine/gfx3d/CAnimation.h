// Animation tracks and sets of a model. A track (CAnimation) animates one
// frame, named after it: keyframe curves for its position and scale, a curve
// mapping time to a fractional index into its rotation keys, and the
// rotation keys. A set (CAnimationSet) holds its tracks as child objects.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"
#include "platform/PlatMath.h"

#include <cstdint>

class CAnimation : public CBaseObject {
public:
    CAnimation() = default;
    // Releases the seven curves and frees the rotation keys.
    ~CAnimation() override;

    // Curve handles of KestaAnimation, -1 for an absent channel. The track
    // takes them over and releases them when it goes; curves it held for the
    // same channel before are released at once (a file may give a channel's
    // keys twice, and the later ones hold).
    void SetPositionCurves(int32_t x, int32_t y, int32_t z);
    void SetScaleCurves(int32_t x, int32_t y, int32_t z);
    void SetRotationKeyCurve(int32_t curve);
    // Copies `count` rotation keys and appends the last once more, so that
    // key i + 1 exists at the last key. False when memory runs out; 0 keys
    // leave the track without rotation keys.
    bool SetRotationKeys(const plat::Quaternion* keys, uint32_t count);
    uint32_t GetRotationKeyCount() const { return m_rotationKeyCount; }

    // The frame's translation, scale and rotation at `time`; channels the
    // track lacks take the rest values given.
    void EvaluateChannels(CVector3& translation, CVector3& scale, plat::Quaternion& rotation, float time,
                          int32_t mode, const CVector3& restTranslation, const CVector3& restScale,
                          const CMatrix& restRotation) const;
    // Scale x rotation with the translation in the fourth row.
    void EvaluateMatrix(CMatrix& out, float time, int32_t mode, const CVector3& restTranslation,
                        const CVector3& restScale, const CMatrix& restRotation) const;

    // The matrix of channel values: scaling x rotation, translation in the
    // fourth row. Blends compose their mixed channels the same way.
    static void ComposeMatrix(CMatrix& out, const CVector3& translation, const CVector3& scale,
                              const plat::Quaternion& rotation);

private:
    // Releases the curve `held` names, unless it is `curve` itself, and
    // keeps `curve` in its place.
    static void ReplaceCurve(int32_t& held, int32_t curve);

    int32_t m_position[3] = {-1, -1, -1};
    int32_t m_scale[3] = {-1, -1, -1};
    int32_t m_rotationKeyCurve = -1;
    Kesta::MemPtr<plat::Quaternion> m_rotationKeys;
    uint32_t m_rotationKeyCount = 0;  // without the repeated last entry
};

class CAnimationSet : public CBaseObject {
public:
    CAnimationSet() = default;
    virtual void SetLength(uint32_t length) { m_length = length; }
    virtual uint32_t GetLength() { return m_length; }

private:
    uint32_t m_length = 0;
};
