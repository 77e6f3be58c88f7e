// Conversions between the game's Shift-JIS (CP932) byte strings and UTF-8 or
// UTF-16, and the one way the game's console lines reach standard output.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// CP932 bytes to UTF-8. Bytes that do not form a CP932 character become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932. Characters CP932 cannot hold become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// UTF-16 to CP932 (window titles, folder names). Unmappable characters become '?'.
std::string Utf16ToCp932(std::u16string_view utf16);

// UTF-16 to UTF-8 (for SDL and file names).
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 to UTF-16.
std::u16string Utf8ToUtf16(std::string_view utf8);

// printf into a CP932 string (the game's own formats and arguments are CP932).
std::string FormatTextV(const char* format, va_list args);
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a CP932 console line and writes it to `out` as UTF-8.
// Returns the number of UTF-8 bytes written.
int ConsolePrintTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ConsolePrintToV(std::FILE* out, const char* format, va_list args);

// The game's console lines ("【loadSprite】 ..."): CP932 in, UTF-8 on stdout.
int ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
