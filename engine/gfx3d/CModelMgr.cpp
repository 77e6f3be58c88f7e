/*
 * Creates models through a CModelLoader that lives for one call, then gives their materials their
 * textures. Both creation calls follow the same path: load, take a reference with GetModel and
 * pass the model to Finish, which runs LoadTextures between its log lines. The caller receives the
 * reference that GetModel added. A failed load returns null before any texture is tried.
 */
#include "engine/gfx3d/CModelMgr.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelLoader.h"
#include "engine/gfx3d/KestaModelNames.h"

#include <memory>
#include <new>

namespace {

using LoaderPtr = KestaHeld<CModelLoader>;

// Works through the stages one by one and skips those without a name, so gaps between used stages
// are allowed.
void LoadMaterialTextures(CMaterial& material, int32_t formatCode, uint32_t colorKey, bool fromMemory)
{
    for (uint32_t stage = 0; stage < CMaterial::kStageCount; ++stage) {
        char name[CMaterial::kNameSize] = {};
        material.GetTextureName(stage, name);
        if (name[0] == '\0')
            continue;
        // The loader keeps only the part after the last separator; the
        // file system is never asked for a path the file named.
        const char* file = CModelLoader::ShortTextureName(name);
        if (fromMemory)
            KestaLog::Print("　　");
        CTexture* texture = KestaTexture::CreateFromFile(file, formatCode, colorKey);
        if (texture && !fromMemory) {
            KestaLog::Print("　MATERIAL [%d] [0x%08X] -> [0x%08X]", int(stage),
                            unsigned(reinterpret_cast<uintptr_t>(&material)),
                            unsigned(reinterpret_cast<uintptr_t>(texture)));
            KestaLog::NewLine();
        }
        // When loading from a file, a texture that could not be made leaves the stage as it was.
        if (texture || fromMemory)
            material.SetTexture(stage, texture);
        // Gives up the reference that creation returned, so the material has to hold its own.
        KestaTexture::Release(texture);
    }
}

}  // namespace

void CModelMgr::LoadTextures(CModel* model, int32_t formatCode, uint32_t colorKey, bool fromMemory)
{
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
        CBaseObject* object = nullptr;
        // GetElement and GetMaterial hand out references, so each object found is released at the
        // end of its pass; the `continue` paths have nothing to release. The cast below relies on
        // the mesh name asked for here.
        if (!model->GetElement(m, &g_KestaMeshName, &object))
            continue;
        auto* mesh = static_cast<CBaseMesh*>(object);
        for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
            CMaterial* material = nullptr;
            if (!mesh->GetMaterial(i, &g_KestaMaterialName, &material))
                continue;
            LoadMaterialTextures(*material, formatCode, colorKey, fromMemory);
            material->Release();
        }
        mesh->Release();
    }
}

// Returns the model it was given. The closing line is logged whatever textures could be made,
// since a missing one does not fail the creation.
CModel* CModelMgr::Finish(CModel* model, int32_t formatCode, uint32_t colorKey, bool fromMemory)
{
    KestaLog::Print("} : Load Textures : {");
    KestaLog::NewLine();
    LoadTextures(model, formatCode, colorKey, fromMemory);
    KestaLog::Print("} : ");
    KestaLog::PrintGreen("Success!");
    KestaLog::NewLine();
    return model;
}

CModel* CModelMgr::CreateFromMemory(const void* data, size_t size, uint16_t major, uint16_t minor,
                                    int32_t formatCode, uint32_t colorKey)
{
    KestaLog::PrintBlue("KestaModelEx::CreateFromMemory");
    KestaLog::Print(" : {");
    KestaLog::NewLine();
    LoaderPtr loader(new (std::nothrow) CModelLoader);
    CModel* model = nullptr;
    // The order of the tests matters: the loader must exist before it loads, and GetModel is asked
    // only after a successful load.
    if (!loader || !loader->LoadFromMemory(data, size, major, minor, this) || !loader->GetModel(&model))
        return nullptr;
    return Finish(model, formatCode, colorKey, true);
}

CModel* CModelMgr::CreateFromFile(const char* name, uint16_t major, uint16_t minor, int32_t formatCode,
                                  uint32_t colorKey)
{
    KestaLog::PrintBlue("KestaModelEx::CreateFromFile");
    KestaLog::Print(" : [ %s ] : {", name ? name : "");
    KestaLog::NewLine();
    LoaderPtr loader(new (std::nothrow) CModelLoader);
    CModel* model = nullptr;
    // The name is tested here, after the log line above has printed a null one as an empty string.
    if (!name || !loader || !loader->LoadFromFile(name, major, minor, this) || !loader->GetModel(&model))
        return nullptr;
    return Finish(model, formatCode, colorKey, false);
}
