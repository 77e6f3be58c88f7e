// A part of a texture drawn into the object's rectangle, tinted by its
// colour and mirrored by its flag. The base size is the source rectangle's
// size at construction; changing the source afterwards changes what part of
// the texture is drawn, not the size.
//
// A restore function paints the texture's contents (a composed character
// picture in a render target): it runs before the first draw after it was
// set, and again after a device reset.
#pragma once

#include "game/adv/IDrawObject.h"

#include <functional>

class CTexture;

class ImageDrawObject : public IDrawObject {
public:
    ImageDrawObject(const CADVPoint& position, CTexture* texture, const CADVRect& source, uint32_t colour,
                    bool mirror);
    ~ImageDrawObject() override = default;

    void Draw(IDrawPhysicalLayer& drawLayer, IFontPhysicalLayer& fontLayer, const CADVRect& rect,
              uint32_t colour) override;
    // Runs the restore function again.
    void restoreDevice() override;

    // The source rectangle, changeable in place (the script's "SetSrcRect").
    CADVRect& SetSrcRect() { return m_source; }
    // Stores the function and lets the next draw run it, unless `paintNow`
    // is false (the texture already holds what it paints): then it runs
    // only after a device reset.
    void SetRestoreFunction(std::function<void()> restore, bool paintNow = true);

    CTexture* texture() const { return m_texture; }
    double angle() const { return m_angle; }
    float scale() const { return m_scale; }
    bool mirror() const { return m_mirror; }
    bool restoreDone() const { return m_restoreDone; }

private:
    CTexture* m_texture;
    CADVRect m_source;
    double m_angle = 0.0;
    float m_scale = 1.0f;
    bool m_mirror;
    std::function<void()> m_restore;
    bool m_restoreDone = false;
};
