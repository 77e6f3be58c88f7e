// The debug console: text lines on the program's standard output, opened
// together with the HTML log. Every call does nothing while it is closed.
#pragma once

#include <cstdint>

namespace KestaConsole {

constexpr int kTextMax = 1023;

// Console colour attributes: foreground bits 0-3 (blue, green, red, bright).
constexpr uint16_t kColorBlue = 0x1;
constexpr uint16_t kColorGreen = 0x2;
constexpr uint16_t kColorRed = 0x4;
constexpr uint16_t kColorIntensity = 0x8;

// Always true.
bool Open();
void Close();
bool IsOpen();
// printf-style Shift-JIS text of at most kTextMax bytes, written as UTF-8.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The foreground colour of later text, as an ANSI colour when standard
// output is a terminal.
void SetTextColor(uint16_t attributes);

}  // namespace KestaConsole
