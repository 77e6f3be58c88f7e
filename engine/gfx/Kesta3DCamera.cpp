// The active camera and the transform matrices, as the device receives them.
#include "engine/gfx/Kesta3DInternal.h"

#include "engine/gfx/KestaCamera.h"

#include <map>

namespace Kesta3D {
namespace {

// Keeps the active camera slot and the last matrix given for each transform state. SetCamera
// applies a valid slot at once, and ReplayCamera applies it again from ResetRenderState; -1 means
// no camera. Matrices are stored even without a device, so GetTransform can still hand them back.
int32_t g_cameraSlot = -1;
std::map<uint32_t, plat::Matrix> g_transforms;

}  // namespace

namespace detail {

void ReplayCamera()
{
    if (g_cameraSlot >= 0)
        KestaCamera::Apply(g_cameraSlot);
}

void ForgetCamera() { g_cameraSlot = -1; }

}  // namespace detail

void SetCamera(int32_t slot)
{
    // A slot out of range leaves the active camera as it was.
    if (slot < 0 || slot >= KestaCamera::kSlotCount)
        return;
    g_cameraSlot = slot;
    KestaCamera::Apply(slot);
}

int32_t GetCamera() { return g_cameraSlot; }

void SetTransform(plat::TransformState state, const plat::Matrix& matrix)
{
    g_transforms[state] = matrix;
    if (plat::GfxDevice* device = GetDevice())
        device->SetTransform(state, &matrix);
}

bool GetTransform(plat::TransformState state, plat::Matrix* out)
{
    const auto it = g_transforms.find(state);
    if (it == g_transforms.end())
        return false;
    *out = it->second;
    return true;
}

void ResetTransforms()
{
    g_cameraSlot = -1;
    g_transforms.clear();
}

}  // namespace Kesta3D
