/*
 * Walks a loaded model and appends one indented line of text per object to a single string.
 * DescribeModel writes the totals, follows the frame tree depth first from the root frame, with
 * each frame's mesh before its children, and ends with the animation sets. The depth passed down
 * the recursion becomes two spaces of indent per level.
 */
#include "tools/mvmodel/ModelInfo.h"

#include "engine/core/CBaseList.h"
#include "engine/gfx3d/CAnimation.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CBoneMesh.h"
#include "engine/gfx3d/CFrame.h"
#include "engine/gfx3d/CMaterial.h"
#include "engine/gfx3d/CMeshIndex.h"
#include "engine/gfx3d/CModel.h"

#include <cstdarg>
#include <cstdio>

namespace mvmodel {
namespace {

void Line(std::string& out, int depth, const char* format, ...) __attribute__((format(printf, 3, 4)));

void Line(std::string& out, int depth, const char* format, ...)
{
    // The formatted part is cut at 511 characters; the indent and the line end are added outside
    // this buffer, so a cut line still ends properly.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out.append(size_t(depth) * 2, ' ');
    out += text;
    out += '\n';
}

void DescribeMesh(std::string& out, int depth, CBaseMesh& mesh)
{
    CVertexBuffer* vertices = mesh.GetVertexBuffer();
    CMeshIndex* indices = mesh.GetIndexBuffer();
    // The cast to CBoneMesh holds only after IsSkinned has said yes; other meshes report 0 bones.
    const uint32_t bones = mesh.IsSkinned() ? static_cast<CBoneMesh&>(mesh).GetBoneCount() : 0;
    // Either buffer may be null and then counts as 0. Faces are triangles, so 36 indices print as
    // 12 faces.
    Line(out, depth, "mesh \"%s\": %u vertices, %u faces, %u bones, format %d%s", mesh.GetName(),
         vertices ? vertices->GetVertexCount() : 0, indices ? indices->GetIndexCount() / 3 : 0, bones,
         int(mesh.GetVertexFormat()), mesh.IsSkinned() ? ", skinned" : "");
    if (mesh.IsSkinned())
        Line(out, depth + 1, "palette %u, influences %u, combinations %zu", mesh.GetPaletteSize(),
             mesh.GetMaxInfluences(), static_cast<CBoneMesh&>(mesh).GetCombinations().size());
    for (uint32_t i = 0; i < mesh.GetMaterialCount(); ++i) {
        CMaterial* material = mesh.MaterialAt(i);
        // Zero-filled, so the name prints as empty if the call writes nothing into it.
        char texture[CMaterial::kNameSize] = {};
        material->GetTextureName(0, texture);
        const KestaColorValue& d = material->GetColor().diffuse;
        Line(out, depth + 1, "material %u: diffuse %.3f %.3f %.3f %.3f, texture \"%s\"", i, double(d.r), double(d.g),
             double(d.b), double(d.a), texture);
    }
}

void DescribeFrame(std::string& out, int depth, CFrame& frame)
{
    Line(out, depth, "frame \"%s\"", frame.GetName());
    if (CBaseMesh* mesh = frame.GetMesh())
        DescribeMesh(out, depth + 1, *mesh);
    // The list holds CBaseObject pointers and the cast below is unchecked, so each child of a
    // frame has to be a CFrame.
    for (CBaseObject* child = frame.GetChildren().GetTop(); child; child = CBaseList::GetNext(child))
        DescribeFrame(out, depth + 1, *static_cast<CFrame*>(child));
}

}  // namespace

std::string DescribeModel(CModel& model)
{
    std::string out;
    Line(out, 0, "roots %u, frames %u, meshes %u", model.GetRootFrameCount(), model.GetFrameCount(),
         model.GetMeshCount());
    // A model without a root frame still gets its totals and animation sets.
    if (CFrame* root = model.GetRootFrame())
        DescribeFrame(out, 0, *root);
    for (uint32_t s = 0; s < model.GetAnimationSetCount(); ++s) {
        CAnimationSet* set = model.GetAnimationSet(s);
        Line(out, 0, "animation set \"%s\": length %u, %u animations", set->GetName(), set->GetLength(),
             set->GetChildCount());
    }
    return out;
}

}  // namespace mvmodel
