// One node of a model's transform hierarchy: the matrix from the file with
// its rest translation, scale and rotation, the local matrix of the current
// pose and the combined (world) matrix. Frames and meshes derive from it.
#pragma once

#include "engine/core/CBaseObject.h"
#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"

#include <cstdint>

// Indentation of the model hierarchy log, raised around each nested entry.
extern int32_t g_KestaModelLogDepth;

class CBaseFrame : public CBaseObject {
public:
    // Identity matrices; rest translation 0, rest scale 1.
    CBaseFrame();

    virtual const CMatrix* GetCombinedMatrix() const { return &m_combined; }
    // combined := local x parent, then whatever the class passes it on to.
    // `value` reaches the meshes unchanged.
    virtual void UpdateMatrix(const CMatrix& parent, uint32_t value) = 0;
    virtual void Animate(float timeA, float timeB, int32_t mode) = 0;
    // The number of triangles drawn.
    virtual uint32_t Draw() = 0;
    virtual void LogTree() = 0;

    const CMatrix& GetFileMatrix() const { return m_fileMatrix; }
    const CMatrix& GetLocalMatrix() const { return m_local; }
    const CVector3& GetRestTranslation() const { return m_restTranslation; }
    // The reciprocal of each axis length of the file matrix.
    const CVector3& GetRestScale() const { return m_restScale; }
    const CMatrix& GetRestRotation() const { return m_restRotation; }

protected:
    // Sets the local and file matrices and splits the file matrix into the
    // rest values.
    void SetFrameMatrix(const float* floats);
    // Writes the indentation of the hierarchy log.
    static void LogIndent();

    CMatrix m_fileMatrix;
    CVector3 m_restTranslation;
    CVector3 m_restScale;
    CMatrix m_restRotation;
    CMatrix m_local;
    CMatrix m_combined;
};
