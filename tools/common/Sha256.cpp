/*
 * Computes SHA-256 through libcrypto, either in steps on a context the object owns or in one call
 * that needs no object. The constructor starts the digest, Update may then run any number of
 * times, and Finish ends it, after which the context takes no more data. Each libcrypto status
 * goes through one check that turns failure into an exception, so no caller receives a partial
 * digest.
 */
#include "tools/common/Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace toolfiles {
namespace {

// libcrypto fails only when it cannot allocate or its provider is missing,
// which leaves no digest to give.
void Check(int ok)
{
    if (ok != 1)
        throw std::runtime_error("SHA-256 is not available from libcrypto");
}

std::string ToHex(const uint8_t* digest, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return out;
}

}  // namespace

void Sha256::FreeContext::operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    // Tested before the context is used, so a failed allocation is reported as such.
    if (!m_context)
        throw std::bad_alloc();
    Check(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr));
}

void Sha256::Update(const void* data, size_t size) { Check(EVP_DigestUpdate(m_context.get(), data, size)); }

std::array<uint8_t, 32> Sha256::Finish()
{
    std::array<uint8_t, 32> out;
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(m_context.get(), out.data(), &size));
    return out;
}

std::string Sha256::Hex(const void* data, size_t size)
{
    // Sized for libcrypto's largest digest; digestSize then limits the text to the 32 bytes
    // written, 64 hex digits.
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    Check(EVP_Digest(data, size, digest, &digestSize, EVP_sha256(), nullptr));
    return ToHex(digest, digestSize);
}

}  // namespace toolfiles
