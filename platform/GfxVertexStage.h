// The device's vertex stage for untransformed vertices: positions go through
// world x view x projection into clip space, primitives are clipped there,
// divided by w and mapped through the viewport, and the screen vertices are
// handed to the rasteriser. Internal to the device.
//
// Clipping keeps 0 <= z <= w (near and far) and keeps x and y inside planes
// a little within the rasteriser's ±32768-pixel guard band, so no screen
// vertex ever lands outside it; the viewport scissor does the rest.
// Triangles are clipped as polygons and drawn as fans, lines as segments;
// points outside the view volume are dropped, and so is any primitive with
// a non-finite vertex. At a cut, colours and the texture coordinates are
// interpolated linearly in clip space. Screen vertices carry rhw = 1/w, so
// the rasteriser interpolates perspective-correctly.
#pragma once

#include "platform/GfxRaster.h"
#include "platform/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace plat::gfx {

// The values a vertex carries through clipping besides its position.
enum ClipAttribute {
    kClipDiffuse = 0,                   // blue, green, red, alpha as 0..255
    kClipSpecular = kClipDiffuse + 4,   // likewise
    kClipU = kClipSpecular + 4,         // the coordinate set stage 0 samples
    kClipV,
    kClipLater,                         // stages 1 to 3 (u, v each), then the fog factor
    kClipFog = kClipLater + 2 * kLaterStageCount,
    kClipAttributeCount
};

// A vertex in clip space, as a transform or a vertex program leaves it.
struct ClipVertex {
    float x, y, z, w;
    float attr[kClipAttributeCount];
};

class VertexStage {
public:
    // Transforms `count` primitives of untransformed vertices (FVF_XYZ
    // layouts) by `worldViewProjection` and draws them. The texture
    // coordinates taken are those of set `setup.texCoordIndex`.
    void DrawUntransformed(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                           const Matrix& worldViewProjection, PrimitiveType type, uint32_t count,
                           const uint8_t* vertices, uint32_t stride, const VertexLayout& layout);

    // Clips, divides, maps and draws `count` primitives of clip-space
    // vertices. Extended draws take the later stages' coordinates and the
    // fog factor from the vertices too.
    void DrawClipSpace(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport, PrimitiveType type,
                       uint32_t count, const ClipVertex* vertices);

    // The same with the vertices of the primitives named by `indices` into
    // `vertexCount` clip-space vertices (each index below that count).
    void DrawClipSpaceIndexed(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport,
                              PrimitiveType type, uint32_t count, const ClipVertex* vertices, uint32_t vertexCount,
                              const uint32_t* indices);

    // Room for `count` clip-space vertices, for callers that make their own.
    ClipVertex* ClipBuffer(uint32_t count);

private:
    template <class Map>
    void DrawMapped(Rasterizer& rasterizer, const DrawSetup& setup, const Viewport& viewport, PrimitiveType type,
                    uint32_t count, const ClipVertex* vertices, uint32_t vertexCount, Map map);

    std::vector<ClipVertex> clip_;
    std::vector<uint8_t> outcodes_;
    std::vector<uint8_t> screen_;
};

}  // namespace plat::gfx
