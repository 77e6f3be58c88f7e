// Arbitrary bytes as the answer of the server that publishes the version:
// the first byte picks how the rest goes out, from a scripted server on the
// loopback, to the version check's GET:
//   0  the rest is the whole answer as it stands (status line, headers, body)
//   1  a 200 answer with the rest as its body and its Content-Length
//   2  the same, chunked
//   3  the same, without a length: the body ends with the connection
//   4  a 200 answer whose Content-Length is the next three bytes (little
//      endian), whatever the body that follows
// Shared by the fuzz target fuzz_version_reply and the test that writes and
// reads its seeds.
#pragma once

#include "tests/support/TestHttpServer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace versionreplyrun {

struct Outcome {
    bool read = false;           // HttpGet gave a body
    std::vector<uint8_t> body;   // what it gave
    bool parsed = false;         // the body is a published document
    int64_t version = 0;         // its version
    std::string fault;           // empty unless the answer was taken wrongly
};

// Serves the answer `data` describes through `server` and fetches it. A
// fault is a body other than the one a well-framed answer carried, a body
// longer than the bytes sent, a failure for an answer that had to be read,
// or a parse that gives a negative version.
Outcome Run(testhttp::Server& server, const uint8_t* data, size_t size);

}  // namespace versionreplyrun
