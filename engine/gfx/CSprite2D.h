// Textured screen-space drawing, and its manager: the object behind every
// image the game draws. A sprite is a triangle list (CPrimitive2D) with four
// texture stages. Each request (rectangles, rotated rectangles, rings,
// cylinders, triangles, strips) becomes triangles at once; nothing else of
// it is kept, so requests draw in the order they were made (unless the
// sprite sorts by depth). Rendering binds the four stage textures and draws
// everything stored since Begin with one call.
//
// Destinations are virtual-screen pixels, depths 0 to 65535 (32767 the
// middle), source rectangles pixels of each stage's image; angles are 16-bit
// (65,536 a turn). Requests that take a stage count use sources[0 .. count)
// for stages 0 to 3 (counts above 4 act as 4); stages at or above the count,
// and stages without a texture, get texture coordinates 0. The quads wind
// clockwise on the screen, so counter-clockwise culling keeps them and a
// negative width or height (a mirrored quad) is culled: mirror with `flip`.
#pragma once

#include "engine/gfx/CPrimitive2D.h"
#include "engine/gfx/KestaRect.h"

#include <cstdint>

class CMatrix;
class CTexture;

class CSprite2D : public CPrimitive2D {
public:
    static constexpr uint32_t kStageCount = 4;

    explicit CSprite2D(CBaseMgr* manager);
    // Releases the stage textures.
    ~CSprite2D() override;

    // Stage 0 to 3 takes `texture` (one reference) and lets go of the one it
    // held; other stages are ignored.
    void SetTexture(uint32_t stage, CTexture* texture);
    CTexture* GetTexture(uint32_t stage) const { return stage < kStageCount ? m_textures[stage] : nullptr; }
    // Binds the four stage textures (an empty stage unbinds its device
    // stage), then draws. No other state is set: the caller's blending,
    // filtering and tests apply.
    void Rendering() override;

    // ---- Requests (what does not fit the capacity is dropped) ----

    // The rectangle as two triangles (TL, TR, BR) and (BR, BL, TL); `flip`
    // mirrors the image horizontally.
    void DrawSquare(const KestaRect& dest, float z, const KestaRect* sources, KestaColor color, uint32_t stages,
                    bool flip);
    // The same rectangle turned by `angle` (clockwise on the screen for
    // positive angles) about its centre moved by the pivot offset.
    void DrawSquareRotate(const KestaRect& dest, float z, const KestaRect* sources, KestaColor color, int32_t angle,
                          uint32_t stages, float pivotX, float pivotY, bool flip);
    // Turned by three angles about its centre; the turned corners' z is
    // added to the depth.
    void DrawSquareRotateXYZ(const KestaRect& dest, float z, const KestaRect* sources, KestaColor color, int32_t ax,
                             int32_t ay, int32_t az, uint32_t stages, bool flip);
    // A quad of the size of stage 0's source rectangle, centred on the
    // origin and placed by `matrix` (x, y and depth). Nothing without sources.
    void DrawSquareMatrix(const CMatrix& matrix, const KestaRect* sources, KestaColor color, uint32_t stages, bool flip);

