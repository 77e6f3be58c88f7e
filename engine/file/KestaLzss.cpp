#include "engine/file/KestaLzss.h"

#include <algorithm>
#include <cstring>

namespace KestaLzss {
namespace {

uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The ring is never kept: ring position q holds the output byte whose index
// i satisfies i = q - 4080 (mod 4096), the latest one written, or zero before
// any. A match from ring position p read when the output holds `pos` bytes
// therefore starts `distance` bytes back in the output, 1 to 4096, and reads
// zero where that lies before the output's start.
inline size_t MatchDistance(size_t pos, uint32_t ringPos)
{
    const size_t d = (kRingStart + pos - ringPos) & (kRingSize - 1);
    return d == 0 ? kRingSize : d;
}

}  // namespace

int64_t GetOriginalSize(const void* wrapped, size_t wrappedSize)
{
    const uint8_t* p = static_cast<const uint8_t*>(wrapped);
    if (!p || wrappedSize < kHeaderSize || std::memcmp(p, "LZSS", 4) != 0)
        return -1;
    return LoadLe32(p + 4);
}

uint64_t MaxDecodedSize(size_t streamSize)
{
    // A flag byte and eight matches of two bytes: 17 bytes give 144. What is
    // left gives a flag byte, matches of two bytes and perhaps a literal.
    const uint64_t groups = streamSize / 17;
    const uint64_t rest = streamSize % 17;
    uint64_t most = groups * 144;
    if (rest > 0)
        most += (rest - 1) / 2 * kMaxMatch + (rest - 1) % 2;
    return most;
}

bool Decode(const void* wrapped, size_t wrappedSize, void* outBuffer, size_t outCapacity)
{
    const int64_t total = GetOriginalSize(wrapped, wrappedSize);
    if (total < 0 || static_cast<uint64_t>(total) > outCapacity)
        return false;
    return DecodeStream(static_cast<const uint8_t*>(wrapped) + kHeaderSize, wrappedSize - kHeaderSize, outBuffer,
                        static_cast<size_t>(total));
}

bool DecodeStream(const void* stream, size_t streamSize, void* outBuffer, size_t outSize)
{
    if (outSize == 0)
        return true;

    const uint8_t* in = static_cast<const uint8_t*>(stream);
    const uint8_t* const inEnd = in + streamSize;
    uint8_t* const out0 = static_cast<uint8_t*>(outBuffer);
    uint8_t* o = out0;
    uint8_t* const oEnd = out0 + outSize;

    for (;;) {
        // Fast groups: a whole group's input is there, its output (at most
        // 144 bytes, plus up to 21 bytes that the wide copies write ahead and
        // later tokens overwrite) fits, and every match source lies inside
        // the output.
        while (inEnd - in >= 17 && oEnd - o >= 144 + 24 && o - out0 >= static_cast<ptrdiff_t>(kRingSize)) {
            unsigned flags = *in++;
            if (flags == 0xFF) {
                std::memcpy(o, in, 8);
                o += 8;
                in += 8;
                continue;
            }
            for (int t = 0; t < 8; ++t, flags >>= 1) {
                if (flags & 1) {
                    *o++ = *in++;
                    continue;
                }
                const uint32_t b0 = in[0];
                const uint32_t b1 = in[1];
                in += 2;
                const size_t len = (b1 & 0x0F) + kMinMatch;
                const size_t d = MatchDistance(static_cast<size_t>(o - out0), b0 | (b1 & 0xF0) << 4);
                const uint8_t* s = o - d;
                if (d >= 8) {
                    // Each 8-byte piece reads only bytes already written.
                    std::memcpy(o, s, 8);
                    std::memcpy(o + 8, s + 8, 8);
                    if (len > 16)
                        std::memcpy(o + 16, s + 16, 8);
                } else if (d == 1) {
                    std::memset(o, *s, kMaxMatch);
                } else {
                    for (size_t k = 0; k < len; ++k)
                        o[k] = s[k];
                }
                o += len;
            }
        }

        // One group with every read and write checked.
        if (in >= inEnd)
            return false;
        unsigned flags = *in++;
        for (int t = 0; t < 8; ++t, flags >>= 1) {
            if (flags & 1) {
                if (in >= inEnd)
                    return false;
                *o++ = *in++;
                if (o == oEnd)
                    return true;
                continue;
            }
            if (inEnd - in < 2)
                return false;
            const uint32_t b0 = in[0];
            const uint32_t b1 = in[1];
            in += 2;
            const size_t len = (b1 & 0x0F) + kMinMatch;
            const size_t d = MatchDistance(static_cast<size_t>(o - out0), b0 | (b1 & 0xF0) << 4);
            for (size_t k = 0; k < len; ++k) {
                const size_t pos = static_cast<size_t>(o - out0);
                *o++ = pos >= d ? out0[pos - d] : 0;
                if (o == oEnd)
                    return true;
            }
        }
    }
}

namespace {

constexpr int kMaxHashBits = 15;
constexpr uint32_t kBlock = 1u << 16;

// Small inputs get a small table: filling a large one would cost more than
// encoding them.
int HashBitsFor(size_t n)
{
    int bits = 10;
    while (bits < kMaxHashBits && (size_t(1) << bits) < n)
        ++bits;
    return bits;
}

// Hash chains over the text `z` (the zero ring followed by the input).
class MatchFinder {
public:
    MatchFinder(const uint8_t* z, size_t n, unsigned maxChain)
        : m_z(z), m_n(n), m_maxChain(maxChain ? maxChain : 1), m_hashBits(HashBitsFor(n)),
          m_head(size_t(1) << m_hashBits, -1), m_prev(kRingSize, -1)
    {
    }

