// The X-file reader: any bytes as a file. A load either gives a tree, every
// object of which is walked and its data read, or fails with a reason.
// Every mesh object is also loaded as a mesh, whose indices must then lie
// within its vertices.
#include "platform/XFile.h"
#include "platform/XMesh.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const plat::XFile& File()
{
    static plat::XFile* file = [] {
        auto* made = new plat::XFile;  // kept for the whole run
        if (!made->RegisterStandardTemplates(nullptr))
            std::abort();
        return made;
    }();
    return *file;
}

size_t Walk(const plat::XFileData* d, int depth)
{
    if (!d || depth > plat::kXMaxDepth)
        std::abort();
    size_t sum = d->GetData().size() + d->GetName().size();
    plat::XMesh mesh;
    std::string error;
    if (d->GetType() == plat::xguid::Mesh) {
        if (plat::LoadMeshFromX(*d, &mesh, &error)) {
            for (uint32_t index : mesh.indices)
                if (index >= mesh.vertices.size())
                    std::abort();
            sum += plat::GenerateAdjacency(mesh).size();
            plat::OptimizeInplace(&mesh);
            sum += plat::GetAttributeTable(mesh).size();
            plat::XBlendedMesh blended;
            const uint32_t palette = static_cast<uint32_t>(std::min<size_t>(mesh.bones.size(), 32));
            if (palette > 0 && plat::ConvertToIndexedBlendedMesh(mesh, palette, &blended, &error))
                for (const auto& c : blended.combinations)
                    if (c.range.vertexStart + c.range.vertexCount > blended.mesh.vertices.size())
                        std::abort();
        } else if (error.empty()) {
            std::abort();
        }
    }
    for (size_t i = 0; i < d->GetChildCount(); ++i) {
        const plat::XFileData* child = d->GetChild(i);
        if (!child)
            std::abort();
        sum += d->IsReference(i) ? child->GetName().size() : Walk(child, depth + 1);
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto xe = File().Load(data, size, &error);
    if (!xe) {
        if (error.empty())
            std::abort();
        return 0;
    }
    size_t sum = 0;
    for (size_t i = 0; i < xe->GetChildCount(); ++i)
        sum += Walk(xe->GetChild(i), 1);
    volatile size_t keep = sum;
    (void)keep;
    return 0;
}
