// The scrambler's tables and filter, and the stacks every save file passes
// through.
#include "game/save/SaveStream.h"
#include "game/save/SaveTrans.h"

#include "engine/core/KestaMath.h"
#include "tests/game/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

using savetest::SaveTest;

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

// FNV-1a, 64 bits, over both tables.
uint64_t TablesDigest()
{
    uint64_t hash = 0xCBF29CE484222325ull;
    // The order matters: the scramble table is folded in first, then its inverse, into one running
    // hash.
    for (const uint8_t* table : {g_SaveScrambleTable, g_SaveUnscrambleTable})
        for (int i = 0; i < 256; ++i)
            hash = (hash ^ table[i]) * 0x100000001B3ull;
    return hash;
}

// What the filter alone should make of a text, before any line-end conversion. Tests build their
// expected bytes from it without using the writing stack.
std::string Scrambled(const std::string& plain)
{
    std::string stored = plain;
    // The cast to uint8_t keeps bytes from 0x80 up from becoming negative indices where char is
    // signed.
    for (char& c : stored)
        c = static_cast<char>(g_SaveScrambleTable[static_cast<uint8_t>(c)]);
    return stored;
}

// The plain byte that ends up stored as the given one. This is how a test picks text whose stored
// form holds a carriage return or line feed.
char PlainFor(char stored) { return static_cast<char>(g_SaveUnscrambleTable[static_cast<uint8_t>(stored)]); }

// The filter's protected operations, reached directly.
class OpenTrans : public SaveTrans::CSaveTrans {
public:
    using CSaveTrans::CSaveTrans;
    using CSaveTrans::overflow;
    using CSaveTrans::sync;
};

// A stream buffer whose flush fails, to show that the filter passes on a failure from its source.
class FailingSync : public std::streambuf {
protected:
    int sync() override { return -1; }
};

using SaveTransTest = SaveTest;

TEST_F(SaveTransTest, TablesArePinnedAndTheSameInEveryRun)
{
    // Every existing save file depends on these bytes: a change here makes
    // them all unreadable.
    EXPECT_EQ(TablesDigest(), 0x8BF7DBDE228EFE05ull);
    uint8_t first[256];
    std::copy(g_SaveScrambleTable, g_SaveScrambleTable + 256, first);
    // The game's random generator is reseeded and advanced between the two builds, so tables that
    // depended on its current state would come out different.
    KestaMath::SetRandSeed(12345);
    KestaMath::RandNext();
    BuildSaveScrambleTables();
    EXPECT_TRUE(std::equal(first, first + 256, g_SaveScrambleTable));
}

TEST_F(SaveTransTest, TablesArePermutationsKeepingOnlyTheFixedBytes)
{
    // 256 inputs with no stored value seen twice make the table a permutation, which is what lets
    // the second table undo it.
    bool seen[256] = {};
    for (int b = 0; b < 256; ++b) {
        const uint8_t stored = g_SaveScrambleTable[b];
        EXPECT_FALSE(seen[stored]) << b;
        seen[stored] = true;
        EXPECT_EQ(g_SaveUnscrambleTable[stored], b);
        // A byte is in the fixed list exactly when it is stored as itself, and no other byte may
        // be stored as a fixed one.
        const bool fixed = std::count(g_SaveScrambleFixedBytes.begin(), g_SaveScrambleFixedBytes.end(), b) > 0;
        const bool storedFixed =
            std::count(g_SaveScrambleFixedBytes.begin(), g_SaveScrambleFixedBytes.end(), stored) > 0;
        EXPECT_EQ(fixed, stored == b && storedFixed) << b;
        EXPECT_EQ(fixed, storedFixed) << b;
    }
    // Since 0x1A maps to itself and the table is one-to-one, no other plain byte can turn into
    // 0x1A in a stored file.
    ASSERT_EQ(std::count(g_SaveScrambleFixedBytes.begin(), g_SaveScrambleFixedBytes.end(), 0x1A), 1);
    // What a save file's plain text holds is never stored as itself, and its
    // digits and signs never as a digit or a sign.
    for (const char c : std::string("0123456789- \n")) {
        const char stored = static_cast<char>(g_SaveScrambleTable[static_cast<uint8_t>(c)]);
        EXPECT_NE(stored, c) << c;
        if (c != '\n') {
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(stored)) || stored == '-') << c;
        }
    }
}

TEST_F(SaveTransTest, EveryByteAndEveryLineEndNeighbourComesBack)
{
    std::string plain;
    // 0x1A is left out because the encoder refuses it, as the end of this test checks.
    for (int b = 0; b < 256; ++b)
        if (b != 0x1A)
            plain.push_back(static_cast<char>(b));
    // Plain bytes stored as 0x0D and 0x0A side by side, at the start and the end.
    const char cr = PlainFor(kCr), lf = PlainFor(kLf);
    // Scrambling {cr, lf} yields 0x0D 0x0A, the very pair that line-end conversion deals with.
    // Such data bytes must survive and not be taken for a line end.
    const std::string neighbours[] = {
        {cr}, {lf}, {cr, lf}, {lf, cr}, {cr, cr, lf}, {lf, lf}, {cr, cr}, {cr, 'x', lf},
    };
    for (const std::string& n : neighbours) {
        for (const std::string& text : {n, n + plain, plain + n, "7" + n + "7"}) {
            WritePlain("t.dat", text);
            // The expected bytes fix the order of the layers: scramble first, then convert line
            // ends. Swapping them would still decode in many cases but would change the files.
            EXPECT_EQ(ReadStored("t.dat"), plat::TextModeStored(Scrambled(text)));
            EXPECT_EQ(Decode("t.dat"), text);
        }
    }
    std::string error;
    EXPECT_FALSE(EncodeSaveText(Path("t.dat"), "1\x1A", &error));
    EXPECT_NE(error.find("0x1A"), std::string::npos);
}

