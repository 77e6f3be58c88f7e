/*
 * Draws textured quads one at a time through a single sprite, and redirects drawing into a texture
 * and back. The image calls derive a destination of the source's size and pass it to the quad
 * calls, which end in drawWith, so no quad waits in a batch between calls. beginTarget and
 * endTarget work as a stack: a begin keeps the current target and filter setting and the matching
 * end brings them back, so they must be called in pairs.
 */
#include "game/adv/DrawPhysicalLayer.h"

#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaTexture.h"

#include <cmath>

namespace {

constexpr double kTurn = 6.283185307179586;  // 2 pi

KestaRect ToKesta(const CADVRect& r) { return KestaRect{r.p.x, r.p.y, r.Sx, r.Sy}; }

// Gives an unscaled destination: a 64 by 32 source at (10, 20) covers 64 by 32 from that point,
// wherever it lay in the texture.
CADVRect AtWithSizeOf(float x, float y, const CADVRect& source) { return CADVRect(x, y, source.Sx, source.Sy); }

}  // namespace

DrawPhysicalLayer::DrawPhysicalLayer() : m_sprite(KestaSprite::Create(30, 1, false)) {}

DrawPhysicalLayer::~DrawPhysicalLayer() { KestaSprite::Release(m_sprite); }

CTexture* DrawPhysicalLayer::createTexture(uint32_t width, uint32_t height, uint32_t colour)
{
    CTexture* texture = KestaTexture::Create(width, height, FORMAT_TEXTURE32);
    KestaTexture::ColorFill(texture, colour);
    return texture;
}

CTexture* DrawPhysicalLayer::createRenderTarget(uint32_t width, uint32_t height)
{
    return KestaTexture::CreateRenderTarget(width, height, FORMAT_TARGET32);
}

CTexture* DrawPhysicalLayer::loadTexture(const char* path)
{
    // The header writes the format as a bare number; this stops the build if the engine's constant
    // differs from it.
    static_assert(kTextureFormat == FORMAT_TEXTURE32, "the talk layers' textures are 32-bit");
    return path ? KestaTexture::CreateFromFile(path, kTextureFormat, 0) : nullptr;
}

void DrawPhysicalLayer::loadTexturesAhead(const std::vector<std::string>& paths)
{
    std::vector<KestaImagePrefetch::Request> requests;
    // Format and trailing 0 are the ones loadTexture passes; keep the two calls alike.
    for (const std::string& path : paths)
        requests.push_back({path.c_str(), kTextureFormat, 0});
    KestaImagePrefetch::Add(requests);
}

void DrawPhysicalLayer::releaseTexture(CTexture* texture) { KestaTexture::Release(texture); }

// Runs one complete sprite cycle, with `request` issuing the draw between Begin and End. It is
// called before this returns, so the callers' lambdas may capture their locals by reference.
template <class Request>
void DrawPhysicalLayer::drawWith(CTexture* texture, Request request)
{
    KestaSprite::SetTexture(m_sprite, 0, texture);
    KestaSprite::Begin(m_sprite);
    request();
    KestaSprite::End(m_sprite);
    KestaSprite::Rendering(m_sprite);
}

void DrawPhysicalLayer::drawQuad(CTexture* texture, const CADVRect& destination, const CADVRect& source,
                                 uint32_t colour, bool flip)
{
    const KestaRect src = ToKesta(source);
    drawWith(texture, [&] { KestaSprite::DrawSquare(m_sprite, ToKesta(destination), kDepth, &src, colour, 1, flip); });
}

void DrawPhysicalLayer::drawImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour,
                                  bool flip)
{
    drawQuad(texture, AtWithSizeOf(x, y, source), source, colour, flip);
}

void DrawPhysicalLayer::drawRotated(CTexture* texture, const CADVRect& destination, const CADVRect& source,
                                    uint32_t colour, double angle, bool flip)
{
    const KestaRect src = ToKesta(source);
    const int32_t units = EngineAngle(angle);
    drawWith(texture, [&] {
        KestaSprite::DrawSquareRotate(m_sprite, ToKesta(destination), kDepth, &src, colour, units, 1, 0.0f, 0.0f, flip);
    });
}

