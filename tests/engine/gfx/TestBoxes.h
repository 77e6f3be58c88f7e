// Boxes for the overlap tests.
#pragma once

#include "engine/gfx/CMatrix.h"
#include "engine/gfx/CVector3.h"
#include "engine/gfx/KestaCollision.h"

// An axis-aligned box.
inline KestaCollisionBox AlignedBox(const CVector3& minimum, const CVector3& maximum)
{
    CMatrix identity;
    identity.Identity();
    KestaCollisionBox box;
    KestaCollision::CreateBox(box, minimum, maximum, identity);
    return box;
}

// A thin slab, square in x and y but turned 45 degrees about z so that its
// corners point along the axes, `reach` from the centre; `depth` thick in z.
inline KestaCollisionBox DiamondBox(const CVector3& centre, float reach, float depth)
{
    const float half = reach * 0.70710678f;
    CMatrix placed;
    placed.RotationAngles(0, 0, 8192);
    placed.m[3][0] = centre.x;
    placed.m[3][1] = centre.y;
    placed.m[3][2] = centre.z;
    KestaCollisionBox box;
    KestaCollision::CreateBox(box, CVector3(-half, -half, -depth / 2), CVector3(half, half, depth / 2), placed);
    return box;
}
