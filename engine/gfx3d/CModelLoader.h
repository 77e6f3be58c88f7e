// Builds one CModel from an X file for one creation call: walks the file's
// data objects (frames, matrices, meshes, animation sets, animations and
// their keys), then builds the model's arrays, animations, bone links and
// first pose. A mesh or an animation key that cannot be read is left out
// with a log line and the rest of the file is still read.
#pragma once

#include "engine/core/CBaseList.h"
#include "engine/core/CBaseObject.h"

#include <cstddef>
#include <cstdint>

namespace plat {
class XFileData;
class XFileEnum;
struct XMesh;
}  // namespace plat

class CAnimation;
class CAnimationSet;
class CBaseMesh;
class CBaseMgr;
class CFrame;
class CModel;

class CModelLoader : public CBaseObject {
public:
    // More bones than this refuse a skinned mesh.
    static constexpr uint32_t kMaxBones = 48;

    CModelLoader() = default;
    // Releases the model reference it still holds.
    ~CModelLoader() override;

    virtual bool ReadRoot(const plat::XFileEnum& file);
    virtual bool ReadFrame(const plat::XFileData& data, CFrame* frame);
    virtual bool ReadFrameMatrix(const plat::XFileData& data, CFrame* frame);
    virtual void ReadMesh(const plat::XFileData& data, CFrame* frame);
    virtual bool ReadAnimationSet(const plat::XFileData& data, CAnimationSet* set);
    virtual bool ReadAnimation(const plat::XFileData& data, CAnimation* animation, CAnimationSet* set);
    // One material child per material of the mesh (one default material
    // when it has none).
    virtual bool ReadMaterials(CBaseMesh* mesh, const plat::XMesh& source);
    // Adds computed normals to a mesh that has none. No loading step calls it.
    virtual bool AddNormals(plat::XMesh& mesh);
    virtual void LinkBones();
    virtual bool LoadFromFile(const char* name, uint16_t major, uint16_t minor, CBaseMgr* manager);
    virtual bool LoadFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor, CBaseMgr* manager);
    // The model with one added reference; false when there is none.
    virtual bool GetModel(CModel** out);

    // The part of a texture name after its last '\' or '/'.
    static const char* ShortTextureName(const char* name);

private:
    // The key of an AnimationKey's data, read into curves; false (logged)
    // for a damaged key, which leaves the animation as it was.
    bool ReadAnimationKey(const plat::XFileData& data, CAnimation* animation, uint32_t* longest);
    void ReleaseModel();
    // A counted new frame; null (logged) when memory runs out.
    CFrame* NewFrame();

    uint16_t m_shaderMajor = 0;
    uint16_t m_shaderMinor = 0;
    CModel* m_model = nullptr;
    CBaseList m_sets;
    uint32_t m_frameCount = 0;
    uint32_t m_meshCount = 0;
};
