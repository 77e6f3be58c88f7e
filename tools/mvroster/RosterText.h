// What mvroster's printers share: game texts shown as UTF-8 and an object's
// class name.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/PlatText.h"

namespace mvroster {

// A game text (Shift-JIS at run time) as UTF-8.
inline std::string Text(const std::string& gameText)
{
#if MV_EXEC_CP932
    return plat::Cp932ToUtf8(gameText);
#else
    return gameText;
#endif
}

// The class of a polymorphic object, taken from the object itself.
template <typename T>
std::string ClassName(const T& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// `mvroster items [player|enemy|other]`.
int PrintItems(const char* only);
// `mvroster units [enemy|hard|player|other]`.
int PrintUnits(const char* only);
// `mvroster grow TYPE LEVEL [--hard]`.
int PrintGrown(const char* type, const char* level, bool hard);

}  // namespace mvroster
