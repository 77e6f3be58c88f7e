// Textured 3D shapes, and their manager: a CPrimitive3D with four stage
// textures and calls that turn a few numbers into quads (two triangles
// each) in its request buffer: a billboard, a ring, the side of a cylinder
// and ribbons through a row of points in one of three planes. A full
// request buffer drops the rest of a shape without a report.
//
// Source rectangles are pixels of each stage's image, turned into texture
// coordinates with the texture manager's texel offset; a stage without a
// texture, or at or past the call's stage count, gets 0 (stage counts above
// 4 act as 4, negative ones as 0). Angles are 16-bit (65,536 a turn).
// Billboards, rings and cylinders are oriented by a style's world matrix;
// the strips lie in the sprite's own space. Everything is placed in the
// world by the sprite's own CStyle when it is drawn.
//
// Seen with its front (as a style made by LookAt toward the eye) a
// billboard shows its image upright and unmirrored and winds clockwise.
#pragma once

#include "engine/gfx/KestaRect.h"
#include "engine/gfx3d/CPrimitive3D.h"

#include <cstdint>

class CTexture;

class CSprite3D : public CPrimitive3D {
public:
    static constexpr uint32_t kStageCount = 4;

    explicit CSprite3D(CBaseMgr* manager);
    // Releases the stage textures.
    ~CSprite3D() override;

    // Binds the four stage textures (an empty stage unbinds its device
    // stage), then draws as CPrimitive3D does.
    void Rendering() override;
    // `capacity` vertices with `sets` texture-coordinate pairs (0 to 4).
    bool Create(uint32_t capacity, uint32_t sets) override;
    // Stage 0 to 3 takes `texture` (one reference) and lets go of the one it
    // held; other stages are ignored.
    void SetTexture(uint32_t stage, CTexture* texture);
    CTexture* GetTexture(uint32_t stage) const { return stage < kStageCount ? m_textures[stage] : nullptr; }

    // A width x height quad in the xy plane of `style`, turned and placed by
    // its world matrix, then moved by (x, y, z).
    void DrawBillboard(const CStyle& style, float x, float y, float z, float width, float height,
                       const KestaRect* sources, KestaColor color, int32_t stages);
    // `segments` quads between radius A (colour A, the image's right edge)
    // and radius B (colour B, its left edge), the first starting along -y;
    // the image's v runs over each segment, scaled by `vScale`. Turned by
    // the style's world matrix without its position, moved by (x, y, z).
    void DrawRing(const CStyle& style, float x, float y, float z, const KestaRect* sources, float radiusA,
                  float radiusB, KestaColor colorA, KestaColor colorB, int32_t segments, float vScale, int32_t stages);
    // The side of a cylinder about the z axis from -height / 2 to height / 2.
    void DrawCylinder(const CStyle& style, float x, float y, float z, const KestaRect* sources, float radius,
                      float height, KestaColor color, int32_t segments, float vScale, int32_t stages);
    // A ribbon through `count` points, each `halfWidth` to either side
    // across its `angle` in the plane; stage 0's `source` runs from its top
    // at the first point to its bottom at the last. Nothing for fewer than
    // two points.
    void DrawStripXY(const float* x, const float* y, const float* z, const float* halfWidth, const uint32_t* angle,
                     const KestaColor* color, int32_t count, const KestaRect* source);
    void DrawStripYZ(const float* x, const float* y, const float* z, const float* halfWidth, const uint32_t* angle,
                     const KestaColor* color, int32_t count, const KestaRect* source);
    void DrawStripXZ(const float* x, const float* y, const float* z, const float* halfWidth, const uint32_t* angle,
                     const KestaColor* color, int32_t count, const KestaRect* source);

private:
    // Texture coordinates of the stages for one call.
    struct StageUV {
        float uLeft, vTop, uRight, vBottom;
    };
    using StageUVs = StageUV[kStageCount];
    enum class StripPlane { XY, YZ, XZ };

    // Each stage's coordinates from its rectangle; `vScale` (rings and
    // cylinders) scales the rectangle's top and bottom.
    void GetStageUVs(const KestaRect* sources, int32_t stages, const float* vScale, StageUVs& out) const;
    // The segments of a ring or cylinder: `make` fills the four corners of
    // the segment between angles a and b.
    template <class Make>
    void DrawSegments(int32_t segments, Make make);
    void DrawStrip(StripPlane plane, const float* x, const float* y, const float* z, const float* halfWidth,
                   const uint32_t* angle, const KestaColor* color, int32_t count, const KestaRect* source);
    // Pushes the quad of corners c0, c1, c2, c3 (in order around it) as
    // (c0, c1, c2) and (c2, c3, c0).
    bool PushQuad(const KestaVertex3D& c0, const KestaVertex3D& c1, const KestaVertex3D& c2, const KestaVertex3D& c3);

    CTexture* m_textures[kStageCount] = {};
};

class CSprite3DMgr : public CPrimitive3DBaseMgr {
public:
    using CPrimitive3DBaseMgr::CPrimitive3DBaseMgr;
    // One reference for the caller; null when the sprite cannot be made.
    CSprite3D* Create(uint32_t capacity, uint32_t sets);
};
