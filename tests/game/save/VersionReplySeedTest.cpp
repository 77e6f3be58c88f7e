// The seeds of the version-answer fuzzer (MV_UPDATE_SEEDS=1 writes them,
// otherwise they are checked against what the tools make): framed answers
// built from a body, and whole answers as the scripted test server sends
// them. Every seed is then fetched the fuzzer's way and gives what its
// answer carries.
#include "tests/game/save/SaveTestSupport.h"
#include "tests/game/save/VersionReplyRun.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using testhttp::Answer;

// The bytes the test server sends for `answer` to a plain GET, up to its
// closing of the connection.
std::string CaptureAnswer(const Answer& answer)
{
    testhttp::Server server(answer);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.Port());
    std::string bytes;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET /version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
                bytes.append(buffer, size_t(n));
        }
    }
    if (fd >= 0)
        close(fd);
    return bytes;
}

Answer Make(int status, const std::string& body, Answer::Framing framing = Answer::Framing::Length)
{
    Answer a;
    a.status = status;
    a.body = body;
    a.framing = framing;
    return a;
}

std::string Announced(uint32_t length, const std::string& body)
{
    return std::string{'\x04', char(length & 0xFF), char((length >> 8) & 0xFF), char(length >> 16)} + body;
}

TEST(VersionReplySeeds, SeedsForTheAnswerFuzzerGiveWhatTheirAnswersCarry)
{
    testhttp::NoProxy noProxy;
    Answer redirect = Make(302, "");
    redirect.headers = {"Location: http://127.0.0.1:1/elsewhere"};
    Answer tooLong = Make(200, "1\r\n");
    tooLong.announcedLength = 1 << 20;
    const int64_t kNone = -1;
    const struct {
        const char* name;
        std::string input;
        bool read;
        int64_t version;  // kNone: no version in the body
    } seeds[] = {
        {"framed_length", "\x01" "20261218\r\n", true, 20261218},
        {"framed_chunked", "\x02" "42\nnotes\n", true, 42},
        {"framed_close", "\x03" "7", true, 7},
        {"announced_short", Announced(3, "12345"), true, 123},
        {"announced_long", Announced(100, "12"), false, kNone},
        {"whole_length", '\0' + CaptureAnswer(Make(200, "20261218\r\n")), true, 20261218},
        {"whole_chunked", '\0' + CaptureAnswer(Make(200, "99\r\n", Answer::Framing::Chunked)), true, 99},
        {"whole_close", '\0' + CaptureAnswer(Make(200, "-5\n", Answer::Framing::Close)), true, kNone},
        {"whole_words", '\0' + CaptureAnswer(Make(200, "version 5\n")), true, kNone},
        {"whole_not_found", '\0' + CaptureAnswer(Make(404, "missing")), false, kNone},
        {"whole_redirect", '\0' + CaptureAnswer(redirect), false, kNone},
        {"whole_too_long", '\0' + CaptureAnswer(tooLong), false, kNone},
    };
    testhttp::Server server;
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        ASSERT_GT(seed.input.size(), 1u);
        savetest::CheckSeed("fuzz_version_reply", std::string(seed.name) + ".bin", seed.input);
        const versionreplyrun::Outcome outcome = versionreplyrun::Run(
            server, reinterpret_cast<const uint8_t*>(seed.input.data()), seed.input.size());
        EXPECT_EQ(outcome.fault, "");
        EXPECT_EQ(outcome.read, seed.read);
        EXPECT_EQ(outcome.parsed ? outcome.version : kNone, seed.version);
    }
}

}  // namespace
