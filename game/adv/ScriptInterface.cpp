/*
 * Exposes the talk layer to Lua through luabind. The free functions adapt script arguments: values
 * that may be nil arrive as raw luabind objects, become optional integers or a list of strings,
 * and go on to the layer. Registration runs in a fixed order: error translation, luabind itself,
 * the classes, the global that holds the layer, and last the operator guards, which can only wrap
 * metatables that exist by then. Commands bound with the yield policy suspend the calling
 * coroutine when they return, while the others let the script run on within the same resume.
 */
#include "game/adv/ScriptInterface.h"

#include "game/adv/BasicADVLayer.h"
#include "game/adv/DrawEffect.h"
#include "game/adv/IDrawObject.h"
#include "game/adv/ImageDrawObject.h"
#include "game/adv/TalkScriptError.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>
#include <luabind/yield_policy.hpp>
#include <luabind/dependency_policy.hpp>
#include <luabind/exception_handler.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using Optional = boost::optional<int32_t>;

// The tag type of the "eDir" constants.
struct eDirection {};

// An optional integer: absent only for nil; any other value is present and
// read as an integer (0 when it is not a number).
Optional OptionalInt(const luabind::object& value)
{
    int type = luabind::type(value);
    if (type == LUA_TNIL) {
        return boost::none;
    }
    // Lua's string coercion is not applied: the string "3" is not LUA_TNUMBER and gives 0, not 3.
    if (type != LUA_TNUMBER) {
        return 0;
    }
    lua_Number n = luabind::object_cast<lua_Number>(value);
    // NaN would fail both range checks below and reach the cast, where converting it is undefined
    // behaviour.
    if (std::isnan(n)) {
        return 0;
    }
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The limits then keep the
    // cast defined: 3e9 ends as INT32_MAX and minus infinity as INT32_MIN.
    n = std::trunc(n);
    if (n <= INT32_MIN) {
        return INT32_MIN;
    }
    if (n >= INT32_MAX) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

void Message(BasicADVLayer& self, const std::string& key, const std::string& text, const luabind::object& face)
{
    self.message(key, text, OptionalInt(face));
}

// Only the face may be nil. The voice is a plain int, so nil in its place matches no overload and
// is a script error.
void MessageWithVoice(BasicADVLayer& self, const std::string& key, const std::string& text, int voice,
                      const luabind::object& face)
{
    self.messageWithVoice(key, text, voice, OptionalInt(face));
}

void MessageNoName(BasicADVLayer& self, const std::string& text, const luabind::object& position)
{
    self.messageNoName(text, OptionalInt(position));
}

// Bound without yield, unlike the message commands, so a script can change several characters
// before the next message suspends it.
void Active(BasicADVLayer& self, const std::string& key, const luabind::object& position,
            const luabind::object& face)
{
    self.active(key, OptionalInt(position), OptionalInt(face));
}

void Inactive(BasicADVLayer& self, const std::string& key, const luabind::object& position,
              const luabind::object& face)
{
    self.inactive(key, OptionalInt(position), OptionalInt(face));
}

// The values of a choice table as strings, in iteration order (a list's
// order); numbers become strings as Lua writes them, anything else is a
// script error. Raw access: no metamethod runs.
std::vector<std::string> ChoiceTexts(lua_State* L, const luabind::object& table)
{
    std::vector<std::string> texts;
    table.push(L);
    // An absolute index still finds the table after keys and values are pushed above it; a
    // relative one would shift.
    const int index = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int type = lua_type(L, -1);
        if (type == LUA_TSTRING) {
            // The explicit length keeps any zero bytes inside the string.
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            texts.emplace_back(text, length);
        } else if (type == LUA_TNUMBER) {
            // Formatting in a local buffer spares Lua from allocating a string here; a failed
            // allocation would unwind by longjmp past the live vector.
            char text[64];
            std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, -1));
            texts.emplace_back(text);
        } else {
            // The throw skips the pops below, so table, key and value are dropped here, back to
            // the height before the push. The type was read earlier and is still known for the
            // message; after two good entries the bad one is reported as choice 3.
            lua_settop(L, index - 1);
            throw TalkScriptError::Format("setSelectMessage: choice %u is a %s, not a string",
                                          static_cast<unsigned>(texts.size() + 1), lua_typename(L, type));
        }
        // Drops the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    // Only the table is left: lua_next has already removed the last key when it returns 0.
    lua_pop(L, 1);
    return texts;
}

