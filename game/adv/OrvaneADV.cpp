/*
 * Connects the full-screen talk layer to Lua and to the game's music and wipe objects.
 * registerScript exposes the layer and the wipe manager as globals, and script calls then go
 * through small adapters to the draw layer or the wipe manager. Music changes are passed on to the
 * shared player list.
 */
#include "game/adv/OrvaneADV.h"

#include "game/adv/ScriptInterface.h"
#include "game/shell/BgmPlayerList.h"
#include "game/shell/WipeManager.h"

#include <luabind/luabind.hpp>

namespace {

// The script's "WipePaternNum" is a table of constants only.
struct WipePaternConstants {};

// Anything but a Lua string, nil and numbers included, becomes null and so removes the caption.
// The pointer from c_str is valid only during the call.
void SetFieldName(OrvaneADV& self, const luabind::object& text)
{
    if (luabind::type(text) == LUA_TSTRING) {
        const auto value = luabind::object_cast<std::string>(text);
        self.setFieldName(value.c_str());
    } else {
        self.setFieldName(nullptr);
    }
}

void WipeSet(cWipeManager& self, int32_t pattern) { self.WipeSet(static_cast<cWipeManager::WipePaternNum>(pattern)); }

}  // namespace

void RegisterWipeScriptInterface(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<WipePaternConstants>("WipePaternNum")
            .enum_("WipePaternNum")[
                value("None", cWipeManager::None),
                value("None_White", cWipeManager::None_White),
                value("Normal", cWipeManager::Normal),
                value("LeftSide", cWipeManager::LeftSide),
                value("Check", cWipeManager::Check),
                value("LeftFeed", cWipeManager::LeftFeed),
                value("LeftBlind", cWipeManager::LeftBlind),
                value("LeftFeed_white", cWipeManager::LeftFeed_white),
                value("Blank", cWipeManager::Blank)],
        class_<cWipeManager>("cWipeManager").def("WipeSet", &WipeSet)
    ];
    // Set after the class is registered, as luabind cannot convert a pointer of an unknown class.
    // Lua gets a plain pointer and does not own the object.
    globals(L)["cWipeManagerObj"] = &cWipeManagerObj;
}

OrvaneADV::OrvaneADV(std::shared_ptr<IDrawPhysicalLayer> drawLayer, std::shared_ptr<IFontPhysicalLayer> fontLayer,
                     std::shared_ptr<InputFunctionLayer> input)
    : BasicADVLayer(std::move(drawLayer), std::move(fontLayer), std::move(input)),
      m_drawLayer(std::make_shared<OrvaneADVDrawLayer>(container(), *this))
{
}

// The draw layer refers back to this object, so this reference goes before the base class is torn
// down.
OrvaneADV::~OrvaneADV() { m_drawLayer.reset(); }

void PlayTalkMusic(int32_t number) { g_BgmPlayers.Play(static_cast<BgmId>(number)); }

void OrvaneADV::onChangeBGM(int32_t number) { PlayTalkMusic(number); }

void OrvaneADV::setFieldName(const char* text) { m_drawLayer->showFieldName(text); }

void OrvaneADV::registerScript()
{
    // Without a script state there is nothing to register, and the call has no effect.
    lua_State* L = scriptState();
    if (!L)
        return;
    using namespace luabind;
    module(L)[class_<OrvaneADV>("OrvaneADV").def("setFieldName", &SetFieldName)];
    globals(L)["g_OrvaneADVObject"] = this;
    RegisterWipeScriptInterface(L);
    GuardScriptOperators(L);
}
