// The talk module's way to the engine's textures and textured quads.
// Rectangles are x, y, width, height in pixels (destinations on the screen,
// sources in the image), colours ARGB; a null texture draws untextured.
#pragma once

#include "game/adv/CADVRect.h"

#include <cstdint>
#include <string>
#include <vector>

class CTexture;

class IDrawPhysicalLayer {
public:
    virtual ~IDrawPhysicalLayer() = default;

    // A texture filled with the colour; null when it cannot be made.
    virtual CTexture* createTexture(uint32_t width, uint32_t height, uint32_t colour) = 0;
    virtual CTexture* createRenderTarget(uint32_t width, uint32_t height) = 0;
    // Null when the file is missing or unreadable.
    virtual CTexture* loadTexture(const char* path) = 0;
    // Files loadTexture will soon be asked for, which a layer may read ahead
    // (the default reads nothing).
    virtual void loadTexturesAhead(const std::vector<std::string>& paths) { (void)paths; }
    virtual void releaseTexture(CTexture* texture) = 0;
    // Draws at once, one quad.
    virtual void drawQuad(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                          bool flip) = 0;
    // drawQuad at (x, y) with the source's size.
    virtual void drawImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour,
                           bool flip) = 0;
    // drawQuad turned by `angle` radians about the quad's centre.
    virtual void drawRotated(CTexture* texture, const CADVRect& destination, const CADVRect& source, uint32_t colour,
                             double angle, bool flip) = 0;
    virtual void drawRotatedImage(CTexture* texture, float x, float y, const CADVRect& source, uint32_t colour,
                                  double angle, bool flip) = 0;
    // Painting into a render target: beginTarget keeps the current target
    // and filtering, makes `target` current with filtering off and the alpha
    // channel blended separately (one, one minus source alpha), and clears it
    // to transparent black; endTarget puts all of it back. A layer without
    // render targets paints nothing.
    virtual void beginTarget(CTexture* target) { (void)target; }
    virtual void endTarget() {}
};
