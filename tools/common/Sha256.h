// SHA-256 (FIPS 180-4), for the manifests and fingerprints the tools write,
// computed by OpenSSL's libcrypto.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    struct FreeContext {
        void operator()(EVP_MD_CTX* context) const;
    };
    std::unique_ptr<EVP_MD_CTX, FreeContext> m_context;
};

}  // namespace toolfiles