TEST_F(SaveTransTest, EncodedNumbersHideEveryDigitAndEndEveryStoredLineFeedWithACarriageReturn)
{
    const std::string plain = "0 1 2 3 4 5 6 7 8 9\n-12 345\n67\n";
    WritePlain("t.dat", plain);
    const std::string stored = ReadStored("t.dat");
    // Encoding in memory must agree with the file byte for byte, line-end conversion included.
    EXPECT_EQ(EncodeSaveBytes(plain), stored);
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(std::string("0123456789- \n").find(stored[i]), std::string::npos) << i;
        if (stored[i] == kLf) {
            EXPECT_TRUE(i > 0 && stored[i - 1] == kCr) << i;
        }
    }
    EXPECT_EQ(Decode("t.dat"), plain);
}

TEST_F(SaveTransTest, APeekTakesOneStoredByteAndPutsItBack)
{
    std::istringstream source(Scrambled("ab"));
    // The first table is the one applied in the direction used: unscramble for this reader,
    // scramble for the writers in the next test.
    SaveTrans::CSaveTrans filter(&source, nullptr, g_SaveUnscrambleTable, g_SaveScrambleTable);
    std::istream in(&filter);
    EXPECT_EQ(in.peek(), 'a');
    // The source is back at 0 after the peek and at 1 after the get, so the filter reads nothing
    // ahead that another reader of the same source would miss.
    EXPECT_EQ(source.tellg(), 0);
    EXPECT_EQ(in.peek(), 'a');
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(source.tellg(), 1);
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.eof());
}

TEST_F(SaveTransTest, FailuresBelowReachTheStreamAbove)
{
    std::ostringstream sink;
    OpenTrans writing(nullptr, &sink, g_SaveScrambleTable, g_SaveUnscrambleTable);
    // An end-of-file argument carries no character, so nothing may reach the sink.
    EXPECT_EQ(writing.overflow(std::char_traits<char>::eof()), std::char_traits<char>::eof());
    EXPECT_EQ(sink.str(), "");
    EXPECT_EQ(writing.overflow('5'), '5');
    EXPECT_EQ(sink.str(), Scrambled("5"));
    EXPECT_EQ(writing.sync(), 0);
    // Once the sink is bad, both a write and a flush have to report it; otherwise a failed save
    // would look complete.
    sink.setstate(std::ios::badbit);
    EXPECT_EQ(writing.overflow('6'), std::char_traits<char>::eof());
    EXPECT_EQ(writing.sync(), -1);

    std::istringstream good("x");
    OpenTrans reading(&good, nullptr, g_SaveUnscrambleTable, g_SaveScrambleTable);
    EXPECT_EQ(reading.sync(), 0);
    FailingSync failing;
    std::istream bad(&failing);
    OpenTrans failingReading(&bad, nullptr, g_SaveUnscrambleTable, g_SaveScrambleTable);
    EXPECT_EQ(failingReading.sync(), -1);
    // With no stream on either side a flush has nothing to do and succeeds, while a write has
    // nowhere to go and fails.
    OpenTrans neither(nullptr, nullptr, g_SaveScrambleTable, g_SaveUnscrambleTable);
    EXPECT_EQ(neither.sync(), 0);
    EXPECT_EQ(neither.overflow('1'), std::char_traits<char>::eof());
}

TEST_F(SaveTransTest, LongLinesFailTheStreamAndLaterLinesReadEmpty)
{
    // 63 characters and the terminator just fill the line buffer. With 64 characters getline
    // stores 63, finds no newline and sets the fail bit.
    const std::string line63(63, '1');
    WritePlain("t.dat", line63 + "\n" + std::string(64, '2') + "\n3\n");
    SaveReader reader(Path("t.dat"));
    char line[kSaveLineBufferSize];
    reader.Stream().getline(line, sizeof line);
    EXPECT_EQ(std::string(line), line63);
    EXPECT_TRUE(reader.Stream().good());
    reader.Stream().getline(line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(63, '2'));
    EXPECT_TRUE(reader.Stream().fail());
    // Overwritten so that the empty result below must come from getline storing a terminator on
    // the failed stream, not from an old buffer.
    line[0] = 'x';
    reader.Stream().getline(line, sizeof line);
    EXPECT_EQ(std::string(line), "");

    // The larger buffer holds 127 characters; a last line without a newline
    // still comes whole.
    WritePlain("t.dat", std::string(127, '4') + "\n5");
    SaveReader longer(Path("t.dat"));
    char wide[kSaveLongLineBufferSize];
    longer.Stream().getline(wide, sizeof wide);
    EXPECT_EQ(std::string(wide), std::string(127, '4'));
    // The end of the text stops this read after one character, which still counts as a line. The
    // next read extracts nothing and gives an empty string.
    longer.Stream().getline(wide, sizeof wide);
    EXPECT_EQ(std::string(wide), "5");
    longer.Stream().getline(wide, sizeof wide);
    EXPECT_EQ(std::string(wide), "");
}

}  // namespace
