/*
 * Walks a model's frame tree recursively to animate, place, draw, log and collect it. Animate
 * writes each local matrix, UpdateMatrix then turns the local matrices into combined ones from the
 * root down, and Draw comes after both. Tracks are bound by name: AllocAnimations makes one entry
 * per animation set, and BindAnimation fills it. A frame owns its children and its mesh and holds
 * a reference on each bound track.
 */
#include "engine/gfx3d/CFrame.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/KestaModelNames.h"

#include <cstring>

namespace {

template <class Visit>
void ForEachChild(const CBaseList& children, Visit visit)
{
    for (CBaseObject* child = children.GetTop(); child;) {
        // The next sibling is read before the visit, because the destructor's visit releases the
        // child and may destroy it.
        CBaseObject* next = CBaseList::GetNext(child);
        visit(static_cast<CFrame*>(child));
        child = next;
    }
}

}  // namespace

CFrame::~CFrame()
{
    for (uint32_t i = 0; i < m_trackCount; ++i)
        if (m_tracks.get()[i])
            m_tracks.get()[i]->Release();
    // This frees only the pointer array; the references were given back one by one above.
    m_tracks.reset();
    ForEachChild(m_children, [](CFrame* child) { child->Release(); });
    if (m_mesh)
        m_mesh->Release();
    m_children.Init();
}

void CFrame::UpdateMatrix(const CMatrix& parent, uint32_t value)
{
    // The combined matrix must be ready first, as the children and the mesh take it as their
    // parent.
    m_local.Multiply(m_combined, parent);
    ForEachChild(m_children, [&](CFrame* child) { child->UpdateMatrix(m_combined, value); });
    if (m_mesh)
        m_mesh->UpdateMatrix(m_combined, value);
}

CAnimation* CFrame::TrackAt(uint32_t index) const
{
    return index < m_trackCount ? m_tracks.get()[index] : nullptr;
}

void CFrame::Animate(float timeA, float timeB, int32_t mode)
{
    // The children are not visited either, so the whole subtree keeps its local matrices.
    if (!m_tracks)
        return;
    const CAnimation* a = TrackAt(m_blendA);
    const CAnimation* b = TrackAt(m_blendB);
    const float w = m_blendWeight;
    const auto evaluate = [&](const CAnimation* track, float time) {
        track->EvaluateMatrix(m_local, time, mode, m_restTranslation, m_restScale, m_restRotation);
    };
    // A track with no weight does not stand in for a missing one. With weight 0 and only b bound,
    // the frame goes back to its file matrix.
    if ((w <= 0.0f && !a) || (w >= 1.0f && !b) || (!a && !b)) {
        m_local = m_fileMatrix;
    } else if (!a) {
        evaluate(b, timeA);
    } else if (!b) {
        evaluate(a, timeB);
    } else if (w <= 0.0f) {
        evaluate(a, timeA);
    } else if (w >= 1.0f) {
        evaluate(b, timeB);
    } else {
        // Blends the separate channels rather than finished matrices, so the rotation can be
        // interpolated by slerp and stays a rotation. At weight 0.25, translations of 0 and 8 give
        // 2.
        CVector3 ta, sa, tb, sb;
        plat::Quaternion ra, rb, r;
        a->EvaluateChannels(ta, sa, ra, timeA, mode, m_restTranslation, m_restScale, m_restRotation);
        b->EvaluateChannels(tb, sb, rb, timeB, mode, m_restTranslation, m_restScale, m_restRotation);
        const auto mix = [w](float x, float y) { return x + (y - x) * w; };
        const CVector3 scale(mix(sa.x, sb.x), mix(sa.y, sb.y), mix(sa.z, sb.z));
        const CVector3 translation(mix(ta.x, tb.x), mix(ta.y, tb.y), mix(ta.z, tb.z));
        plat::QuaternionSlerp(&r, &ra, &rb, w);
        CAnimation::ComposeMatrix(m_local, translation, scale, r);
    }
    ForEachChild(m_children, [&](CFrame* child) { child->Animate(timeA, timeB, mode); });
}

