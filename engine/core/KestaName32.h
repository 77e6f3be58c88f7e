// A fixed 32-byte name: zero-filled, then the text copied in.
#pragma once

#include <cstddef>

struct KestaName32 {
    static constexpr size_t kSize = 32;

    // Copies at most kSize - 1 bytes, so the name always ends in a zero.
    explicit KestaName32(const char* text);
    const char* Get() const { return name; }

    char name[kSize];
};
