#include "tests/game/save/VersionReplyRun.h"

#include "game/save/VersionCheck.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <thread>

namespace versionreplyrun {

namespace {

using testhttp::Answer;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// What the fetch of a framed answer must give.
struct Expectation {
    bool mustFail = false;  // the answer may not be taken
    bool exact = false;     // it must be taken, with exactly `body`
    std::string body;
};

}  // namespace

Outcome Run(testhttp::Server& server, const uint8_t* data, size_t size)
{
    Outcome out;
    if (size == 0)
        return out;
    const uint8_t mode = data[0] % 5;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    Answer answer;
    Expectation expect;
    switch (mode) {
    case 0:
        answer.raw = rest;
        break;
    case 1:
    case 2:
    case 3:
        answer.framing = mode == 1 ? Answer::Framing::Length
                         : mode == 2 ? Answer::Framing::Chunked
                                     : Answer::Framing::Close;
        answer.body = rest;
        expect.exact = rest.size() <= kMaxVersionBodyBytes;
        expect.mustFail = !expect.exact;
        expect.body = rest;
        break;
    default: {
        uint32_t announced = 0;
        for (size_t i = 0; i < 3 && i < rest.size(); ++i)
            announced |= uint32_t(uint8_t(rest[i])) << (8 * i);
        rest.erase(0, std::min<size_t>(3, rest.size()));
        answer.framing = Answer::Framing::Length;
        answer.announcedLength = announced;
        answer.body = rest;
        // A length beyond the bound or beyond what comes is a failure; a
        // shorter one ends the body there.
        expect.mustFail = announced > kMaxVersionBodyBytes || announced > rest.size();
        expect.exact = !expect.mustFail;
        expect.body = rest.substr(0, announced);
        break;
    }
    }
    server.SetAnswer(answer);

    const std::u16string url = plat::Utf8ToUtf16(server.Url());
    try {
        out.body = HttpGet(url);
        out.read = true;
    } catch (const Exception&) {
    }
    // The server is done with the connection before the next answer is set
    // (and a leak check sees its memory back).
    while (server.Closed() != server.Connections())
        std::this_thread::yield();
    if (out.read) {
        if (mode == 0 && out.body.size() > rest.size())
            out.fault = "a body longer than the whole answer";
        else if (expect.mustFail)
            out.fault = "a body from an answer that had to fail";
        else if (expect.exact && out.body != Bytes(expect.body))
            out.fault = "a body other than the one sent";
        try {
            out.version = ParseVersionDocument(std::string(out.body.begin(), out.body.end()));
            out.parsed = true;
            if (out.version < 0)
                out.fault = "a negative version";
        } catch (const Exception&) {
        }
    } else if (expect.exact) {
        out.fault = "a well-framed answer was not read";
    }
    return out;
}

}  // namespace versionreplyrun
