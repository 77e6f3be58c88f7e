/*
 * Turns one text line into typed values. Each ScanSaveLine hands a pattern to Scan, which splits
 * line and pattern with SplitSaveLine, compares the token counts and passes the tokens to
 * ConvertSaveTokens; the destination's type then picks the ConvertSaveToken overload. Destinations
 * are written as conversion goes, so a throw can leave the earlier ones changed.
 */
#include "game/save/SaveLineScanner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Thrown as plain pointers, so a handler must catch const char*; one for std::exception would miss
// them.
const char* const kSaveLineCountMismatch = "ソースの要素数とフォーマットの要素数が異なります";
const char* const kSaveLineConvertFailed = "変換に失敗しました";
const char* const kSaveLineDestinationMismatch = "フォーマットの要素数と読み込むポインタの数が異なります";

namespace {

constexpr size_t kConvertBufferSize = 100;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The token, terminated, in the conversion buffer; a token that does not fit
// fails before anything is copied.
void CopyToken(const SaveToken& token, char (&buffer)[kConvertBufferSize])
{
    // At most 99 characters and the terminator fit. The copy is needed because strtol reads up to
    // a terminator, which a token inside a line lacks.
    if (token.size() >= kConvertBufferSize)
        throw kSaveLineConvertFailed;
    std::memcpy(buffer, token.data(), token.size());
    buffer[token.size()] = '\0';
}

// Whether the conversion would read a minus sign (after the white space it
// skips).
bool StartsNegative(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return *text == '-';
}

// The 32-bit signed conversion's result for a value converted in 64 bits.
int ClampToInt32(long value)
{
    // 3000000000 becomes 2147483647 rather than wrapping to a negative number.
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The 32-bit unsigned conversion's result: a magnitude beyond 32 bits gives
// the maximum, a minus sign negates modulo 2^32.
uint32_t ToUint32(unsigned long converted, bool negative, bool outOfRange)
{
    // strtoul has already negated the value in unsigned long, so this undoes it: -5 comes back as
    // 5, fits 32 bits and leaves as 4294967291. The flag is needed because an overflow returns
    // ULONG_MAX, which with a minus sign would look like magnitude 1.
    const unsigned long magnitude = negative ? 0ul - converted : converted;
    if (outOfRange || magnitude > UINT32_MAX)
        return UINT32_MAX;
    const uint32_t low = static_cast<uint32_t>(magnitude);
    return negative ? 0u - low : low;
}

void ThrowUnlessAtEnd(const char* stop)
{
    // For an empty token stop stays on the terminator, so it passes with the value 0.
    if (*stop != '\0')
        throw kSaveLineConvertFailed;
}

template <class... Dest>
void Scan(const char* line, const char* pattern, Dest*... dests)
{
    const std::vector<SaveToken> tokens = SplitSaveLine(line);
    // The pattern is only counted, never interpreted, which is why %d also serves the bool and
    // uint32_t destinations.
    if (tokens.size() != SplitSaveLine(pattern).size())
        throw kSaveLineCountMismatch;
    ConvertSaveTokens(tokens, 0, dests...);
}

}  // namespace

std::vector<SaveToken> SplitSaveLine(const char* text)
{
    std::vector<SaveToken> tokens;
    tokens.reserve(5);
    const char* start = text;
    const char* const end = text + std::strlen(text);
    const char* space = std::find(start, end, ' ');
    while (space != end) {
        tokens.emplace_back(start, static_cast<size_t>(space - start));
        start = space + 1;
        // The text ended in a space: "1 2 " gives two tokens, while "1  2" gives three with an
        // empty one in the middle.
        if (start == end)
            return tokens;
        space = std::find(start, end, ' ');
    }
    if (start == end)
        return tokens;
    const char* first = start;
    const char* last = end;
    while (first < last && IsLineEnd(*first))
        ++first;
    while (last > first && IsLineEnd(last[-1]))
        --last;
    // A text of line ends alone still adds one empty token, unlike an empty text, which adds none.
    tokens.emplace_back(first, static_cast<size_t>(last - first));
    return tokens;
}

void ConvertSaveToken(const SaveToken& token, int* dest)
{
    char buffer[kConvertBufferSize];
    CopyToken(token, buffer);
    char* stop = nullptr;
    *dest = ClampToInt32(std::strtol(buffer, &stop, 10));
    ThrowUnlessAtEnd(stop);
}

void ConvertSaveToken(const SaveToken& token, uint32_t* dest)
{
    char buffer[kConvertBufferSize];
    CopyToken(token, buffer);
    char* stop = nullptr;
    // strtoul does not clear errno on success, so an old ERANGE would otherwise turn a good value
    // into the maximum.
    errno = 0;
    const unsigned long converted = std::strtoul(buffer, &stop, 10);
    const bool outOfRange = errno == ERANGE;
    *dest = ToUint32(converted, stop != buffer && StartsNegative(buffer), outOfRange);
    ThrowUnlessAtEnd(stop);
}

void ConvertSaveToken(const SaveToken& token, bool* dest)
{
    char buffer[kConvertBufferSize];
    CopyToken(token, buffer);
    char* stop = nullptr;
    const long value = std::strtol(buffer, &stop, 10);
    ThrowUnlessAtEnd(stop);
    *dest = value != 0;
}

// A new overload needs as many pattern fields as destinations; otherwise a line that matches the
// pattern ends in the destination mismatch.
void ScanSaveLine(const char* line, int* a) { Scan(line, "%d", a); }
void ScanSaveLine(const char* line, bool* a) { Scan(line, "%d", a); }
void ScanSaveLine(const char* line, uint32_t* a) { Scan(line, "%d", a); }
void ScanSaveLine(const char* line, int* a, int* b) { Scan(line, "%d %d", a, b); }
void ScanSaveLine(const char* line, bool* a, int* b) { Scan(line, "%d %d", a, b); }
void ScanSaveLine(const char* line, int* a, int* b, int* c) { Scan(line, "%d %d %d", a, b, c); }
void ScanSaveLine(const char* line, bool* a, int* b, bool* c) { Scan(line, "%d %d %d", a, b, c); }
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d) { Scan(line, "%d %d %d %d", a, b, c, d); }
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e)
{
    Scan(line, "%d %d %d %d %d", a, b, c, d, e);
}
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, bool* e)
{
    Scan(line, "%d %d %d %d %d", a, b, c, d, e);
}
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f)
{
    Scan(line, "%d %d %d %d %d %d", a, b, c, d, e, f);
}
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f, int* g, int* h, int* i, int* j,
                  int* k, int* l)
{
    Scan(line, "%d %d %d %d %d %d %d %d %d %d %d %d", a, b, c, d, e, f, g, h, i, j, k, l);
}
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f, int* g, int* h, int* i, int* j,
                  int* k, int* l, int* m, int* n)
{
    Scan(line, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d", a, b, c, d, e, f, g, h, i, j, k, l, m, n);
}
