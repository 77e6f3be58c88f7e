// The game's full-screen talk layer: a BasicADVLayer with the full-screen
// talk window as its draw layer, the script's music changes routed to the
// game's music player, and the game's own script classes (the field-name
// caption and the screen wipe).
#pragma once

#include "game/adv/BasicADVLayer.h"
#include "game/adv/OrvaneADVDrawLayer.h"

#include <memory>

class OrvaneADV : public BasicADVLayer {
public:
    OrvaneADV(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
              std::shared_ptr<InputFunctionLayer> input);
    ~OrvaneADV() override;

    void onChangeBGM(int32_t number) override;
    std::shared_ptr<ADVDrawLayer> getDrawLayer() override { return m_drawLayer; }
    void registerScript() override;

    // Null fades the caption out.
    void setFieldName(const char* text);

    const std::shared_ptr<OrvaneADVDrawLayer>& drawLayer() const { return m_drawLayer; }

private:
    std::shared_ptr<OrvaneADVDrawLayer> m_drawLayer;
};

// The script registrations both game talk layers share: the wipe pattern
// constants, the wipe class and the global wipe object.
void RegisterWipeScriptInterface(lua_State* L);

// The talk scripts' music change: the number goes unchanged to the game's
// music player, which keeps a track already playing.
void PlayTalkMusic(int32_t number);