    void Insert(size_t pos)
    {
        if (pos + kMinMatch > m_n)
            return;
        const uint32_t h = Hash3(m_z + pos);
        m_prev[pos & (kRingSize - 1)] = m_head[h];
        m_head[h] = static_cast<int64_t>(pos);
    }

    // The longest match for `pos` that starts at most 4096 bytes back and is
    // at most `limit` long; 0 when none reaches three bytes.
    uint32_t Longest(size_t pos, size_t limit, size_t* distance) const
    {
        if (limit < kMinMatch || pos + kMinMatch > m_n)
            return 0;
        const uint8_t* cur = m_z + pos;
        size_t best = kMinMatch - 1;
        size_t bestDist = 0;
        int64_t cand = m_head[Hash3(cur)];
        for (unsigned steps = 0; cand >= 0 && steps < m_maxChain; ++steps) {
            const size_t c = static_cast<size_t>(cand);
            if (pos - c > kRingSize)
                break;
            const uint8_t* s = m_z + c;
            if (s[best] == cur[best] && s[0] == cur[0]) {
                size_t len = 0;
                while (len < limit && s[len] == cur[len])
                    ++len;
                if (len > best) {
                    best = len;
                    bestDist = pos - c;
                    if (len == limit)
                        break;
                }
            }
            cand = m_prev[c & (kRingSize - 1)];
        }
        if (best < kMinMatch)
            return 0;
        *distance = bestDist;
        return static_cast<uint32_t>(best);
    }

private:
    uint32_t Hash3(const uint8_t* p) const
    {
        const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16;
        return (v * 2654435761u) >> (32 - m_hashBits);
    }

    const uint8_t* m_z;
    size_t m_n;
    unsigned m_maxChain;
    int m_hashBits;
    std::vector<int64_t> m_head;
    std::vector<int64_t> m_prev;
};

class TokenWriter {
public:
    explicit TokenWriter(std::vector<uint8_t>* out) : m_out(out) {}

    void Literal(uint8_t byte)
    {
        Flag(true);
        m_out->push_back(byte);
    }

