// Everything a talk script sees: the classes, constants and commands the
// talk layer registers in its Lua state, in their order.
#pragma once

struct lua_State;
class BasicADVLayer;

// Registers "eDir", "CADVPoint", "CADVRect", "DrawEffect", "IDrawObject",
// "ImageDrawObject" and "ADV", then sets "g_ADVObject" to the layer (not
// owned by the script). Throws what luabind throws on failure.
void RegisterTalkScriptInterface(lua_State* L, BasicADVLayer* layer);

// Makes the operators of every bound class so far safe against a plain value
// on their left (called again after registering more classes).
void GuardScriptOperators(lua_State* L);
