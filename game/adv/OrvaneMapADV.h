// The game's talk layer over the battle map: a BasicADVLayer with the map
// talk window as its draw layer, the small face pictures (face + 100) for
// its characters, the script's music changes routed to the game's music
// player and the screen wipe for its scripts (no field-name caption).
#pragma once

#include "game/adv/BasicADVLayer.h"
#include "game/adv/OrvaneMapADVDrawLayer.h"

#include <memory>

class OrvaneMapADV : public BasicADVLayer {
public:
    // Faces of the map window's face set are numbered from this on.
    static constexpr int32_t kMapFaceOffset = 100;

    OrvaneMapADV(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
                 std::shared_ptr<InputFunctionLayer> input);
    ~OrvaneMapADV() override;

    void onChangeBGM(int32_t number) override;
    std::shared_ptr<ADVDrawLayer> getDrawLayer() override { return m_drawLayer; }
    void registerScript() override;
    std::shared_ptr<IDrawObject> makeCharaDrawObject(int32_t position, const CADVPoint& anchor,
                                                     bool mirror) override;

    const std::shared_ptr<OrvaneMapADVDrawLayer>& drawLayer() const { return m_drawLayer; }

private:
    std::shared_ptr<OrvaneMapADVDrawLayer> m_drawLayer;
};
