// The engine's diagnostic log: an HTML page of plain, coloured, bold and
// title lines. Nothing is written unless a log file name has been set.
#pragma once

#include <string>

namespace KestaLog {

// The log file, relative to the program folder or absolute; empty (the
// default) keeps the log off.
void SetFileName(const std::string& fileName);
const std::string& GetFileName();

// Opens the log and writes the page head (called once by the boot).
void Open();
// Writes the page foot and closes the log.
void Close();
bool IsOpen();

// Each takes a printf format and its arguments, Shift-JIS byte strings.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintRed(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintBlue(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintGreen(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintBold(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintTitle(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NewLine();

// Closes without writing the foot and forgets the file name; used by tests.
void Reset();

}  // namespace KestaLog
