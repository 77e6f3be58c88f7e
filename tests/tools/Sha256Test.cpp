// SHA-256 against the standard's test vectors, fed whole and in pieces that
// cross the 64-byte blocks.
#include "tools/common/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the high half of each byte first, so 0xba becomes "ba", matching the lowercase digests in
// the table.
std::string Hex(const std::array<uint8_t, 32>& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

TEST(Sha256, StandardVectors)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    // The third text is 56 bytes long; with the 0x80 marker and the 8-byte length it needs 65, so
    // its padding spills into a second block.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolfiles::Sha256::Hex(c.text.data(), c.text.size()), c.digest) << c.text.size();
        // Pieces of 63 and 65 bytes end one short of a block and one past it, so the cuts drift
        // through the blocks.
        for (size_t piece : {1u, 7u, 63u, 65u}) {
            toolfiles::Sha256 h;
            // The empty text makes no Update call at all, so Finish directly follows the
            // constructor.
            for (size_t i = 0; i < c.text.size(); i += piece)
                h.Update(c.text.data() + i, std::min(piece, c.text.size() - i));
            EXPECT_EQ(Hex(h.Finish()), c.digest) << c.text.size() << " in pieces of " << piece;
        }
    }
}

}  // namespace