void DrawPhysicalLayer::drawRotatedImage(CTexture* texture, float x, float y, const CADVRect& source,
                                         uint32_t colour, double angle, bool flip)
{
    drawRotated(texture, AtWithSizeOf(x, y, source), source, colour, angle, flip);
}

int32_t DrawPhysicalLayer::EngineAngle(double radians)
{
    // fmod of an infinity is NaN, and converting NaN to an integer is undefined.
    if (!std::isfinite(radians))
        return 0;
    // Reducing first keeps the result within 65535 either way, so a huge angle cannot overflow the
    // cast. Pi gives 32767.5, cut to 32767; minus half pi gives -16383.
    return static_cast<int32_t>(std::fmod(radians, kTurn) * 65535.0 / kTurn);
}

void DrawPhysicalLayer::beginTarget(CTexture* target)
{
    // Must come before the switch below, or the getters would report the new target instead of the
    // one to return to.
    m_keptTargets.push_back({Kesta3D::GetRenderTargetTexture(), Kesta3D::GetRenderTargetSurface(),
                             Kesta3D::GetFilterEnable()});
    Kesta3D::SetRenderTargetTexture(target);
    if (m_keptTargets.back().filter) {
        Kesta3D::SetFilterEnable(false);
    }
    Kesta3D::SetBlendingType(::BLEND_ALPHA);
    // Alpha gets its own blend so that coverage adds up in the texture: half-opaque over
    // half-opaque gives 0.5 + 0.5 x 0.5 = 0.75. With the source alpha as factor it would stay at
    // 0.5.
    Kesta3D::SetRenderState(plat::RS_SEPARATEALPHABLENDENABLE, 1);
    Kesta3D::SetRenderState(plat::RS_SRCBLENDALPHA, plat::BLEND_ONE);
    Kesta3D::SetRenderState(plat::RS_DESTBLENDALPHA, plat::BLEND_INVSRCALPHA);
    Kesta3D::SetRenderState(plat::RS_BLENDOPALPHA, plat::BLENDOP_ADD);
    // Cleared after the switch, so the new target is what gets wiped. Places nothing is drawn on
    // stay fully transparent, and beginning the same texture again discards its picture.
    Kesta3D::Clear(plat::CLEAR_TARGET, 0x00000000u, 1.0f, 0, nullptr);
}

void DrawPhysicalLayer::endTarget()
{
    // An end without a begin changes nothing, the blend states included.
    if (m_keptTargets.empty()) {
        return;
    }
    // Copied, because pop_back destroys the element that back() refers to.
    const KeptTarget kept = m_keptTargets.back();
    m_keptTargets.pop_back();
    Kesta3D::SetFilterEnable(kept.filter);
    // A kept texture is preferred to a kept surface; with neither, drawing returns to the back
    // buffer.
    if (kept.texture) {
        Kesta3D::SetRenderTargetTexture(kept.texture);
    } else if (kept.surface) {
        Kesta3D::SetRenderTargetSurface(kept.surface);
    } else {
        Kesta3D::RestoreBackBufferTarget();
    }
    Kesta3D::SetBlendingType(::BLEND_ALPHA);
    // Blend states are not part of what beginTarget keeps; they get these fixed values whatever
    // was set before it.
    Kesta3D::SetRenderState(plat::RS_SEPARATEALPHABLENDENABLE, 0);
    Kesta3D::SetRenderState(plat::RS_SRCBLENDALPHA, plat::BLEND_SRCALPHA);
    Kesta3D::SetRenderState(plat::RS_DESTBLENDALPHA, plat::BLEND_INVSRCALPHA);
    Kesta3D::SetRenderState(plat::RS_BLENDOPALPHA, plat::BLENDOP_ADD);
}
