// The engine's cameras: 32 slots, each with a projection, a view and the
// transform record that places it, and the active camera whose matrices the
// device and the 3D drawing use.
#pragma once

#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CStyle.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx/KestaCollision.h"

#include <cstdint>

struct KestaCameraSlot {
    bool inUse = false;
    uint32_t refCount = 0;
    CMatrix projection;
    CMatrix view;
    // view x projection
    CMatrix viewProjection;
    // The eye as of the last TransformUpdate.
    CVector3 position;
    CStyle style;
    float fieldOfView = 0.0f;
    float aspect = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

namespace KestaCamera {

// Camera handles are slot numbers 0 to kSlotCount - 1; -1 means none. Every
// operation ignores a number outside that range.
constexpr int32_t kSlotCount = 32;

// Allocates the slots, resets each, and sets the active matrices to identity.
bool Initialize();
// Releases every slot once and frees the table.
void Finalize();
// Back to the state of a fresh process; used by tests.
void Reset();

// The first free slot, in use with one reference; -1 when all are taken.
int32_t Create();
// Drops one reference and logs the release; a free slot or -1 does nothing.
void Release(int32_t slot);
// Drops one reference, resetting the slot at 0; false for a free slot.
bool ReleaseSlot(int32_t slot);

// Stores the four values and a left-handed perspective projection.
void CreateProjection(int32_t slot, float fieldOfView, float nearPlane, float farPlane, float aspect);
// Resets the slot's style and sets its view matrix to identity.
void TransformReset(int32_t slot);
void LookAt(int32_t slot, const CVector3& eye, const CVector3& target, const CVector3* up);
// Recomposes the style; the slot takes its position, its view matrix, and
// view x projection.
void TransformUpdate(int32_t slot);
// Makes the slot the active camera: copies its matrices and position, builds
// the inverse view-projection and the frustum box, and hands view and
// projection to the device.
void Apply(int32_t slot);

// Copies the active camera's matrices into the outputs that are not null.
void GetActiveMatrix(CMatrix* projection, CMatrix* view, CMatrix* viewProjection,
                     CMatrix* inverseViewProjection);
// The style position of a slot; for a negative number, the active camera's
// position. A number past the table leaves `out` as it was.
void GetPosition(int32_t slot, CVector3& out);
// Whether the box overlaps the active camera's frustum.
bool CheckFrustum(const KestaCollisionBox& box);

}  // namespace KestaCamera