    // A match `distance` back (1 to 4096) of `len` bytes (3 to 18), written
    // when the output holds `pos` bytes.
    void Match(size_t pos, size_t distance, size_t len)
    {
        Flag(false);
        const uint32_t ringPos = static_cast<uint32_t>((kRingStart + pos - distance) & (kRingSize - 1));
        m_out->push_back(static_cast<uint8_t>(ringPos & 0xFF));
        m_out->push_back(static_cast<uint8_t>((ringPos >> 4 & 0xF0) | (len - kMinMatch)));
    }

private:
    void Flag(bool literal)
    {
        if (m_bit == 8) {
            m_flagAt = m_out->size();
            m_out->push_back(0);
            m_bit = 0;
        }
        if (literal)
            (*m_out)[m_flagAt] = static_cast<uint8_t>((*m_out)[m_flagAt] | 1u << m_bit);
        ++m_bit;
    }

    std::vector<uint8_t>* m_out;
    size_t m_flagAt = 0;
    int m_bit = 8;
};

// The token stream of `size` bytes appended to `stream`.
void AppendStream(const void* data, uint32_t size, std::vector<uint8_t>* stream, unsigned maxChain)
{
    if (size == 0)
        return;
    std::vector<uint8_t>& out = *stream;

    // The text: 4096 zero bytes (the ring before any output) and the input.
    std::vector<uint8_t> z(kRingSize + size, 0);
    std::memcpy(z.data() + kRingSize, data, size);
    const size_t n = z.size();
    MatchFinder finder(z.data(), n, maxChain);
    for (size_t pos = 0; pos < kRingSize; ++pos)
        finder.Insert(pos);

    TokenWriter writer(&out);
    const size_t block = std::min<size_t>(kBlock, size);
    std::vector<uint8_t> lens(block);
    std::vector<uint16_t> dists(block);
    std::vector<uint32_t> cost(block + 1);
    std::vector<uint8_t> choice(block);

    for (size_t blockStart = kRingSize; blockStart < n; blockStart += kBlock) {
        const size_t blockLen = std::min<size_t>(kBlock, n - blockStart);
        // The longest match at every position of the block (cut at its end).
        for (size_t i = 0; i < blockLen; ++i) {
            const size_t pos = blockStart + i;
            size_t dist = 0;
            const size_t limit = std::min<size_t>(kMaxMatch, blockLen - i);
            lens[i] = static_cast<uint8_t>(finder.Longest(pos, limit, &dist));
            dists[i] = static_cast<uint16_t>(dist);
            finder.Insert(pos);
        }
        // Cheapest parse: a match of the longest length L also offers every
        // shorter length from 3 at the same distance.
        cost[blockLen] = 0;
        for (size_t i = blockLen; i-- > 0;) {
            uint32_t best = 9 + cost[i + 1];
            uint8_t pick = 0;
            for (uint32_t len = lens[i]; len >= kMinMatch; --len) {
                const uint32_t c = 17 + cost[i + len];
                if (c < best) {
                    best = c;
                    pick = static_cast<uint8_t>(len);
                }
            }
            cost[i] = best;
            choice[i] = pick;
        }
        for (size_t i = 0; i < blockLen;) {
            const size_t outPos = blockStart + i - kRingSize;
            if (choice[i] == 0) {
                writer.Literal(z[blockStart + i]);
                ++i;
            } else {
                writer.Match(outPos, dists[i], choice[i]);
                i += choice[i];
            }
        }
    }
}

}  // namespace

bool Encode(const void* data, size_t size, std::vector<uint8_t>* wrapped, unsigned maxChain)
{
    if (size > 0xFFFFFFFFu)
        return false;
    std::vector<uint8_t>& out = *wrapped;
    out.reserve(kHeaderSize + size + size / 8 + 16);
    out.assign(kHeaderSize, 0);
    std::memcpy(out.data(), "LZSS", 4);
    for (int k = 0; k < 4; ++k)
        out[4 + k] = static_cast<uint8_t>(size >> (8 * k));
    AppendStream(data, static_cast<uint32_t>(size), &out, maxChain);
    return true;
}

bool EncodeStream(const void* data, size_t size, std::vector<uint8_t>* stream, unsigned maxChain)
{
    if (size > 0xFFFFFFFFu)
        return false;
    stream->clear();
    stream->reserve(size + size / 8 + 16);
    AppendStream(data, static_cast<uint32_t>(size), stream, maxChain);
    return true;
}

}  // namespace KestaLzss
