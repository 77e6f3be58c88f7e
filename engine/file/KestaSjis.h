// The small Shift-JIS character utilities shared by the file system, the font
// and the text code. Game texts are Shift-JIS byte strings: lead bytes are
// 0x81 to 0x9F and 0xE0 to 0xFE, and a two-byte character's code is
// lead x 256 + trail.
#pragma once

#include <cstdint>

namespace Kesta {

// True for a Shift-JIS lead byte (0x81 to 0x9F, 0xE0 to 0xFE).
bool IsSjisLeadByte(uint8_t byte);

// The character at `p`: a single byte's value, or lead x 256 + trail for a
// two-byte character. A lead byte directly before the terminator counts as a
// single byte, so nothing past the terminator is read.
uint16_t GetSjisCharCode(const char* p);

// Stores the code of the character at `p` (formed as GetSjisCharCode does) and
// returns its length in bytes, 1 or 2. A lead byte directly before the
// terminator has length 1.
int ReadSjisChar(const char* p, uint16_t* code);

// Copies the terminated string `in` to `out` (which must hold as many bytes),
// replacing each single-byte occurrence of `oldByte` by `newByte`; two-byte
// characters are copied unchanged, so a trail byte equal to `oldByte` is never
// replaced.
void ReplaceCharSjis(char* out, const char* in, char newByte, char oldByte);

// True when the terminated strings are equal without regard to the case of
// single-byte ASCII letters. Two-byte characters must match exactly: a trail
// byte that happens to be a letter is part of its character, so "ア"
// (0x83 0x41) and "ヂ" (0x83 0x61) stay different names.
bool EqualsIgnoreCaseSjis(const char* a, const char* b);

}  // namespace Kesta
