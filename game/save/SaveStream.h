// The three layers every save file is read and written through: the file
// (text mode), the scrambling filter, and the formatting stream on top.
#pragma once

#include "game/save/SaveLineScanner.h"
#include "game/save/SaveTrans.h"
#include "platform/PlatTextFile.h"

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

// The line buffer of the save readers: a line holds at most 63 characters.
constexpr size_t kSaveLineBufferSize = 64;
// The buffer of the few long lines of the map-state sections.
constexpr size_t kSaveLongLineBufferSize = 128;

class SaveReader {
public:
    explicit SaveReader(const std::string& path);

    // The file exists as a regular file and could be opened.
    bool IsOpen() const { return file_.is_open(); }
    std::iostream& Stream() { return stream_; }

    // One line read into `line` and scanned into the destinations. A line
    // longer than the buffer puts the stream into its fail state, and every
    // later line reads as empty.
    template <size_t N, class... Dest>
    void ScanLineInto(char (&line)[N], Dest*... dests)
    {
        stream_.getline(line, N);
        ScanSaveLine(line, dests...);
    }
    // The same with the usual 64-byte buffer.
    template <class... Dest>
    void ScanLine(Dest*... dests)
    {
        char line[kSaveLineBufferSize];
        ScanLineInto(line, dests...);
    }

private:
    plat::TextInFile file_;
    SaveTrans::CSaveTrans filter_;
    std::iostream stream_;
};

// Writes a save file beside its target and puts it in place on Commit, so
// an interrupted or failed write leaves the old file.
class SaveWriter {
public:
    explicit SaveWriter(const std::string& path);

    // The temporary file could be made.
    bool IsOpen() const { return file_.is_open(); }
    std::iostream& Stream() { return stream_; }

    // Decimal numbers separated by single spaces and a newline. The lines
    // are not flushed one by one: they go to the temporary file, which no
    // reader sees before Commit flushes everything and puts it in place, so
    // a flush per line would cost a system call and show nothing.
    template <class First, class... Rest>
    void Line(First first, Rest... rest)
    {
        stream_ << Decimal(first);
        ((stream_ << ' ' << Decimal(rest)), ...);
        stream_ << '\n';
    }
    // The same with a space after the last number (the slot files' stat lines).
    template <class... Values>
    void LineWithTrailingSpace(Values... values)
    {
        ((stream_ << Decimal(values) << ' '), ...);
        stream_ << '\n';
    }
    // A line of text as it stands (the slot files' comment lines).
    void Text(const char* text) { stream_ << text << '\n'; }

    // After the last line: checks that everything reached the file and puts
    // the new file in place. False: the old file stays, the temporary file
    // is removed, and ErrorText says why.
    bool Commit();
    const std::string& ErrorText() const { return file_.ErrorText(); }

private:
    // Numbers, never characters, whatever the integer type.
    template <class T>
    static long long Decimal(T value)
    {
        static_assert(std::is_integral_v<T>, "save lines hold numbers only");
        return static_cast<long long>(value);
    }

    plat::TextOutFile file_;
    SaveTrans::CSaveTrans filter_;
    std::iostream stream_;
};

// ---- Whole plain texts through the stacks (the save inspector, fixtures) ----

// Writes `plain` byte for byte through the writing stack. A plain 0x1A is
// refused: it would be stored as 0x1A, where reading stops.
bool EncodeSaveText(const std::string& path, std::string_view plain, std::string* error);
// Every plain byte of a save file through the reading stack; false when the
// file cannot be opened.
bool DecodeSaveText(const std::string& path, std::string* plain);
// The bytes the writing stack stores for `plain`, made in memory.
std::string EncodeSaveBytes(std::string_view plain);
