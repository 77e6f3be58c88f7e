/*
 * Keeps a fixed table of reference-counted camera slots and one active camera copied from a slot.
 * A caller takes a slot with Create, gives it a projection and a pose, and runs TransformUpdate to
 * turn them into matrices. Apply then copies the result into the active camera, which the matrix
 * getters and the frustum test read. A new pose therefore reaches drawing only after
 * TransformUpdate and then Apply have run again. Create and Release hold the camera lock; the
 * other operations here do not take it.
 */
#include "engine/gfx/KestaCamera.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatMath.h"

#include <cstddef>
#include <memory>
#include <new>

namespace KestaCamera {
namespace {

static_assert(alignof(KestaCameraSlot) <= alignof(std::max_align_t), "engine memory keeps the slots aligned");

// The slot table lives in engine memory; the slots are constructed in place
// and destroyed before the block goes back.
struct SlotTableDeleter {
    void operator()(KestaCameraSlot* slots) const
    {
        for (int32_t i = 0; i < kSlotCount; ++i)
            slots[i].~KestaCameraSlot();
        Kesta::MemFree(slots);
    }
};
using SlotTable = std::unique_ptr<KestaCameraSlot, SlotTableDeleter>;

// A copy rather than a pointer to a slot, so it keeps its values when that slot is changed or
// released.
struct ActiveCamera {
    CMatrix projection;
    CMatrix view;
    CMatrix viewProjection;
    CMatrix inverseViewProjection;
    CVector3 position;
    KestaCollisionBox frustum;
};

SlotTable g_slots;
ActiveCamera g_active;

CCriticalSection& Lock() { return KestaLock(KestaLockId::Camera); }

// The slot of a handle, or null for -1, a number past the table, or before
// the table exists.
KestaCameraSlot* SlotAt(int32_t slot)
{
    if (!g_slots || slot < 0 || slot >= kSlotCount)
        return nullptr;
    return g_slots.get() + slot;
}

void ResetSlot(KestaCameraSlot& s)
{
    // The fresh value also clears inUse and refCount, which is what makes the slot free for
    // Create.
    s = KestaCameraSlot();
    s.projection.Identity();
    s.view.Identity();
    s.viewProjection.Identity();
}

SlotTable AllocateSlots()
{
    void* block = Kesta::MemAlloc(sizeof(KestaCameraSlot) * kSlotCount);
    if (!block)
        return nullptr;
    auto* slots = static_cast<KestaCameraSlot*>(block);
    for (int32_t i = 0; i < kSlotCount; ++i)
        new (slots + i) KestaCameraSlot();
    // Ownership starts only here: the deleter destroys all kSlotCount slots, so each must be
    // constructed first.
    return SlotTable(slots);
}

}  // namespace

bool Initialize()
{
    // Stored before the loop below, since SlotAt returns null until g_slots is set.
    g_slots = AllocateSlots();
    if (!g_slots)
        return false;
    for (int32_t i = 0; i < kSlotCount; ++i)
        ResetSlot(*SlotAt(i));
    g_active.projection.Identity();
    g_active.view.Identity();
    g_active.viewProjection.Identity();
    g_active.inverseViewProjection.Identity();
    return true;
}

void Finalize()
{
    // One release can leave a slot with further references in use, but the table is destroyed
    // below regardless. Without a table each call returns false.
    for (int32_t i = 0; i < kSlotCount; ++i)
        ReleaseSlot(i);
    g_slots.reset();
}

void Reset()
{
    // References are not counted down; handles given out earlier resolve to null until Initialize
    // runs again.
    g_slots.reset();
    g_active = ActiveCamera();
}

int32_t Create()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (int32_t i = 0; i < kSlotCount; ++i) {
        KestaCameraSlot* s = SlotAt(i);
        // The lowest free number wins: with 0 and 2 taken, the result is 1. Nothing is cleared
        // here because Initialize and the last release already reset the slot.
        if (s && !s->inUse) {
            s->inUse = true;
            s->refCount = 1;
            return i;
        }
    }
    return -1;
}

