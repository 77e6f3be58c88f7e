// IDrawPhysicalLayer over the engine: textures through KestaTexture, and
// every quad drawn at once through the layer's own sprite (30 vertices, one
// texture-coordinate set, no depth sort), one Begin-draw-End-Rendering
// cycle per quad, so it must be called inside the scene bracket.
#pragma once

#include "game/adv/IDrawPhysicalLayer.h"

#include <vector>

class CBaseSurface;
class CSprite2D;

class DrawPhysicalLayer : public IDrawPhysicalLayer {
public:
    // Depth of every quad: the back of the 2D range.
    static constexpr float kDepth = 32767.0f;
    // The engine format code of the textures loadTexture makes (32-bit).
    static constexpr int32_t kTextureFormat = 12;

    // Makes the sprite; without a running engine the layer draws nothing.
    DrawPhysicalLayer();
    ~DrawPhysicalLayer() override;
    DrawPhysicalLayer(const DrawPhysicalLayer&) = delete;
    DrawPhysicalLayer& operator=(const DrawPhysicalLayer&) = delete;

    CTexture* createTexture(uint32_t width, uint32_t height, uint32_t colour) override;
    CTexture* createRenderTarget(uint32_t width, uint32_t height) override;
    CTexture* loadTexture(const char* path) override;
    // Lists them for the engine's workers while it loads ahead (start-up).
    void loadTexturesAhead(const std::vector<std::string>& paths) override;
    void releaseTexture(CTexture* texture) override;
    void drawQuad(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                  bool flip) override;
    void drawImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour, bool flip) override;
    void drawRotated(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                     double angle, bool flip) override;
    void drawRotatedImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour, double angle,
                          bool flip) override;

    // Radians as 16-bit engine angle units: reduced by whole turns (keeping
    // the sign) and converted as trunc(angle x 65535 / 2 pi); NaN and
    // infinities give 0.
    static int32_t EngineAngle(double radians);

    CSprite2D* sprite() const { return m_sprite; }

    void beginTarget(CTexture* target) override;
    void endTarget() override;

private:
    struct KeptTarget {
        CBaseSurface* texture = nullptr;
        CBaseSurface* surface = nullptr;
        bool filter = false;
    };
    std::vector<KeptTarget> m_keptTargets;

    template <class Request>
    void drawWith(CTexture* texture, Request request);

    CSprite2D* m_sprite;
};