uint32_t CFrame::Draw()
{
    uint32_t triangles = 0;
    ForEachChild(m_children, [&](CFrame* child) { triangles += child->Draw(); });
    if (m_mesh)
        triangles += m_mesh->Draw();
    return triangles;
}

void CFrame::LogTree()
{
    LogIndent();
    KestaLog::Print("[ %s ]", GetName());
    KestaLog::NewLine();
    if (m_mesh) {
        // The shared depth is raised only around the nested call, so siblings are logged at the
        // same level.
        ++g_KestaModelLogDepth;
        m_mesh->LogTree();
        --g_KestaModelLogDepth;
    }
    ForEachChild(m_children, [](CFrame* child) {
        ++g_KestaModelLogDepth;
        child->LogTree();
        --g_KestaModelLogDepth;
    });
}

void CFrame::CollectFrames(CFrame** array, uint32_t& counter)
{
    // The counter is shared through the recursion and serves as the next free index. It is not
    // reset here, so the caller sets its starting value.
    array[counter++] = this;
    ForEachChild(m_children, [&](CFrame* child) { child->CollectFrames(array, counter); });
}

void CFrame::CollectMeshes(CBaseMesh** array, uint32_t& counter)
{
    if (m_mesh)
        array[counter++] = m_mesh;
    ForEachChild(m_children, [&](CFrame* child) { child->CollectMeshes(array, counter); });
}

bool CFrame::GetAnimation(uint32_t index, const KestaName32* tag, CAnimation** out)
{
    if (!KestaIsSameName(tag, g_KestaAnimationSetName))
        return false;
    CAnimation* track = TrackAt(index);
    if (!track)
        return false;
    // The added reference belongs to the caller, who must release it. On a false return `out` is
    // left untouched.
    track->AddRef();
    *out = track;
    return true;
}

bool CFrame::GetAnimationByName(const char* name, const KestaName32* tag, CAnimation** out)
{
    const int32_t index = FindAnimation(name);
    return index >= 0 && GetAnimation(uint32_t(index), tag, out);
}

int32_t CFrame::FindAnimation(const char* name)
{
    for (uint32_t i = 0; i < m_trackCount; ++i) {
        const CAnimation* track = m_tracks.get()[i];
        // Sets that do not animate this frame leave null entries, which are passed over.
        if (track && std::strcmp(track->GetName(), name) == 0)
            return int32_t(i);
    }
    return -1;
}

// Sets this frame only, not its children, and shows at the next Animate. A weight of 0 selects
// setA and 1 selects setB.
void CFrame::SetAnimationBlend(uint32_t setA, uint32_t setB, float weight)
{
    m_blendA = setA;
    m_blendB = setB;
    m_blendWeight = weight;
}

void CFrame::AddChildFrame(CFrame* frame)
{
    if (frame)
        m_children.InsertTail(frame);
}

void CFrame::SetMesh(CBaseMesh* mesh)
{
    if (!m_mesh)
        m_mesh = mesh;
}

void CFrame::SetMatrix(const float* floats) { SetFrameMatrix(floats); }

void CFrame::AllocAnimations(uint32_t count)
{
    if (count == 0)
        return;
    // The new array is allocated before the old one is touched, so running out of memory keeps the
    // existing tracks. On success every earlier binding is dropped and must be made again.
    auto* tracks = static_cast<CAnimation**>(Kesta::MemAlloc(sizeof(CAnimation*) * size_t(count)));
    if (!tracks)
        return;
    for (uint32_t i = 0; i < m_trackCount; ++i)
        if (m_tracks.get()[i])
            m_tracks.get()[i]->Release();
    m_tracks.reset(tracks);
    m_trackCount = count;
}

void CFrame::BindAnimation(uint32_t index, CAnimationSet* set)
{
    if (!set || index >= m_trackCount)
        return;
    // If no track carries this frame's name, the entry keeps what it held.
    for (CBaseObject* child = set->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (std::strcmp(child->GetName(), GetName()) != 0)
            continue;
        CAnimation*& entry = m_tracks.get()[index];
        if (entry)
            entry->Release();
        entry = static_cast<CAnimation*>(child);
        entry->AddRef();
        return;
    }
}
