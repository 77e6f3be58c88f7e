/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and writes them as PEM files.
 * MakeCertificates first builds two self-signed CAs in memory, then passes one of them to
 * WriteServer for each server certificate; WriteServer makes a fresh key, has Make build and sign
 * the certificate, and writes the pair. The second CA's certificate is never written, so a client
 * that loads caFile has nothing that vouches for "otherca". A step that fails its Check throws.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testhttp {
namespace {

constexpr long kDay = 24 * 3600;

// With these deleters keys and certificates are released even when a Check throws half way.
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("making test certificates: ") + what);
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    // "hash" is computed from the subject's public key and "keyid" is taken from the issuer, so
    // both certificates go into the context. For a CA they are the same one.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, value);
    // X509_add_ext stores a copy, so the extension still has to be freed here; -1 appends it.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

struct Spec {
    const char* commonName;
    const char* altNames;  // null for a CA
    long fromSeconds;      // validity relative to now
    long toSeconds;
    long serial;
};

// A certificate for `key`, signed by `issuer` with `issuerKey` (itself when
// they are null: a CA).
Cert Make(const Spec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate");
    X509* x = cert.get();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), spec.serial);
    // The offsets count from now, so a negative one lies in the past.
    X509_gmtime_adj(X509_getm_notBefore(x), spec.fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(x), spec.toSeconds);
    // Must come before the extensions, because "hash" digests this key.
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.commonName), -1,
                               -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : x;
    AddExtension(x, signer, NID_subject_key_identifier, "hash");
    if (!spec.altNames) {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        // Needs a subject key identifier in the issuer, which Make gives each CA.
        AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
        AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(x, signer, NID_subject_alt_name, spec.altNames);
    }
    // Signed last, since the signature covers all the fields above. X509_sign returns the
    // signature's size, 0 on failure.
    Check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

void WriteCert(const std::string& path, X509* cert)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    Check(f && PEM_write_X509(f, cert) == 1, path.c_str());
    std::fclose(f);
}

void WriteKey(const std::string& path, EVP_PKEY* key)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    // No cipher and no passphrase: the key is stored in the clear and loads without a prompt.
    Check(f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, path.c_str());
    std::fclose(f);
}

TlsFiles WriteServer(const std::string& folder, const std::string& name, const Spec& spec, X509* ca, EVP_PKEY* caKey)
{
    Key key = NewKey();
    Cert cert = Make(spec, key.get(), ca, caKey);
    TlsFiles files{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    WriteCert(files.certificate, cert.get());
    WriteKey(files.key, key.get());
    return files;
}

}  // namespace

Certificates MakeCertificates(const std::string& folder)
{
    const char* kLocal = "IP:127.0.0.1,DNS:localhost";
    Key caKey = NewKey();
    Cert ca = Make({"Miraveth test CA", nullptr, -kDay, 30 * kDay, 1}, caKey.get(), nullptr, nullptr);
    Key strangerKey = NewKey();
    Cert stranger = Make({"Stranger CA", nullptr, -kDay, 30 * kDay, 2}, strangerKey.get(), nullptr, nullptr);

    Certificates out;
    out.caFile = folder + "/ca.pem";
    WriteCert(out.caFile, ca.get());
    out.good = WriteServer(folder, "good", {"127.0.0.1", kLocal, -kDay, kDay, 10}, ca.get(), caKey.get());
    // Valid from three days ago until one day ago; names and signer match "good", so the dates
    // alone are wrong.
    out.expired = WriteServer(folder, "expired", {"127.0.0.1", kLocal, -3 * kDay, -kDay, 11}, ca.get(), caKey.get());
    out.otherName =
        WriteServer(folder, "othername", {"other.example", "DNS:other.example", -kDay, kDay, 12}, ca.get(), caKey.get());
    out.otherCa =
        WriteServer(folder, "otherca", {"127.0.0.1", kLocal, -kDay, kDay, 13}, stranger.get(), strangerKey.get());
    return out;
}

}  // namespace testhttp