void SetSelectMessage(BasicADVLayer& self, lua_State* L, const luabind::object& table)
{
    // Returning early skips only the hand-over to the layer. The yield belongs to the binding, so
    // the script is suspended in this case too. While fast-forwarding, the entries are not checked
    // either, so a bad choice raises no error then.
    if (self.isFastForwarding() || luabind::type(table) != LUA_TTABLE) {
        return;
    }
    self.setSelectMessage(ChoiceTexts(L, table));
}

// Each wait is optional by itself: (true, 5, nil, nil) passes 5 for the first and leaves the other
// two absent.
void SetAutoMode(BasicADVLayer& self, bool on, const luabind::object& characterWait,
                 const luabind::object& punctuationWait, const luabind::object& endWait)
{
    self.setAutoMode(on, OptionalInt(characterWait), OptionalInt(punctuationWait), OptionalInt(endWait));
}

// Texture handles are light userdata: opaque to scripts.
luabind::object CreateImage(BasicADVLayer& self, lua_State* L, const std::string& path)
{
    // The layer's call is evaluated before the push, so an exception from it leaves the Lua stack
    // as it was.
    lua_pushlightuserdata(L, self.CreateImage(path));
    // The object keeps its own reference in the registry, so the stack slot can be popped before
    // it is returned.
    luabind::object handle(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return handle;
}

void ReleaseImage(BasicADVLayer&, const luabind::object&) {}

// Makes the same layer call as CreateImage but drops the handle, so the script gets no value back.
void CreateCache(BasicADVLayer& self, const std::string& path) { self.CreateImage(path); }

void RegisterErrorHandler()
{
    // luabind keeps exception handlers for the whole process, not per state; without the flag,
    // each newly registered state would add the same handler again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The handler only pushes the message; luabind then raises the value on top as the Lua
        // error.
        luabind::register_exception_handler<TalkScriptError>(
            [](lua_State* L, const TalkScriptError& e) { lua_pushstring(L, e.what()); });
    });
}

// luabind's operator dispatch asserts that its first operand is a bound
// object, so `2 * e` or `'x' .. e` in a script would abort the program. Every
// operator of the bound objects' metatables goes through this check first;
// a plain value on the left is the script's error, reported as Lua would.
int GuardedOperator(lua_State* L)
{
    // For `2 * e` Lua finds the metamethod on e and calls it with (2, e), so argument 1 is the
    // plain value. The messages name argument 2, the bound object, since that is the operand Lua
    // itself would complain about.
    if (!luabind::detail::get_instance(L, 1)) {
        const char* op = lua_tostring(L, lua_upvalueindex(2));
        if (std::strcmp(op, "__concat") == 0) {
            return luaL_error(L, "attempt to concatenate a %s value", luaL_typename(L, 2));
        }
        if (std::strcmp(op, "__lt") == 0 || std::strcmp(op, "__le") == 0) {
            return luaL_error(L, "attempt to compare %s with %s", luaL_typename(L, 1), luaL_typename(L, 2));
        }
        return luaL_error(L, "attempt to perform arithmetic on a %s value", luaL_typename(L, 2));
    }
    // The first upvalue is the original metamethod. It is moved below the arguments, so with two
    // operands the stack holds three values and lua_call passes two. Afterwards the stack holds
    // nothing but results, and its height is their count.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void GuardOperators(lua_State* L, int metatableRef)
{
    static const char* const kOperators[] = {"__add", "__sub", "__mul", "__div", "__mod", "__pow",
                                             "__unm", "__concat", "__lt", "__le", "__eq", "__len"};
    // The metatable is stored in the registry under an integer reference; anything other than a
    // table there is skipped.
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (const char* op : kOperators) {
        lua_getfield(L, -1, op);
        // Operators the metatable lacks are left absent. The comparison with GuardedOperator makes
        // repeated calls harmless: a wrapped operator is not wrapped a second time.
        if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == GuardedOperator) {
            lua_pop(L, 1);
            continue;
        }
        // The closure takes the two top values as upvalues, so the order matters: original
        // function first, name second, as GuardedOperator reads them.
        lua_pushstring(L, op);
        lua_pushcclosure(L, GuardedOperator, 2);
        lua_setfield(L, -2, op);
    }
    lua_pop(L, 1);
}

}  // namespace

void GuardScriptOperators(lua_State* L)
{
    // Operators may sit in the registry's two instance metatables or in the one of each registered
    // class, so all of them are walked.
    auto* registry = luabind::detail::class_registry::get_registry(L);
    GuardOperators(L, registry->cpp_instance());
    GuardOperators(L, registry->lua_instance());
    for (const auto& entry : registry->get_classes()) {
        GuardOperators(L, entry.second->metatable_ref());
    }
}