    // A ring of `segments` quads between radius 1 (colour 1, the right edge
    // of the image) and radius 2 (colour 2, the left edge), starting straight
    // up and going clockwise; the image's v runs over each segment, scaled by
    // `vScale`. Nothing for 0 segments or fewer.
    void DrawRing(float centerX, float centerY, float z, const KestaRect* sources, float radius1, float radius2,
                  KestaColor color1, KestaColor color2, int32_t segments, float vScale, uint32_t stages, bool flip);
    // Starting at `start` past straight up.
    void DrawRingRotate(float centerX, float centerY, float z, const KestaRect* sources, float radius1, float radius2,
                        KestaColor color1, KestaColor color2, int32_t segments, int32_t start, float vScale,
                        uint32_t stages, bool flip);
    // The ring turned by three angles about its centre.
    void DrawRingRotateXYZ(float centerX, float centerY, float z, const KestaRect* sources, float radius1,
                           float radius2, KestaColor color1, KestaColor color2, int32_t segments, int32_t ax,
                           int32_t ay, int32_t az, float vScale, uint32_t stages, bool flip);
    // A tube of `segments` quads between depth z - height / 2 (the image's
    // left edge) and z + height / 2 (its right edge). Without perspective
    // both ends fall on the same screen points.
    void DrawCylinder(float centerX, float centerY, float z, const KestaRect* sources, float radius, float height,
                      KestaColor color, int32_t segments, float vScale, uint32_t stages, bool flip);
    // Starting at `start`; here the lower end takes the right edge unless
    // `flip` is set.
    void DrawCylinderRotate(float centerX, float centerY, float z, const KestaRect* sources, float radius,
                            float height, KestaColor color, int32_t segments, int32_t start, float vScale,
                            uint32_t stages, bool flip);
    // The tube turned by three angles about its centre.
    void DrawCylinderRotateXYZ(float centerX, float centerY, float z, const KestaRect* sources, float radius,
                               float height, KestaColor color, int32_t segments, int32_t ax, int32_t ay, int32_t az,
                               float vScale, uint32_t stages, bool flip);

    // One triangle of three corners (u, v in pixels of stage 0's image)
    // turned about its centroid.
    void DrawTriangleRotate(const SpriteVertex2D* vertices, int32_t angle);
    void DrawTriangleRotateXYZ(const SpriteVertex2D* vertices, int32_t ax, int32_t ay, int32_t az);
    // A band through `count` points, each `halfWidth` to either side across
    // its `angle`, textured with stage 0's `source` from its top at the first
    // point to its bottom at the last; flips[i] non-zero mirrors segment i
    // (null: none). Each segment is (A i, B i, A i+1), (A i+1, B i, B i+1),
    // A = point - the turned offset, B = point + it: at angle 0 a strip whose
    // points run from right to left winds clockwise. Nothing for fewer than
    // two points.
    void DrawStrip(const float* x, const float* y, const float* z, const float* halfWidth, const int32_t* angle,
                   const KestaColor* color, uint32_t count, const KestaRect& source, const uint8_t* flips);

private:
    // Texture coordinates of one stage for a request.
    struct StageUV {
        bool on;
        float uL, uR, vT, vB;
    };
    using StageUVs = StageUV[kStageCount];

    // Each stage's coordinates from its source rectangle; `vScale` (rings
    // and cylinders) scales the source's top and bottom.
    void GetStageUVs(const KestaRect* sources, uint32_t stages, bool flip, const float* vScale, StageUVs& out) const;
    static void SetUV(Vertex2D* v, const StageUVs& uv, bool right, bool bottom);
    // A corner at (x, y), depth z, with the colour and rhw 1.
    static Vertex2D Corner(float x, float y, float z, KestaColor color);
    void DrawQuadCorners(const Vertex2D* corners, const StageUVs& uv);
    // The segments of a ring or cylinder: `make` builds the six vertices of
    // the segment between two angles.
    template <class Make>
    void DrawSegments(int32_t segments, int32_t start, Make make);
    // Rings and cylinders: `place` gives a point's position and depth from
    // its angle and radius (rings) or end (cylinders).
    template <class Place>
    void DrawRingSegments(const KestaRect* sources, float radius1, float radius2, KestaColor color1,
                          KestaColor color2, int32_t segments, int32_t start, float vScale, uint32_t stages, bool flip,
                          Place place);
    template <class Place>
    void DrawCylinderSegments(const KestaRect* sources, KestaColor color, int32_t segments, int32_t start,
                              float vScale, uint32_t stages, bool flip, bool turned, Place place);
    void DrawTriangle(const SpriteVertex2D* vertices, const CMatrix& rotation);

    CTexture* m_textures[kStageCount] = {};
};

class CSprite2DMgr : public CPrimitive2DBaseMgr {
public:
    using CPrimitive2DBaseMgr::CPrimitive2DBaseMgr;
    // One reference for the caller; null when the sprite cannot be made.
    CSprite2D* Create(uint32_t capacity, uint32_t sets, bool depthSort);
};
