#include "engine/core/KestaName32.h"

#include <cstring>

KestaName32::KestaName32(const char* text) : name{}
{
    // A 40-byte text keeps its first 31 bytes; the zero fill supplies the end. text must not be
    // null.
    std::strncpy(name, text, kSize - 1);
}
