// The strict line scanner of every save-file reader: a line holds exactly as
// many space-separated tokens as the member's pattern has fields, and each
// token is a whole decimal number. Failures are thrown as pointers to the
// constant messages below; the readers catch them.
#pragma once

#include <boost/utility/string_ref.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// A token: a view into the caller's line, neither copied nor terminated.
using SaveToken = boost::string_ref;

// The line's token count differs from the pattern's field count (an empty
// line after the end of a file or after an overlong line included).
extern const char* const kSaveLineCountMismatch;
// A token is not entirely a decimal number.
extern const char* const kSaveLineConvertFailed;
// The pattern and the destinations differ in number: a programming error.
extern const char* const kSaveLineDestinationMismatch;

// Cuts a text at every space. Empty tokens are kept (two spaces in a row, a
// leading space); one trailing space adds none; only the last token is
// trimmed of carriage returns and line feeds at both ends.
std::vector<SaveToken> SplitSaveLine(const char* text);

// One conversion step: a token of at most 99 characters with optional
// leading white space and sign, converted in base 10 and clamped to the
// destination's 32-bit range. An int or unsigned destination takes the value
// of the token's leading numeric part before a bad rest throws; a bool is
// stored (value not 0) only when the whole token converts. A token of 100
// characters or more throws and leaves the destination as it was.
void ConvertSaveToken(const SaveToken& token, int* dest);
void ConvertSaveToken(const SaveToken& token, uint32_t* dest);
void ConvertSaveToken(const SaveToken& token, bool* dest);

// Converts token i into the first destination and the following tokens into
// the rest, in order.
template <class Dest, class... Rest>
void ConvertSaveTokens(const std::vector<SaveToken>& tokens, size_t i, Dest* dest, Rest*... rest)
{
    if (i == tokens.size())
        throw kSaveLineDestinationMismatch;
    ConvertSaveToken(tokens[i], dest);
    if constexpr (sizeof...(Rest) > 0)
        ConvertSaveTokens(tokens, i + 1, rest...);
    else if (i + 1 != tokens.size())
        throw kSaveLineDestinationMismatch;
}

// The scanner's members, one per pattern the readers use. Each fills its
// destinations in order from the line's tokens, or throws.
void ScanSaveLine(const char* line, int* a);
void ScanSaveLine(const char* line, bool* a);
void ScanSaveLine(const char* line, uint32_t* a);
void ScanSaveLine(const char* line, int* a, int* b);
void ScanSaveLine(const char* line, bool* a, int* b);
void ScanSaveLine(const char* line, int* a, int* b, int* c);
void ScanSaveLine(const char* line, bool* a, int* b, bool* c);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, bool* e);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f, int* g, int* h, int* i, int* j,
                  int* k, int* l);
void ScanSaveLine(const char* line, int* a, int* b, int* c, int* d, int* e, int* f, int* g, int* h, int* i, int* j,
                  int* k, int* l, int* m, int* n);
