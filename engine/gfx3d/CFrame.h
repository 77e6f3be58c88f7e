// A frame of a model: the base frame's matrices with child frames, at most
// one mesh and one animation track per animation set of the model, two of
// which may be blended.
#pragma once

#include "engine/core/CBaseList.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx3d/CBaseFrame.h"

#include <cstdint>

class CAnimation;
class CAnimationSet;
class CBaseMesh;
struct KestaName32;

class CFrame : public CBaseFrame {
public:
    CFrame() = default;
    // Releases the tracks, the children in list order and the mesh.
    ~CFrame() override;

    // combined := local x parent; then the children, then the mesh.
    void UpdateMatrix(const CMatrix& parent, uint32_t value) override;
    // Sets the local matrix from the blend tracks at the two times, then
    // animates the children. A frame without a track array returns at once.
    void Animate(float timeA, float timeB, int32_t mode) override;
    uint32_t Draw() override;
    void LogTree() override;

    // Pre-order: this frame, then each child's subtree. `array` must hold them all.
    virtual void CollectFrames(CFrame** array, uint32_t& counter);
    virtual void CollectMeshes(CBaseMesh** array, uint32_t& counter);
    // The track of set `index` with one added reference; false for another
    // tag, an index out of range or a set that does not animate this frame.
    virtual bool GetAnimation(uint32_t index, const KestaName32* tag, CAnimation** out);
    virtual bool GetAnimationByName(const char* name, const KestaName32* tag, CAnimation** out);
    // The first track named `name`, -1 when none.
    virtual int32_t FindAnimation(const char* name);
    virtual void SetAnimationBlend(uint32_t setA, uint32_t setB, float weight);
    // The frame's creation reference passes to the child list.
    virtual void AddChildFrame(CFrame* frame);
    // Takes the mesh (and its creation reference) only while the frame has none.
    virtual void SetMesh(CBaseMesh* mesh);
    virtual void SetMatrix(const float* floats);
    // A zero-filled track array of `count` entries; 0 changes nothing.
    virtual void AllocAnimations(uint32_t count);
    // Binds the set's first track named like this frame at `index`.
    virtual void BindAnimation(uint32_t index, CAnimationSet* set);

    CBaseMesh* GetMesh() const { return m_mesh; }
    uint32_t GetTrackCount() const { return m_trackCount; }
    const CBaseList& GetChildren() const { return m_children; }

private:
    // The track of a blend set index, null for an index past the array:
    // SetAnimationBlend stores whatever it is given.
    CAnimation* TrackAt(uint32_t index) const;

    CBaseMesh* m_mesh = nullptr;
    uint32_t m_trackCount = 0;
    Kesta::MemPtr<CAnimation*> m_tracks;
    CBaseList m_children;
    uint32_t m_blendA = 0;
    uint32_t m_blendB = 0;
    float m_blendWeight = 0.0f;
};
