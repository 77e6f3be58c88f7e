// Throwaway certificates for the TLS tests, made with OpenSSL when a test
// asks for them: a CA, a server certificate from it for 127.0.0.1 and
// "localhost", one that has expired, one for another name, and one from a
// second CA the client does not trust.
#pragma once

#include "tests/support/TestHttpServer.h"

#include <string>

namespace testhttp {

struct Certificates {
    std::string caFile;      // the trusted CA's certificate (PEM)
    TlsFiles good;           // 127.0.0.1 and localhost, valid now
    TlsFiles expired;        // the same names, expired yesterday
    TlsFiles otherName;      // valid, but for "other.example" only
    TlsFiles otherCa;        // valid names, from an untrusted CA
};

// Writes the files into `folder`; throws when OpenSSL fails.
Certificates MakeCertificates(const std::string& folder);

}  // namespace testhttp
