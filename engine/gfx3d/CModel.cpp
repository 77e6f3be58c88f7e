/*
 * Holds a model's frame tree and flat arrays of its frames and meshes, and passes operations on to
 * them. Once a root frame is added, CollectFrames and CollectMeshes fill the arrays;
 * BindAnimations needs the frames and the animation sets in place first. Matrices and animation
 * enter through the root frame and travel down the tree, while drawing, mesh settings and lookups
 * use the flat arrays. Material settings go through ForEachMesh and then either ForEachMaterial or
 * the mesh's own setter.
 */
#include "engine/gfx3d/CModel.h"

#include "engine/core/KestaFrame.h"
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaModelNames.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include <cstring>

namespace {

// The frames and meshes of a frame's tree.
void CountTree(CFrame* frame, uint32_t& frames, uint32_t& meshes)
{
    // The frame counts itself and at most one mesh, then recurses into its children; siblings are
    // reached only through their parent's child list.
    ++frames;
    if (frame->GetMesh())
        ++meshes;
    for (CBaseObject* child = frame->GetChildren().GetTop(); child; child = CBaseList::GetNext(child))
        CountTree(static_cast<CFrame*>(child), frames, meshes);
}

// Returns the first exact, case-sensitive match in array order, or -1. Null entries are skipped,
// so a result can be used as an index to a real object.
template <class T>
int32_t FindByName(const std::vector<T*>& array, const char* name)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] && std::strcmp(array[i]->GetName(), name) == 0)
            return int32_t(i);
    return -1;
}

}  // namespace

CModel::CModel(CBaseMgr* manager) : CDeviceObject(manager) {}

CModel::~CModel()
{
    // The sets are released one by one, but the frame and mesh arrays are only cleared: they point
    // into the tree, which goes when the roots are released below.
    for (CAnimationSet* set : m_sets)
        if (set)
            set->Release();
    m_sets.clear();
    m_frames.clear();
    m_meshes.clear();
    while (CBaseObject* root = m_roots.GetTop()) {
        // The root is unlinked before its release, so the list does not hold a frame that the
        // release may have destroyed.
        m_roots.Erase(root);
        root->Release();
    }
}

void CModel::OnLostDevice()
{
    for (CBaseMesh* mesh : m_meshes)
        mesh->OnLostDevice();
}

void CModel::OnResetDevice()
{
    for (CBaseMesh* mesh : m_meshes)
        mesh->OnResetDevice();
}

CFrame* CModel::GetRootFrame() { return static_cast<CFrame*>(m_roots.GetTop()); }

namespace {

// Fills `array` with what `collect` gathers from the first root's tree,
// sized by the tree itself.
template <class T, class Collect>
void CollectTree(CFrame* root, std::vector<T*>& array, bool meshes, Collect collect)
{
    // The tree is counted first because the collector writes through a bare pointer and cannot
    // grow the array. The last resize trims it to what was really written. A tree of five frames,
    // two of them with a mesh, gets five slots for frames or two for meshes. Without a root the
    // array ends up empty.
    array.clear();
    if (!root)
        return;
    uint32_t frameCount = 0, meshCount = 0;
    CountTree(root, frameCount, meshCount);
    array.resize(meshes ? meshCount : frameCount);
    uint32_t counter = 0;
    collect(root, array.data(), counter);
    array.resize(counter);
}

}  // namespace

void CModel::CollectFrames(uint32_t)
{
    CollectTree(GetRootFrame(), m_frames, false,
                [](CFrame* root, CFrame** array, uint32_t& counter) { root->CollectFrames(array, counter); });
}

void CModel::CollectMeshes(uint32_t)
{
    CollectTree(GetRootFrame(), m_meshes, true,
                [](CFrame* root, CBaseMesh** array, uint32_t& counter) { root->CollectMeshes(array, counter); });
}

void CModel::SetAnimationSets(const CBaseList& sets)
{
    // Pointers are stored with no AddRef, yet the destructor releases each one, so the caller
    // hands over one reference per set.
    m_sets.clear();
    for (CBaseObject* set = sets.GetTop(); set; set = CBaseList::GetNext(set))
        m_sets.push_back(static_cast<CAnimationSet*>(set));
}

void CModel::BindAnimations()
{
    // Each frame makes room for all the sets before the first is bound, since the binding below
    // addresses them by set index.
    for (CFrame* frame : m_frames)
        frame->AllocAnimations(uint32_t(m_sets.size()));
    for (uint32_t s = 0; s < m_sets.size(); ++s)
        for (CFrame* frame : m_frames)
            frame->BindAnimation(s, m_sets[s]);
}

