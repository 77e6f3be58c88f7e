// Character entry: whole characters only, Enter held as pending, Backspace
// by whole characters, and a full buffer that a two-byte character cannot
// overrun.
#include "engine/core/KestaFEP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// KestaFEP is driven through static calls, so its buffer outlives a single test; Reset in TearDown
// keeps typed text from leaking into the next one.
class KestaFEPTest : public ::testing::Test {
protected:
    void SetUp() override { KestaFEP::Initialize(nullptr); }
    void TearDown() override { KestaFEP::Reset(); }

    static void Type(const std::string& bytes)
    {
        // Iterating as unsigned char hands OnChar 0x82 for a lead byte, where a signed char would
        // give a negative value.
        for (unsigned char c : bytes)
            KestaFEP::OnChar(c);
    }
};

struct EntryCase {
    const char* name;
    std::string typed;
    std::string text;
};

// The literal "\x09" "b" is split because a hex escape takes as many hex digits as follow, so
// "\x09b" would be the single byte 0x9B.
const EntryCase kEntryCases[] = {
    {"printable bytes", "ab1", "ab1"},
    {"two-byte character", "a\x82\xA0", "a\x82\xA0"},
    {"lead byte alone waits", "a\x82", "a"},
    {"control bytes ignored", "a\x01\x1B\x09" "b", "ab"},
    {"Enter pends and pairs with the next byte", "a\rb", "a\rb"},
    {"Backspace removes a single byte", "abc\b", "ab"},
    {"Backspace removes a whole two-byte character", "a\x82\xA0\b", "a"},
    {"a trail byte like a backslash stays with its lead", "\x95\x5C\b", ""},
    {"Backspace on an empty buffer", "\b\b", ""},
};

class KestaFEPEntry : public KestaFEPTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(KestaFEPEntry, Collects)
{
    Type(GetParam().typed);
    EXPECT_EQ(std::string(KestaFEP::GetText()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, KestaFEPEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest does not accept spaces or hyphens in test names, so
                             // "two-byte character" becomes "two_byte_character". Names must still
                             // differ after this replacement.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(KestaFEPTest, TwoByteCharacterThatDoesNotFitIsDropped)
{
    Type(std::string(KestaFEP::kBufferSize - 1, 'x'));
    Type("\x82\xA0");
    EXPECT_EQ(KestaFEP::GetText().size(), KestaFEP::kBufferSize - 1);
    Type("y");
    EXPECT_EQ(KestaFEP::GetText().size(), KestaFEP::kBufferSize);
    // With the buffer full, 'z' is refused, and so is the pair made of the pending Enter and 0x41,
    // so 'y' stays last.
    Type("z\r\x41");
    EXPECT_EQ(KestaFEP::GetText().size(), KestaFEP::kBufferSize);
    EXPECT_EQ(KestaFEP::GetText().back(), 'y');
}

TEST_F(KestaFEPTest, TwoByteCharacterThatFitsExactlyFillsTheBuffer)
{
    Type(std::string(KestaFEP::kBufferSize - 2, 'x'));
    Type("\x82\xA0");
    // This is an ASSERT because the substr below relies on the full length.
    ASSERT_EQ(KestaFEP::GetText().size(), KestaFEP::kBufferSize);
    EXPECT_EQ(KestaFEP::GetText().substr(KestaFEP::kBufferSize - 2), "\x82\xA0");
}

TEST_F(KestaFEPTest, BackspaceNeedsTheContextAndNothingIsTakenBeforeTheStart)
{
    Type("ab");
    KestaFEP::Finalize();
    // After Finalize the text can still be read, but Backspace no longer edits it; only Reset
    // empties it.
    Type("\b");
    EXPECT_EQ(std::string(KestaFEP::GetText()), "ab");
    KestaFEP::Reset();
    EXPECT_FALSE(KestaFEP::IsEnabled());
    Type("cd");
    EXPECT_EQ(std::string(KestaFEP::GetText()), "");
}

}  // namespace
