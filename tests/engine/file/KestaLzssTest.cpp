#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"

#include "tests/engine/file/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace filetest;

namespace {

Bytes Wrap(uint32_t originalSize, const Bytes& stream)
{
    Bytes out = B("LZSS");
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(originalSize >> (8 * k)));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// A plain decoder that keeps the 4096-byte ring, bounded by the input: the
// reference the fast decoder is checked against.
bool ReferenceDecode(const Bytes& wrapped, Bytes* out)
{
    out->clear();
    if (wrapped.size() < 8 || std::memcmp(wrapped.data(), "LZSS", 4) != 0)
        return false;
    uint32_t remaining = wrapped[4] | wrapped[5] << 8 | wrapped[6] << 16 | static_cast<uint32_t>(wrapped[7]) << 24;
    size_t in = 8;
    uint8_t ring[4096] = {};
    uint32_t r = 4080;
    uint32_t f = 0;
    if (remaining == 0)
        return true;
    for (;;) {
        f >>= 1;
        if (!(f & 0x100)) {
            if (in >= wrapped.size())
                return false;
            f = wrapped[in++] | 0xFF00;
        }
        if (f & 1) {
            if (in >= wrapped.size())
                return false;
            const uint8_t b = wrapped[in++];
            out->push_back(b);
            ring[r] = b;
            r = (r + 1) % 4096;
            if (--remaining == 0)
                return true;
        } else {
            if (in + 2 > wrapped.size())
                return false;
            const uint32_t b0 = wrapped[in++], b1 = wrapped[in++];
            const uint32_t p = b0 | ((b1 & 0xF0) << 4);
            const uint32_t len = (b1 & 0x0F) + 3;
            for (uint32_t k = 0; k < len; ++k) {
                const uint8_t x = ring[(p + k) % 4096];
                out->push_back(x);
                ring[r] = x;
                r = (r + 1) % 4096;
                if (--remaining == 0)
                    return true;
            }
        }
    }
}

bool Decode(const Bytes& wrapped, Bytes* out)
{
    const int64_t n = KestaLzss::GetOriginalSize(wrapped.data(), wrapped.size());
    if (n < 0)
        return false;
    out->assign(static_cast<size_t>(n), 0xCD);
    return KestaLzss::Decode(wrapped.data(), wrapped.size(), out->data(), out->size());
}

// A match token's two bytes for ring position p and length len.
Bytes Match(uint32_t p, uint32_t len) { return {static_cast<uint8_t>(p & 0xFF), static_cast<uint8_t>((p >> 4 & 0xF0) | (len - 3))}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(KestaLzss, Header)
{
    EXPECT_EQ(KestaLzss::GetOriginalSize(Wrap(0x12345678, {}).data(), 8), 0x12345678);
    EXPECT_EQ(KestaLzss::GetOriginalSize(Wrap(0xFFFFFFFFu, {}).data(), 8), 0xFFFFFFFFll);
    EXPECT_EQ(KestaLzss::GetOriginalSize("LZSX\0\0\0\0", 8), -1);
    EXPECT_EQ(KestaLzss::GetOriginalSize("LZSS\0\0\0", 7), -1);
    EXPECT_EQ(KestaLzss::GetOriginalSize(nullptr, 0), -1);
}

TEST(KestaLzss, MatchReadsTheZeroRingBeforeAnyOutput)
{
    // The ring starts all zero (not spaces): a match before any output gives zeros.
    Bytes out;
    ASSERT_TRUE(Decode(Wrap(5, Cat({{0x00}, Match(0, 5)})), &out));
    EXPECT_EQ(out, Bytes(5, 0));
    // ... and then bytes written since: position 4080 is the first output byte.
    ASSERT_TRUE(Decode(Wrap(9, Cat({{0x03}, B("AB"), Match(4078, 7)})), &out));
    // Ring 4078, 4079 are zero, 4080 "A", 4081 "B", then the match's own output.
    EXPECT_EQ(out, Cat({B("AB"), {0, 0}, B("AB"), {0, 0}, B("A")}));
}

TEST(KestaLzss, MatchOverlapsItsOwnOutput)
{
    Bytes out;
    ASSERT_TRUE(Decode(Wrap(8, Cat({{0x01}, B("a"), Match(4080, 7)})), &out));
    EXPECT_EQ(out, B("aaaaaaaa"));
    ASSERT_TRUE(Decode(Wrap(11, Cat({{0x03}, B("ab"), Match(4080, 9)})), &out));
    EXPECT_EQ(out, B("ababababab" "a"));
    ASSERT_TRUE(Decode(Wrap(21, Cat({{0x07}, B("xyz"), Match(4080, 18)})), &out));
    EXPECT_EQ(out, B("xyzxyzxyzxyzxyzxyzxyz"));
}

TEST(KestaLzss, EndsAtTheSizeEvenInsideAMatch)
{
    Bytes out;
    ASSERT_TRUE(Decode(Wrap(4, Cat({{0x01}, B("a"), Match(4080, 18), B("unread")})), &out));
    EXPECT_EQ(out, B("aaaa"));
    // Size 0: nothing of the stream is read, not even a flag byte.
    ASSERT_TRUE(Decode(Wrap(0, {}), &out));
    EXPECT_TRUE(out.empty());
}

TEST(KestaLzss, RingWrapsAround)
{
    // 20 literals fill ring 4080..4095 and 0..3; a match from 4090 reads across the end.
    Bytes lit = B("0123456789abcdefghij");
    Bytes stream = Cat({{0xFF}, Bytes(lit.begin(), lit.begin() + 8), {0xFF}, Bytes(lit.begin() + 8, lit.begin() + 16),
                        {0x0F}, Bytes(lit.begin() + 16, lit.end()), Match(4090, 10)});
    Bytes out, ref;
    ASSERT_TRUE(Decode(Wrap(30, stream), &out));
    ASSERT_TRUE(ReferenceDecode(Wrap(30, stream), &ref));
    EXPECT_EQ(out, ref);
    EXPECT_EQ(out, B("0123456789abcdefghij" "abcdefghij"));
}

TEST(KestaLzss, DamagedStreamsFail)
{
    Bytes out;
    EXPECT_FALSE(Decode(Wrap(10, Cat({{0x01}, B("a")})), &out));                 // ends early after a literal
    EXPECT_FALSE(Decode(Wrap(10, {}), &out));                                       // no flag byte
    EXPECT_FALSE(Decode(Wrap(10, {0x00, 0x10}), &out));                             // half a match
    EXPECT_FALSE(Decode(Wrap(10, {0xFF}), &out));                                   // flag without literal
    const Bytes ok = Wrap(3, Cat({{0x00}, Match(0, 3)}));
    std::vector<uint8_t> small(2);
    EXPECT_FALSE(KestaLzss::Decode(ok.data(), ok.size(), small.data(), small.size()));  // output too small
    EXPECT_FALSE(KestaLzss::Decode(ok.data(), ok.size() - 1, small.data(), 16));
    EXPECT_FALSE(KestaLzss::Decode("LZSX\x01\0\0\0\x01x", 10, small.data(), 16));
}

TEST(KestaLzss, MaxDecodedSizeIsExact)
{
    for (size_t s = 0; s <= 80; ++s) {
        // The densest stream of s bytes: every token a match of 18.
        Bytes stream;
        while (stream.size() < s) {
            stream.push_back(0x00);
            for (int t = 0; t < 8 && stream.size() + 2 <= s; ++t) {
                const Bytes m = Match(0, 18);
                stream.insert(stream.end(), m.begin(), m.end());
            }
        }
        stream.resize(s);
        // A leftover single byte can still be a literal: mark it so.
        const uint64_t most = KestaLzss::MaxDecodedSize(s);
        if (s > 0 && (s % 17) > 0 && ((s % 17) - 1) % 2 == 1) {
            const size_t flagAt = s - (s % 17);
            stream[flagAt] = static_cast<uint8_t>(stream[flagAt] | 1u << ((s % 17) - 1) / 2);
        }
        Bytes out;
        EXPECT_TRUE(Decode(Wrap(static_cast<uint32_t>(most), stream), &out)) << s;
        EXPECT_FALSE(Decode(Wrap(static_cast<uint32_t>(most + 1), stream), &out)) << s;
    }
}

TEST(KestaLzss, RandomStreamsMatchTheReference)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        // Streams with mostly matches, mostly literals, or anything.
        const size_t len = rng() % 5000 + (round % 10 == 0 ? 20000 : 0);
        Bytes stream = RandomBytes(len, static_cast<uint32_t>(round));
        const int style = round % 3;
        for (size_t i = 0; i < stream.size(); i += 17) {
            if (style == 0)
                stream[i] &= 0x11;
            else if (style == 1)
                stream[i] |= 0xEE;
        }
        // What the stream can give before it ends: most sizes are chosen
        // within it (success), some beyond it (the stream ends early).
        Bytes all;
        ReferenceDecode(Wrap(static_cast<uint32_t>(KestaLzss::MaxDecodedSize(len)) + 1, stream), &all);
        const uint32_t reach = static_cast<uint32_t>(all.size());
        const uint32_t size = (round % 5 == 4) ? reach + 1 + rng() % 50 : (reach ? rng() % (reach + 1) : 0);
        const Bytes wrapped = Wrap(size, stream);
        Bytes out, ref;
        const bool refOk = ReferenceDecode(wrapped, &ref);
        ASSERT_EQ(refOk, round % 5 != 4) << round;
        ASSERT_EQ(Decode(wrapped, &out), refOk) << round;
        if (refOk) {
            ASSERT_EQ(out, ref) << round;
        }
    }
}