// Added at the tail, so the first frame added stays the one GetRootFrame returns and the arrays
// are collected from.
void CModel::AddRootFrame(CFrame* frame) { m_roots.InsertTail(frame); }

// Also true for an index at or past the mesh count, so the answer alone does not show that the
// mesh exists.
bool CModel::IsSkinnedMesh(uint32_t mesh) { return mesh >= m_meshes.size() || m_meshes[mesh]->IsSkinned(); }

uint32_t CModel::GetAnimationLength(uint32_t set) { return set < m_sets.size() ? m_sets[set]->GetLength() : 0; }

int32_t CModel::FindFrame(const char* name) { return FindByName(m_frames, name); }
int32_t CModel::FindMesh(const char* name) { return FindByName(m_meshes, name); }
int32_t CModel::FindAnimationSet(const char* name) { return FindByName(m_sets, name); }

void CModel::ForEachMesh(int32_t mesh, const std::function<void(CBaseMesh&)>& action)
{
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. With
    // three meshes, 1 visits one mesh, while -1 and 3 fall through to the loop over all three.
    if (mesh >= 0 && size_t(mesh) < m_meshes.size()) {
        action(*m_meshes[size_t(mesh)]);
        return;
    }
    for (CBaseMesh* each : m_meshes)
        action(*each);
}

void CModel::ForEachMaterial(int32_t mesh, int32_t material, const std::function<void(CMaterial&)>& action)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) {
        const uint32_t count = m.GetMaterialCount();
        // With four materials, 2 runs the loop for i = 2 only, while 0, 4 and -1 run it from 0 to
        // 3. The count is read per mesh, so one index can select a single material in one mesh and
        // all of them in a smaller one.
        const bool one = material > 0 && uint32_t(material) < count;
        for (uint32_t i = one ? uint32_t(material) : 0; i < (one ? uint32_t(material) + 1 : count); ++i) {
            CMaterial* found = nullptr;
            // A successful GetMaterial hands over a reference, which is released after the action;
            // an index that yields no material is passed over.
            if (!m.GetMaterial(i, &g_KestaMaterialName, &found))
                continue;
            action(*found);
            found->Release();
        }
    });
}

void CModel::SetRenderStateEnable(bool on, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetRenderStateEnable(on); });
}

uint32_t CModel::ShadingModeOptions(int32_t mode)
{
    // The range test guards the table lookup: mode 2 gives 0x280, while -1 and 6 give 0, which
    // adds no bits to the mesh kind in SetShadingMode.
    static const uint32_t kModes[6] = {0x208, 0x808, 0x280, 0x880, 0x1080, 0x408};
    return mode >= 0 && mode < 6 ? kModes[mode] : 0;
}

void CModel::SetShadingMode(int32_t mode, int32_t mesh)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) {
        // Skinning is tested first, so a mesh that answers yes to both questions gets the skinned
        // kind.
        uint32_t options = m.IsSkinned() ? EFFECT_SKINNED : m.IsMorphMesh() ? EFFECT_MORPH : EFFECT_STATIC;
        options |= ShadingModeOptions(mode);
        uint32_t flags = 0;
        CShader* effect = KestaShaderFx::Create(options, m.GetMaxInfluences(), m.GetPaletteSize(), &flags);
        // This leaves only the lambda: the mesh keeps the effect it had and the next mesh is still
        // tried.
        if (!effect)
            return;
        m.SetEffect(effect, flags);
        // Gives up the reference from Create, now that the mesh has been handed the effect.
        KestaShaderFx::Release(effect);
    });
}

void CModel::SetMeshEffect(CShader* effect, int32_t mesh, uint32_t drawFlags)
{
    if (!effect)
        return;
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetEffect(effect, drawFlags); });
}

void CModel::SetMaterialTexture(uint32_t stage, CTexture* texture, int32_t mesh, int32_t material)
{
    // The material index goes to the mesh unchanged, so here the mesh's own setter decides what it
    // selects, not ForEachMaterial.
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetMaterialTexture(stage, texture, material); });
}

void CModel::SetMaterialAlpha(float alpha, int32_t mesh, int32_t material)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetMaterialAlpha(alpha, material); });
}

