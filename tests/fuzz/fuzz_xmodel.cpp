// Arbitrary bytes as a model file through the model manager on a headless
// device: a file either gives no model or a model whose arrays hold only
// real frames and meshes; such a model is shaded, animated, placed, drawn,
// taken through a device loss and reset, and released with nothing left in
// the manager.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CBaseMesh.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelMgr.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "engine/gfx3d/KestaModelEx.h"
#include "engine/gfx3d/KestaShaderFx.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("MIRAVETH_HEADLESS", "1", 1);
    Kesta::SetScreenInfo(64, 48, true);
    if (!KestaFile::Initialize() || !Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) ||
        !KestaSurface::Initialize() || !KestaTexture::Initialize() || !KestaCamera::Initialize() ||
        !KestaShaderFx::Initialize() || !KestaAnimation::Initialize() || !KestaModelEx::Initialize())
        std::abort();
    const int32_t camera = KestaCamera::Create();
    KestaCamera::CreateProjection(camera, 1.0f, 0.1f, 100.0f, 4.0f / 3.0f);
    KestaCamera::LookAt(camera, CVector3(0, 0, -5), CVector3(0, 0, 0), nullptr);
    KestaCamera::TransformUpdate(camera);
    Kesta3D::SetCamera(camera);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CModelMgr* manager = KestaModelEx::GetManager();
    CModel* model = manager->CreateFromMemory(data, size, 2, 0, FORMAT_TEXTURE, 0);
    if (!model)
        return 0;
    for (uint32_t i = 0; i < model->GetMeshCount(); ++i)
        if (!model->GetMeshArray()[i])
            std::abort();
    if (model->GetFrameCount() > 0 && !model->GetFrameArray()[model->GetFrameCount() - 1])
        std::abort();
    model->SetShadingMode(0, -1);
    const float length = float(model->GetAnimationLength(0));
    model->Animate(length / 2, length, 1);
    model->UpdateMatrix(model->world);
    if (Kesta3D::BeginScene()) {
        model->Draw();
        Kesta3D::EndScene();
    }
    KestaModelEx::OnLost();
    KestaModelEx::OnReset();
    model->Release();
    if (manager->GetCount() != 0)
        std::abort();
    return 0;
}
