/*
 * Connects the general talk layer to the map window: it builds the draw layer, forwards music
 * changes, registers the wipe for scripts and turns a position's face into a map face picture.
 */
#include "game/adv/OrvaneMapADV.h"

#include "game/adv/OrvaneADV.h"

#include <cstdint>

OrvaneMapADV::OrvaneMapADV(std::shared_ptr<IDrawPhysicalLayer> drawLayer,
                           std::shared_ptr<IFontPhysicalLayer> fontLayer, std::shared_ptr<InputFunctionLayer> input)
    : BasicADVLayer(std::move(drawLayer), std::move(fontLayer), std::move(input)),
      m_drawLayer(std::make_shared<OrvaneMapADVDrawLayer>(container(), *this))
{
}

OrvaneMapADV::~OrvaneMapADV() { m_drawLayer.reset(); }

void OrvaneMapADV::onChangeBGM(int32_t number) { PlayTalkMusic(number); }

void OrvaneMapADV::registerScript()
{
    if (lua_State* L = scriptState())
        RegisterWipeScriptInterface(L);
}

std::shared_ptr<IDrawObject> OrvaneMapADV::makeCharaDrawObject(int32_t position, const CADVPoint& anchor, bool mirror)
{
    if (position < 0 || static_cast<std::size_t>(position) >= positions().size())
        return nullptr;
    // Widened to 64 bits so that adding the offset cannot overflow: face 5 becomes 105, while a
    // face within 100 of INT32_MAX gives null.
    const int64_t face = int64_t{positions()[static_cast<std::size_t>(position)].face} + kMapFaceOffset;
    if (face > INT32_MAX)
        return nullptr;
    return makeCharaPicture(position, static_cast<int32_t>(face), anchor, mirror);
}