void CModel::SetVertexExtrusion(float value, int32_t mesh)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetVertexExtrusion(value); });
}

void CModel::SetSlideTextureU(float value, int32_t mesh)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetSlideTextureU(value); });
}

void CModel::SetSlideTextureV(float value, int32_t mesh)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetSlideTextureV(value); });
}

void CModel::SetMorphWeight(float value, int32_t mesh)
{
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetMorphWeight(value); });
}

bool CModel::SetMorphTarget(int32_t mesh, CModel* other, int32_t otherMesh)
{
    // Both indices must name an existing mesh; the fallback to every mesh does not apply, because
    // a target pairs one mesh with one other.
    if (!other || mesh < 0 || size_t(mesh) >= m_meshes.size() || otherMesh < 0 ||
        size_t(otherMesh) >= other->m_meshes.size())
        return false;
    return m_meshes[size_t(mesh)]->SetMorphTarget(other->m_meshes[size_t(otherMesh)]);
}

void CModel::UpdateMatrix(const CMatrix& matrix)
{
    // Only the first root's tree is updated, the same tree the flat arrays are collected from.
    if (CFrame* root = GetRootFrame())
        root->UpdateMatrix(matrix, 0);
}

void CModel::Animate(float timeA, float timeB, int32_t mode)
{
    if (CFrame* root = GetRootFrame())
        root->Animate(timeA, timeB, mode);
}

uint32_t CModel::Draw()
{
    // Walks the flat array, not the tree, so a mesh is drawn only after CollectMeshes has gathered
    // it.
    uint32_t triangles = 0;
    for (CBaseMesh* mesh : m_meshes)
        triangles += mesh->Draw();
    Kesta::Add3DPolygonCount(triangles);
    return triangles;
}

void CModel::SetStyle(const CStyle& style) { CStyle::Set(style); }

void CModel::GetStyle(CStyle& style) { CStyle::Get(style); }

void CModel::SetHideFlags(uint8_t value, uint8_t mask, int32_t mesh)
{
    // Without this test an index past the end would fall through to every mesh in ForEachMesh and
    // change the whole model. With three meshes, 3 stops here and -1 reaches all.
    if (mesh >= 0 && size_t(mesh) >= m_meshes.size())
        return;
    ForEachMesh(mesh, [&](CBaseMesh& m) { m.SetHideFlags(value, mask); });
}

uint8_t CModel::GetHideFlags(int32_t mesh)
{
    // An index outside the array gives 0, the same answer as a mesh with no hide bit set.
    return mesh >= 0 && size_t(mesh) < m_meshes.size() ? m_meshes[size_t(mesh)]->GetHideFlags() : 0;
}

void CModel::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetSamplerState(stage, state, value); });
}

void CModel::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetTextureStageState(stage, state, value); });
}

void CModel::SetBlendingType(int32_t type, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetBlendingType(type); });
}

void CModel::SetFilterEnable(bool on, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetFilterEnable(on); });
}

void CModel::SetAlphaTestEnable(bool on, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetAlphaTestEnable(on); });
}

void CModel::SetZBufferEnable(bool on, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetZBufferEnable(on); });
}

void CModel::SetZWriteEnable(bool on, int32_t mesh, int32_t material)
{
    ForEachMaterial(mesh, material, [&](CMaterial& m) { m.SetZWriteEnable(on); });
}

bool CModel::GetElement(uint32_t index, const KestaName32* tag, CBaseObject** out)
{
    CBaseObject* found = nullptr;
    if (KestaIsSameName(tag, g_KestaMeshName) && index < m_meshes.size())
        found = m_meshes[index];
    else if (KestaIsSameName(tag, g_KestaFrameName) && index < m_frames.size())
        found = m_frames[index];
    // On failure `out` is left as it was, so the caller has to go by the result.
    if (!found)
        return false;
    // The caller owns this reference and must release it.
    found->AddRef();
    *out = found;
    return true;
}

bool CModel::GetElementByName(const char* name, const KestaName32* tag, CBaseObject** out)
{
    // The name is turned into an index and GetElement does the rest, including the added
    // reference. A tag that is neither mesh nor frame leaves -1 and fails.
    int32_t index = -1;
    if (KestaIsSameName(tag, g_KestaMeshName))
        index = FindMesh(name);
    else if (KestaIsSameName(tag, g_KestaFrameName))
        index = FindFrame(name);
    return index >= 0 && GetElement(uint32_t(index), tag, out);
}