TEST(KestaLzss, EncodeRoundTrips)
{
    std::vector<Bytes> inputs = {
        {}, B("a"), B("ab"), B("abc"), Bytes(1, 0), Bytes(100000, 0), Bytes(100000, 'x'),
        RandomBytes(70000, 1), RandomBytes(200000, 2, 3), TextBytes(300000, 3), B("abcabcabcabcabcabcabcabcabc"),
    };
    // Repeats at exactly the window's reach, 4096 back, and just beyond it.
    Bytes far = RandomBytes(4096, 9);
    far.insert(far.end(), far.begin(), far.begin() + 4096);
    far.push_back(1);
    inputs.push_back(far);
    Bytes beyond = RandomBytes(4097, 10);
    beyond.insert(beyond.end(), beyond.begin(), beyond.begin() + 100);
    inputs.push_back(beyond);

    for (size_t i = 0; i < inputs.size(); ++i) {
        Bytes wrapped;
        ASSERT_TRUE(KestaLzss::Encode(inputs[i].data(), inputs[i].size(), &wrapped));
        Bytes out, ref;
        ASSERT_TRUE(Decode(wrapped, &out)) << i;
        EXPECT_EQ(out, inputs[i]) << i;
        ASSERT_TRUE(ReferenceDecode(wrapped, &ref)) << i;
        EXPECT_EQ(ref, inputs[i]) << i;
    }
}

