/*
 * Starts a frame with identity matrices and splits the file's matrix into rest values;
 * SetFrameMatrix overwrites the local matrix as well, so a pose set earlier is lost.
 */
#include "engine/gfx3d/CBaseFrame.h"

#include "engine/core/KestaLog.h"

int32_t g_KestaModelLogDepth = 0;

CBaseFrame::CBaseFrame() : m_restScale(1.0f, 1.0f, 1.0f)
{
    m_fileMatrix.Identity();
    m_restRotation.Identity();
    m_local.Identity();
    m_combined.Identity();
}

void CBaseFrame::SetFrameMatrix(const float* floats)
{
    m_local.SetFloats(floats);
    m_fileMatrix.SetFloats(floats);
    m_fileMatrix.Decompose(m_restTranslation, m_restScale, m_restRotation);
}

void CBaseFrame::LogIndent()
{
    for (int32_t i = 0; i < g_KestaModelLogDepth; ++i)
        KestaLog::Print("　");
}
