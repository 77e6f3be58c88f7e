// The demangled class name of an object, for tests that check which class
// a factory made.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

template <class T>
std::string ClassName(const T& object)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string out = status == 0 ? name : typeid(object).name();
    std::free(name);
    return out;
}
