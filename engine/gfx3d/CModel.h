// One loaded model: the owner of its frame hierarchy (root frames), flat
// arrays of the first root's frames and meshes in pre-order, its animation
// sets, and a transform state. Almost every operation fans out to one mesh
// or all of them, and to one material or all of them.
//
// Selection: a mesh index 0 to count - 1 selects that mesh, any other every
// mesh (SetHideFlags: only a negative index selects all). For the material
// setters a material index 1 to count - 1 selects that material and 0, a
// negative index or one at or past the count every material.
#pragma once

#include "engine/core/CBaseList.h"
#include "engine/core/CDeviceObject.h"
#include "engine/gfx/CStyle.h"

#include <cstdint>
#include <functional>
#include <vector>

class CAnimationSet;
class CBaseMesh;
class CFrame;
class CMaterial;
class CShader;
class CTexture;
struct KestaName32;

class CModel : public CDeviceObject, public CStyle {
public:
    explicit CModel(CBaseMgr* manager);
    // Releases the animation sets, the root frames (and so the hierarchy).
    ~CModel() override;

    void OnLostDevice() override;
    void OnResetDevice() override;

    virtual CFrame* GetRootFrame();
    // The arrays hold the frames and meshes the first root's tree really
    // has, however many `count` announces.
    virtual void CollectFrames(uint32_t count);
    virtual void CollectMeshes(uint32_t count);
    virtual void SetAnimationSets(const CBaseList& sets);
    virtual void BindAnimations();
    virtual void AddRootFrame(CFrame* frame);
    virtual bool IsSkinnedMesh(uint32_t mesh);
    virtual uint32_t GetAnimationLength(uint32_t set);
    virtual uint32_t GetAnimationSetCount() { return uint32_t(m_sets.size()); }
    virtual int32_t FindFrame(const char* name);
    virtual int32_t FindMesh(const char* name);
    virtual int32_t FindAnimationSet(const char* name);
    virtual uint32_t GetMeshCount() { return uint32_t(m_meshes.size()); }
    virtual uint32_t GetFrameCount() { return uint32_t(m_frames.size()); }
    virtual CBaseMesh** GetMeshArray() { return m_meshes.data(); }
    virtual void SetRenderStateEnable(bool on, int32_t mesh, int32_t material);
    // Modes 0-5: an effect of the mesh's kind with the mode's options.
    virtual void SetShadingMode(int32_t mode, int32_t mesh);
    virtual void SetMeshEffect(CShader* effect, int32_t mesh, uint32_t drawFlags);
    virtual void SetMaterialTexture(uint32_t stage, CTexture* texture, int32_t mesh, int32_t material);
    virtual void SetMaterialAlpha(float alpha, int32_t mesh, int32_t material);
    virtual void SetVertexExtrusion(float value, int32_t mesh);
    virtual void SetSlideTextureU(float value, int32_t mesh);
    virtual void SetSlideTextureV(float value, int32_t mesh);
    virtual void SetMorphWeight(float value, int32_t mesh);
    // False for an index out of range or no other model.
    virtual bool SetMorphTarget(int32_t mesh, CModel* other, int32_t otherMesh);
    virtual void UpdateMatrix(const CMatrix& matrix);
    virtual void Animate(float timeA, float timeB, int32_t mode);
    // The triangles of every mesh, added once to the 3D polygon counter.
    virtual uint32_t Draw();
    virtual void SetStyle(const CStyle& style);
    virtual void GetStyle(CStyle& style);
    virtual void SetHideFlags(uint8_t value, uint8_t mask, int32_t mesh);
    virtual uint8_t GetHideFlags(int32_t mesh);
    virtual void SetSamplerState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh, int32_t material);
    virtual void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value, int32_t mesh, int32_t material);
    virtual void SetBlendingType(int32_t type, int32_t mesh, int32_t material);
    virtual void SetFilterEnable(bool on, int32_t mesh, int32_t material);
    virtual void SetAlphaTestEnable(bool on, int32_t mesh, int32_t material);
    virtual void SetZBufferEnable(bool on, int32_t mesh, int32_t material);
    virtual void SetZWriteEnable(bool on, int32_t mesh, int32_t material);
    // A mesh or a frame (by tag) with one added reference.
    virtual bool GetElement(uint32_t index, const KestaName32* tag, CBaseObject** out);
    virtual bool GetElementByName(const char* name, const KestaName32* tag, CBaseObject** out);

    CFrame** GetFrameArray() { return m_frames.data(); }
    uint32_t GetRootFrameCount() const { return m_roots.GetCount(); }
    CAnimationSet* GetAnimationSet(uint32_t index) const { return index < m_sets.size() ? m_sets[index] : nullptr; }

    // The effect options a shading mode adds; 0 for another mode.
    static uint32_t ShadingModeOptions(int32_t mode);

private:
    void ForEachMesh(int32_t mesh, const std::function<void(CBaseMesh&)>& action);
    void ForEachMaterial(int32_t mesh, int32_t material, const std::function<void(CMaterial&)>& action);

    std::vector<CFrame*> m_frames;
    std::vector<CBaseMesh*> m_meshes;
    std::vector<CAnimationSet*> m_sets;
    CBaseList m_roots;
};
