// The published version's answer from the network: any bytes as the answer
// a server on the loopback sends to the version check's GET, as they stand
// or framed by length, in chunks or by the connection's end. The fetch never
// crashes, takes a framed answer's body exactly, gives no more than was
// sent, and a body it gives parses to no negative version.
#include "tests/game/save/VersionReplyRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<testhttp::NoProxy> g_noProxy;
std::unique_ptr<testhttp::Server> g_server;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_noProxy = std::make_unique<testhttp::NoProxy>();
    g_server = std::make_unique<testhttp::Server>();
    g_server->KeepRequests(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const versionreplyrun::Outcome outcome = versionreplyrun::Run(*g_server, data, size);
    if (!outcome.fault.empty()) {
        std::fprintf(stderr, "%s\n", outcome.fault.c_str());
        std::abort();
    }
    return 0;
}
