// The byte substitution under every save file: each plain byte is replaced
// through a fixed 256-entry table on its way to the disk and through the
// inverse on its way back.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>
#include <vector>

// Plain byte -> stored byte, and stored byte -> plain byte. All zero until
// BuildSaveScrambleTables has run.
extern uint8_t g_SaveScrambleTable[256];
extern uint8_t g_SaveUnscrambleTable[256];
// The bytes both tables map to themselves.
extern std::vector<uint8_t> g_SaveScrambleFixedBytes;

// The fixed seed of the tables. Changing it, or the fixed bytes, makes every
// existing save file unreadable. With it no digit, minus sign, space or
// newline is stored as itself, and none of the first twelve is stored as a
// digit or a minus sign, so a save file shows no readable number.
constexpr uint32_t kSaveScrambleSeed = 0x4D565358u;

// Builds both tables from the engine's generator seeded with the fixed seed.
// Runs once at start-up, before any save file is read or written.
void BuildSaveScrambleTables();

namespace SaveTrans {

// A stream buffer without get or put area: every character passes through
// the virtual operations and one table into, or out of, the stream below.
// Exactly one of source and sink is set. Owns nothing it points to.
class CSaveTrans : public std::basic_streambuf<char> {
public:
    CSaveTrans(std::istream* source, std::ostream* sink, const uint8_t* forward, const uint8_t* backward);

protected:
    // Writes the forward table's byte for ch to the sink; the end-of-file
    // value when ch is that value or the sink has failed.
    int_type overflow(int_type ch) override;
    // Puts the backward table's byte for ch back into the source.
    int_type pbackfail(int_type ch) override;
    // The peek: one byte taken (uflow) and its stored form put back
    // (pbackfail), so the source does not move.
    int_type underflow() override;
    // The forward table's byte for the next byte of the source.
    int_type uflow() override;
    // The source's sync; with a sink, flushes it: -1 when the sink has failed.
    int sync() override;

private:
    std::istream* source_;
    std::ostream* sink_;
    const uint8_t* forward_;
    const uint8_t* backward_;
};

}  // namespace SaveTrans