TEST(KestaLzss, BareStreamsAreTheWrappedDataWithoutTheHeader)
{
    for (const Bytes& input : {Bytes{}, B("abcabcabcabc"), TextBytes(20000, 7), Bytes(5000, 0)}) {
        Bytes wrapped, stream;
        ASSERT_TRUE(KestaLzss::Encode(input.data(), input.size(), &wrapped));
        ASSERT_TRUE(KestaLzss::EncodeStream(input.data(), input.size(), &stream));
        EXPECT_EQ(stream, Bytes(wrapped.begin() + 8, wrapped.end()));
        Bytes out(input.size() + 1, 0xEE);
        ASSERT_TRUE(KestaLzss::DecodeStream(stream.data(), stream.size(), out.data(), input.size()));
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), input);
        EXPECT_EQ(out.back(), 0xEE) << "nothing is written past the size";
        if (!input.empty()) {
            // One byte more than the stream holds, or the stream cut short: a failure.
            EXPECT_FALSE(KestaLzss::DecodeStream(stream.data(), stream.size(), out.data(), input.size() + 1));
            EXPECT_FALSE(KestaLzss::DecodeStream(stream.data(), stream.size() - 1, out.data(), input.size()));
        }
    }
}

TEST(KestaLzss, EncodeRatio)
{
    // Zeros: every token a match of 18 from the zero ring: 144 bytes per 17.
    const Bytes zeros(144000, 0);
    Bytes wrapped;
    ASSERT_TRUE(KestaLzss::Encode(zeros.data(), zeros.size(), &wrapped));
    EXPECT_GE(wrapped.size(), 8u + 17000u);
    EXPECT_LE(wrapped.size(), 8u + 17000u + 16u);  // a few bytes lost where the parse blocks meet
    // Two copies of 4 KiB of noise: the second costs about 17 bits per 18 bytes.
    Bytes noise = RandomBytes(4096, 5);
    noise.insert(noise.end(), noise.begin(), noise.end());
    ASSERT_TRUE(KestaLzss::Encode(noise.data(), noise.size(), &wrapped));
    EXPECT_LT(wrapped.size(), 8u + 4608u + 4096u / 18u * 17u / 8u * 2u + 64u);
    // Text compresses well.
    const Bytes text = TextBytes(200000, 4);
    ASSERT_TRUE(KestaLzss::Encode(text.data(), text.size(), &wrapped));
    EXPECT_LT(wrapped.size(), text.size() * 45 / 100);
}

