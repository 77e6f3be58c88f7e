// SHA-256 (FIPS 180-4), for the manifests and fingerprints the tools write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace toolfiles {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    // The digest; the object must not be updated afterwards.
    std::array<uint8_t, 32> Finish();

    // The digest of `size` bytes as 64 lower-case hexadecimal digits.
    static std::string Hex(const void* data, size_t size);

private:
    void Block(const uint8_t* p);

    uint32_t m_state[8];
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
    uint64_t m_total = 0;
};

}  // namespace toolfiles
