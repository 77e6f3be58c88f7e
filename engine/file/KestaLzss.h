// LZSS of the 4096-byte sliding window: the wrapped format, the decoder that
// whole-file loads use, and the project's own encoder (archive tool, tests,
// benchmarks). The bare stream, without the wrapping header, also serves
// other containers that store the decoded size themselves (ZIM images).
//
// Wrapped data: "LZSS", the decoded size (unsigned 32-bit little-endian),
// then the stream. The stream is groups of one flag byte and eight tokens,
// taken from the flag's least significant bit upward: bit set, a literal
// byte; bit clear, a match of two bytes b0 b1 naming ring position
// b0 | (b1 & 0xF0) << 4 and length (b1 & 0x0F) + 3. The ring starts all zero
// with the write position at 4080 (0xFF0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KestaLzss {

constexpr size_t kHeaderSize = 8;
constexpr uint32_t kRingSize = 4096;
constexpr uint32_t kRingStart = 4080;  // 0xFF0
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 18;

// The largest decoded size a whole-file load accepts: 256 MiB. Anything
// larger in a header is treated as damage, never allocated.
constexpr uint32_t kMaxDecodedSize = 256u * 1024u * 1024u;

// The decoded-size field of wrapped data, or -1 when the data are shorter
// than the 8-byte header or do not begin with "LZSS".
int64_t GetOriginalSize(const void* wrapped, size_t wrappedSize);

// The most bytes a stream of `streamSize` bytes can decode to (every token a
// match of 18 bytes). A header claiming more is damaged.
uint64_t MaxDecodedSize(size_t streamSize);

// Decodes wrapped data of `wrappedSize` bytes into `out`, which holds
// `outCapacity` bytes. Writes exactly the decoded size from the header and
// never reads past `wrappedSize` bytes. Fails when the magic is missing, the
// decoded size is larger than `outCapacity`, or the stream ends before the
// decoded size is reached. Decoding stops at once when the size is reached,
// even inside a match; a decoded size of 0 reads no stream at all.
bool Decode(const void* wrapped, size_t wrappedSize, void* out, size_t outCapacity);

// Decodes a bare stream of `streamSize` bytes into exactly `outSize` bytes at
// `out`, with the same rules: never reads or writes outside either, fails
// when the stream ends first, stops as soon as `outSize` bytes are out.
bool DecodeStream(const void* stream, size_t streamSize, void* out, size_t outSize);

// Encodes `size` bytes (at most 4 GiB - 1) as wrapped data that Decode turns
// back into them. Hash chains find the longest match within the window for
// every position (walking at most `maxChain` candidates), and the cheapest
// token sequence is chosen per block by dynamic programming over the exact
// costs (9 bits a literal, 17 bits a match). Returns false only when the
// input is too large.
bool Encode(const void* data, size_t size, std::vector<uint8_t>* wrapped, unsigned maxChain = 256);

// The same encoding as a bare stream (what follows the wrapping header),
// replacing the contents of `stream`. The same size limit.
bool EncodeStream(const void* data, size_t size, std::vector<uint8_t>* stream, unsigned maxChain = 256);

}  // namespace KestaLzss