TEST(KestaLzss, UnpackLzss)
{
    // Not wrapped: unchanged, same buffer.
    void* buf = Kesta::MemAlloc(3);
    std::memcpy(buf, "abc", 3);
    uint32_t size = 3;
    void* const before = buf;
    ASSERT_TRUE(KestaFile::UnpackLzss(&buf, &size));
    EXPECT_EQ(buf, before);
    EXPECT_EQ(size, 3u);
    Kesta::MemFree(buf);

    auto unpack = [](const Bytes& data, Bytes* out) {
        void* b = Kesta::MemAlloc(data.size());
        if (!data.empty())
            std::memcpy(b, data.data(), data.size());
        uint32_t n = static_cast<uint32_t>(data.size());
        const bool ok = KestaFile::UnpackLzss(&b, &n);
        if (ok)
            out->assign(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + n);
        else
            EXPECT_TRUE(b == nullptr && n == 0);
        Kesta::MemFree(b);
        return ok;
    };
    Bytes out;
    ASSERT_TRUE(unpack(Wrap(0, {}), &out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(unpack(Wrap(8, Cat({{0x01}, B("a"), Match(4080, 7)})), &out));
    EXPECT_EQ(out, B("aaaaaaaa"));
    ASSERT_TRUE(unpack(B("LZS"), &out));  // too short to begin with "LZSS"
    EXPECT_EQ(out, B("LZS"));
    EXPECT_FALSE(unpack(B("LZSS"), &out));       // a magic without its size
    EXPECT_FALSE(unpack(B("LZSS\x05\0\0"), &out));
    EXPECT_FALSE(unpack(Wrap(10, Cat({{0x01}, B("a")})), &out));
    // Sizes the stream cannot produce, and sizes beyond the limit, are refused
    // before anything is allocated.
    Bytes dense = {0x00};
    for (int t = 0; t < 8; ++t)
        dense = Cat({dense, Match(0, 18)});
    EXPECT_FALSE(unpack(Wrap(145, dense), &out));
    EXPECT_TRUE(unpack(Wrap(144, dense), &out));
    EXPECT_EQ(out, Bytes(144, 0));
    EXPECT_FALSE(unpack(Wrap(0xFFFFFFFFu, Bytes(100, 0)), &out));
    EXPECT_FALSE(unpack(Wrap(KestaLzss::kMaxDecodedSize + 1, {}), &out));
}

TEST(KestaLzss, DecodeFailureIsLogged)
{
    const std::string dir = MakeTempDir();
    KestaLog::SetFileName(dir + "/log.html");
    KestaLog::Open();
    const Bytes broken = Wrap(10, Cat({{0x01}, B("a")}));
    void* buf = Kesta::MemAlloc(broken.size());
    std::memcpy(buf, broken.data(), broken.size());
    uint32_t n = static_cast<uint32_t>(broken.size());
    EXPECT_FALSE(KestaFile::UnpackLzss(&buf, &n));
    KestaLog::Close();
    KestaLog::Reset();
    const Bytes log = ReadFile(dir + "/log.html");
    RemoveTree(dir);
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find(" {<B><FONT color=\"RED\">　　ファイルのデコードに失敗</FONT></B>} "), std::string::npos) << text;
}