void Release(int32_t slot)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    if (!ReleaseSlot(slot))
        return;
    KestaLog::PrintRed("KestaCamera::Release");
    KestaLog::Print(" : [ No.%u ]", static_cast<unsigned>(slot));
    KestaLog::NewLine();
}

// Takes no lock itself: Release calls it with the lock held, Finalize without.
bool ReleaseSlot(int32_t slot)
{
    KestaCameraSlot* s = SlotAt(slot);
    if (!s || !s->inUse)
        return false;
    // A count of 2 drops to 1 and the camera keeps its state; 1 drops to 0 and frees the slot. The
    // inUse test above keeps a free slot's 0 from wrapping.
    if (--s->refCount == 0)
        ResetSlot(*s);
    return true;
}

void CreateProjection(int32_t slot, float fieldOfView, float nearPlane, float farPlane, float aspect)
{
    KestaCameraSlot* s = SlotAt(slot);
    if (!s)
        return;
    s->fieldOfView = fieldOfView;
    s->nearPlane = nearPlane;
    s->farPlane = farPlane;
    s->aspect = aspect;
    // viewProjection is not rebuilt here, so it keeps the old projection until the next
    // TransformUpdate.
    plat::MatrixPerspectiveFovLH(&s->projection, fieldOfView, aspect, nearPlane, farPlane);
}

void TransformReset(int32_t slot)
{
    KestaCameraSlot* s = SlotAt(slot);
    if (!s)
        return;
    s->style.TransformReset();
    s->view.Identity();
}

void LookAt(int32_t slot, const CVector3& eye, const CVector3& target, const CVector3* up)
{
    if (KestaCameraSlot* s = SlotAt(slot))
        s->style.LookAt(eye, target, up);
}

void TransformUpdate(int32_t slot)
{
    KestaCameraSlot* s = SlotAt(slot);
    if (!s)
        return;
    s->style.TransformUpdate();
    s->position = s->style.position;
    s->view = s->style.view;
    // Needs the view copied just above and the projection already set by CreateProjection.
    s->view.Multiply(s->viewProjection, s->projection);
}

void Apply(int32_t slot)
{
    const KestaCameraSlot* s = SlotAt(slot);
    if (!s)
        return;
    g_active.position = s->position;
    g_active.view = s->view;
    g_active.projection = s->projection;
    g_active.viewProjection = s->viewProjection;
    // Must follow the viewProjection copy, and the frustum below in turn needs this inverse.
    g_active.inverseViewProjection.InverseFrom(g_active.viewProjection);

    // Clip space runs from (-1, -1, 0) to (1, 1, 1); through the inverse it
    // becomes the frustum in world space.
    KestaCollision::CreateBoxProjected(g_active.frustum, CVector3(-1.0f, -1.0f, 0.0f), CVector3(1.0f, 1.0f, 1.0f),
                                       g_active.inverseViewProjection);

    Kesta3D::SetTransform(plat::TS_VIEW, g_active.view);
    Kesta3D::SetTransform(plat::TS_PROJECTION, g_active.projection);
}

void GetActiveMatrix(CMatrix* projection, CMatrix* view, CMatrix* viewProjection, CMatrix* inverseViewProjection)
{
    if (projection)
        *projection = g_active.projection;
    if (view)
        *view = g_active.view;
    if (viewProjection)
        *viewProjection = g_active.viewProjection;
    if (inverseViewProjection)
        *inverseViewProjection = g_active.inverseViewProjection;
}

void GetPosition(int32_t slot, CVector3& out)
{
    if (slot < 0) {
        out = g_active.position;
        return;
    }
    // Reads the style's own position, not the copy that TransformUpdate stores in the slot.
    if (const KestaCameraSlot* s = SlotAt(slot))
        out = s->style.position;
}

bool CheckFrustum(const KestaCollisionBox& box) { return KestaCollision::BoxInFrustum(g_active.frustum, box); }

}  // namespace KestaCamera