void RegisterTalkScriptInterface(lua_State* L, BasicADVLayer* layer)
{
    using namespace luabind;
    RegisterErrorHandler();
    // Sets up luabind's class registry in this state, which both the module below and
    // GuardScriptOperators rely on.
    open(L);
    // Order matters within the list: a base must be registered before a class that derives from
    // it, as IDrawObject is before ImageDrawObject. The dependency policy on SetSrcRect keeps the
    // image object alive as long as its result is referenced, even if the script drops the image
    // itself.
    module(L)[
        class_<eDirection>("eDir").enum_("eDirection")[value("right", 0), value("left", 1)],
        class_<CADVPoint>("CADVPoint")
            .def(constructor<>())
            .def(constructor<float, float>())
            .def("set", &CADVPoint::set)
            .def_readwrite("Px", &CADVPoint::x)
            .def_readwrite("Py", &CADVPoint::y),
        class_<CADVRect>("CADVRect")
            .def(constructor<>())
            .def(constructor<float, float, float, float>())
            .def("set", &CADVRect::set)
            .def_readwrite("p", &CADVRect::p)
            .def_readwrite("Sx", &CADVRect::Sx)
            .def_readwrite("Sy", &CADVRect::Sy),
        class_<DrawEffect>("DrawEffect")
            .def(constructor<>())
            .def(constructor<uint32_t>())
            .def("move", &DrawEffect::move)
            .def("movePersistent", &DrawEffect::movePersistent)
            .def("alpha", &DrawEffect::alpha)
            .def("alphaPersistent", &DrawEffect::alphaPersistent)
            .def("color", &DrawEffect::color)
            .def("colorPersistent", &DrawEffect::colorPersistent)
            .def("loop", &DrawEffect::loop)
            .def("loopPersistent", &DrawEffect::loopPersistent),
        class_<IDrawObject, std::shared_ptr<IDrawObject>>("IDrawObject")
            .def("ClearEffect", &IDrawObject::ClearEffect)
            .def("SetDrawEffect", &IDrawObject::SetDrawEffect)
            .def("AddDrawEffect", &IDrawObject::AddDrawEffect)
            .def("SetFinal", &IDrawObject::SetFinal)
            .def("SetDelete", &IDrawObject::SetDelete)
            .def("GetCount", &IDrawObject::GetCount)
            .def("GetAlpha", &IDrawObject::GetAlpha)
            .def("SetAlpha", &IDrawObject::SetAlpha)
            .def("GetColor", &IDrawObject::GetColor)
            .def("SetColor", &IDrawObject::SetColor),
        class_<ImageDrawObject, IDrawObject, std::shared_ptr<ImageDrawObject>>("ImageDrawObject")
            .def("SetSrcRect", &ImageDrawObject::SetSrcRect, dependency(result, _1)),
        class_<BasicADVLayer>("ADV")
            .def("message", &Message, yield)
            .def("messageWithVoice", &MessageWithVoice, yield)
            .def("messageNoName", &MessageNoName, yield)
            .def("active", &Active)
            .def("inactive", &Inactive)
            .def("deleteChara", &BasicADVLayer::deleteChara)
            .def("deleteAllChara", &BasicADVLayer::deleteAllChara)
            .def("regChara", &BasicADVLayer::regChara)
            .def("drawBG", &BasicADVLayer::drawBG)
            .def("wait", &BasicADVLayer::wait, yield)
            .def("stopFast", &BasicADVLayer::stopFast)
            .def("drawImage", &BasicADVLayer::drawImage)
            .def("setSelectMessage", &SetSelectMessage, yield)
            .def("getSelectResult", &BasicADVLayer::getSelectResult)
            .def("clearSelectMessage", &BasicADVLayer::clearSelectMessage)
            .def("changeBGM", &BasicADVLayer::changeBGM)
            .def("playSE", &BasicADVLayer::playSE)
            .def("CreateImage", &CreateImage)
            .def("ReleaseImage", &ReleaseImage)
            .def("createCache", &CreateCache)
            .def("getCharDrawObjByPos", &BasicADVLayer::getCharDrawObjByPos)
            .def("setMirror", &BasicADVLayer::setMirror)
            .def("setAutoMode", &SetAutoMode)
    ];
    // Needs the "ADV" class registered above to convert the pointer. Lua holds a bare pointer, so
    // the layer must outlive any script code that uses this state.
    globals(L)["g_ADVObject"] = layer;
    GuardScriptOperators(L);
}
