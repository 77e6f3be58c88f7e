// LZSS decoding of arbitrary bytes: no crash, no read or write out of
// bounds, no allocation beyond the limit; and the encoder's output of the
// same bytes always decodes back to them.
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 1. The whole-file path: UnpackLzss on a copy in engine memory.
    void* buf = Kesta::MemAlloc(size);
    if (size)
        std::memcpy(buf, data, size);
    uint32_t n = static_cast<uint32_t>(size);
    if (KestaFile::UnpackLzss(&buf, &n) && n > KestaLzss::kMaxDecodedSize)
        std::abort();
    Kesta::MemFree(buf);

    // 2. The bytes as a stream under a header the fuzzer need not learn: the
    // first two bytes give the decoded size, and the output is sized exactly.
    if (size >= 2) {
        std::vector<uint8_t> wrapped = {'L', 'Z', 'S', 'S', data[0], data[1], 0, 0};
        wrapped.insert(wrapped.end(), data + 2, data + size);
        const size_t want = static_cast<size_t>(data[0] | data[1] << 8);
        std::vector<uint8_t> out(want);
        (void)KestaLzss::Decode(wrapped.data(), wrapped.size(), out.data(), out.size());
        // An output one byte too small must be refused, never overrun.
        if (want > 0) {
            std::vector<uint8_t> small(want - 1);
            if (KestaLzss::Decode(wrapped.data(), wrapped.size(), small.data(), small.size()))
                std::abort();
        }
    }

    // 3. Encode and decode back.
    if (size <= 1 << 16) {
        std::vector<uint8_t> wrapped;
        if (!KestaLzss::Encode(data, size, &wrapped, 32))
            std::abort();
        std::vector<uint8_t> back(size);
        if (!KestaLzss::Decode(wrapped.data(), wrapped.size(), back.data(), back.size()))
            std::abort();
        if (size && std::memcmp(back.data(), data, size) != 0)
            std::abort();
    }
    return 0;
}
