// The version check: the two files beside the program, the address taken
// apart, the published version fetched from a scripted server over HTTP and
// HTTPS, the worker's time bound and its start guard.
#include "game/save/VersionCheck.h"
#include "platform/PlatClock.h"
#include "platform/PlatHttp.h"
#include "platform/PlatText.h"
#include "tests/game/save/SaveTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using testhttp::Answer;
using Framing = testhttp::Answer::Framing;

std::u16string U(const std::string& utf8) { return plat::Utf8ToUtf16(utf8); }

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetVersionCheck();
        SetExeFolderForTests(folder_.Path());
    }
    void TearDown() override
    {
        ResetVersionCheck();
        SetExeFolderForTests("");
        SetVersionCheckClockForTests(nullptr);
        SetVersionCheckBoundForTests(5000);
        plat::SetHttpCaFileForTests("");
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // The version FetchRemoteVersion gives, or -1 when it throws.
    static int64_t Fetch(const std::string& url)
    {
        try {
            return FetchRemoteVersion(U(url));
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), 5);
            EXPECT_EQ(e.Text(), U(url));
            return -1;
        }
    }

    testfiles::TempFolder folder_{"mv_version"};
    testhttp::NoProxy noProxy_;
};

// ---- The files ----

TEST_F(VersionCheckTest, TheLocalVersionIsTheWholeFirstLineAsANumber)
{
    const std::string digitsWithoutEnd(3 * 1024 * 1024, '7');
    const struct {
        const char* what;
        std::string bytes;
        int64_t version;
    } kCases[] = {
        {"plain", "120", 120},
        {"CR LF", "120\r\nsecond line", 120},
        {"LF", "120\nxyz", 120},
        {"leading zeros", "000120\n", 120},
        {"signed", "-5\n", -5},
        {"plus", "+7\n", 7},
        {"largest", "9223372036854775807", INT64_MAX},
        {"smallest", "-9223372036854775808", INT64_MIN},
        {"empty", "", 0},
        {"empty line", "\n120", 0},
        {"byte-order mark", "\xEF\xBB\xBF" "120", 0},
        {"leading space", " 120", 0},
        {"trailing space", "120 ", 0},
        {"lone CR", "120\r", 0},
        {"CR inside", "1\r20\n", 0},
        {"sign alone", "-", 0},
        {"two signs", "--5", 0},
        {"beyond 64 bits", "9223372036854775808", 0},
        {"below 64 bits", "-9223372036854775809", 0},
        {"NUL byte", std::string("12\0" "3", 4), 0},
        {"hex", "0x10", 0},
        {"megabytes without a newline", digitsWithoutEnd, 0},
        {"a number before megabytes", "42\n" + digitsWithoutEnd, 42},
    };
    for (const auto& c : kCases) {
        Write("Version.dat", c.bytes);
        g_LocalVersion = 0;
        ReadLocalVersion();
        EXPECT_EQ(g_LocalVersion, c.version) << c.what;
    }
    EXPECT_EQ(g_VersionFilePath, U(folder_ / "Version.dat"));
}

TEST_F(VersionCheckTest, AMissingOrUnreadableVersionFileLeavesTheVersion)
{
    g_LocalVersion = 33;
    ReadLocalVersion();  // no file
    EXPECT_EQ(g_LocalVersion, 33);
    std::filesystem::create_directory(folder_ / "Version.dat");
    ReadLocalVersion();  // a folder in its place
    EXPECT_EQ(g_LocalVersion, 33);
}

TEST_F(VersionCheckTest, WithoutAnAddressFileNoWorkerStarts)
{
    ReadUpdateUrl();
    EXPECT_EQ(g_NoUpdateUrl, 1);
    EXPECT_FALSE(g_VersionCheckThread.joinable());
    EXPECT_EQ(g_VersionCheckStartTime, 0);

    ResetVersionCheck();
    Write("UpdateURL.dat", "");  // no first line
    ReadUpdateUrl();
    EXPECT_EQ(g_NoUpdateUrl, 1);
    EXPECT_FALSE(g_VersionCheckThread.joinable());
}

TEST_F(VersionCheckTest, AnEmptyFirstLineStillStartsAWorkerThatFindsNothing)
{
    Write("UpdateURL.dat", "\r\nhttp://127.0.0.1:1/version");
    ReadUpdateUrl();
    EXPECT_EQ(g_NoUpdateUrl, 0);
    EXPECT_EQ(g_UpdateUrl, u"");
    EXPECT_TRUE(g_VersionCheckThread.joinable());
    ASSERT_TRUE(WaitForVersionCheckForTests(10000));
    EXPECT_EQ(g_RemoteVersion.load(), 0);
}

TEST_F(VersionCheckTest, TheAddressIsReadInTheOemCodePage)
{
    // "http://127.0.0.1/版" in CP932: the wide address holds the character.
    Write("UpdateURL.dat", "http://127.0.0.1:1/\x94\xC5\r\n");
    SetVersionCheckBoundForTests(200);
    ReadUpdateUrl();
    EXPECT_EQ(g_UpdateUrl, u"http://127.0.0.1:1/\u7248");
}

// ---- The address ----

TEST(CrackUrl, TakesAddressesApart)
{
    const std::string host255(255, 'h');
    const std::string path4095 = "/" + std::string(4094, 'p');
    const struct {
        std::string url;
        std::string scheme, host, path;
        uint16_t port;
    } kCases[] = {
        {"http://127.0.0.1:8080/version", "http", "127.0.0.1", "/version", 8080},
        {"https://example.com/v/latest.txt", "https", "example.com", "/v/latest.txt", 443},
        {"HTTP://Example.COM", "HTTP", "Example.COM", "", 80},
        {"HTTPS://host/x", "HTTPS", "host", "/x", 443},
        {"http://user:secret@host:81/x", "http", "host", "/x", 81},
        {"http://host?q=1", "http", "host", "?q=1", 80},
        {"http://[::1]:8080/x", "http", "::1", "/x", 8080},
        {"http://host:65535/", "http", "host", "/", 65535},
        {"http://" + host255 + "/", "http", host255, "/", 80},
        {"http://host" + path4095, "http", "host", path4095, 80},
        {"http://a b/c d", "http", "a b", "/c d", 80},  // refused later, by the request
    };
    for (const auto& c : kCases) {
        const UrlParts p = CrackUrl(U(c.url));
        EXPECT_EQ(p.scheme, U(c.scheme)) << c.url.substr(0, 40);
        EXPECT_EQ(p.host, U(c.host)) << c.url.substr(0, 40);
        EXPECT_EQ(p.path, U(c.path)) << c.url.substr(0, 40);
        EXPECT_EQ(p.port, c.port) << c.url.substr(0, 40);
    }
}

TEST(CrackUrl, UnusableAddressesLeaveThePartsEmpty)
{
    const std::string kUnusable[] = {
        "",
        "127.0.0.1/version",
        "ftp://host/file",
        "file:///etc/passwd",
        "gopher://host/",
        "://host/",
        "http:///path",
        "http://host:0/",
        "http://host:65536/",
        "http://host:/",
        "http://host:8o/",
        "http://[::1/",
        "http://" + std::string(256, 'h') + "/",
        "http://host/" + std::string(4095, 'p'),
        "verylongscheme://host/",
    };
    for (const std::string& url : kUnusable) {
        const UrlParts p = CrackUrl(U(url));
        EXPECT_TRUE(p.scheme.empty() && p.host.empty() && p.path.empty() && p.port == 0) << url.substr(0, 40);
    }
}

TEST(ReplaceAll, GoesOnAfterEachReplacement)
{
    const struct {
        std::string text, from, to, result;
    } kCases[] = {
        {"a\r\nb\r\n", "\r\n", "\n", "a\nb\n"},
        {"\r\r\n", "\r\n", "\n", "\r\n"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    for (auto c : kCases) {
        ReplaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.result);
    }
}

// ---- The published version ----

std::string Repeat(const std::string& first, size_t total)
{
    std::string body = first;
    body.resize(total, 'x');
    return body;
}

Answer Body(std::string body, Framing framing = Framing::Length)
{
    Answer a;
    a.body = std::move(body);
    a.framing = framing;
    return a;
}

Answer Status(int status, std::vector<std::string> headers = {})
{
    Answer a = Body("121\n");
    a.status = status;
    a.headers = std::move(headers);
    return a;
}

TEST_F(VersionCheckTest, ThePublishedVersionIsTheFirstLineOfAGoodAnswer)
{
    Answer announcedMore = Body("121\n");
    announcedMore.announcedLength = 1000;
    Answer announcedHuge = Body("121\n");
    announcedHuge.announcedLength = 1LL << 40;
    Answer reset = Body(Repeat("121\n", 5000), Framing::Close);
    reset.resetAfter = 100;
    const struct {
        const char* what;
        Answer answer;
        int64_t version;  // -1: no version
    } kCases[] = {
        {"plain", Body("121"), 121},
        {"CR LF", Body("121\r\n"), 121},
        {"lone CR", Body("121\rxyz"), 121},
        {"second line ignored", Body("121\nnot a number"), 121},
        {"chunked", Body("121\n", Framing::Chunked), 121},
        {"no length", Body("121\n", Framing::Close), 121},
        {"no length, 20000 bytes", Body(Repeat("121\n", 20000), Framing::Close), 121},
        {"chunked, 64 KiB", Body(Repeat("121\n", 64 * 1024), Framing::Chunked), 121},
        {"exactly 64 KiB", Body(Repeat("121\n", 64 * 1024)), 121},
        {"one byte over 64 KiB", Body(Repeat("121\n", 64 * 1024 + 1)), -1},
        {"over 64 KiB without length", Body(Repeat("121\n", 70000), Framing::Close), -1},
        {"megabytes", Body(Repeat("121\n", 4 * 1024 * 1024)), -1},
        {"announced more than sent", announcedMore, -1},
        {"announced more than memory", announcedHuge, -1},
        {"reset in the body", reset, -1},
        {"begins with a line feed", Body("\n121"), -1},
        {"trailing space", Body("121 \n"), -1},
        {"negative", Body("-121\n"), -1},
        {"not a number", Body("version 121"), -1},
        {"empty", Body(""), -1},
        {"404", Status(404), -1},
        {"500", Status(500), -1},
        {"204", Status(204), -1},
        {"301 not followed", Status(301, {"Location: /elsewhere"}), -1},
        {"302 not followed", Status(302, {"Location: http://127.0.0.1:1/"}), -1},
    };
    for (const auto& c : kCases) {
        testhttp::Server server(c.answer);
        EXPECT_EQ(Fetch(server.Url()), c.version) << c.what;
        ASSERT_EQ(server.Requests().size(), 1u) << c.what;
    }
}

TEST_F(VersionCheckTest, TheRequestIsAFreshGetWithTheProgramsUserAgent)
{
    testhttp::Server server(Body("121\n"));
    EXPECT_EQ(Fetch(server.Url("/v/latest.txt?x=1")), 121);
    const std::vector<testhttp::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const testhttp::Request& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/v/latest.txt?x=1");
    EXPECT_EQ(r.headers.at("user-agent"), "Version Cheacker");
    EXPECT_EQ(r.headers.at("cache-control"), "no-cache");
    EXPECT_EQ(r.headers.at("pragma"), "no-cache");
    EXPECT_EQ(r.headers.at("host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(r.headers.count("authorization"), 0u);
}

TEST_F(VersionCheckTest, UnusableAddressesMakeNoRequest)
{
    testhttp::Server server(Body("121\n"));
    const std::string port = std::to_string(server.Port());
    const std::string kUnusable[] = {
        "ftp://127.0.0.1:" + port + "/version",
        "file:///etc/hostname",
        "127.0.0.1:" + port + "/version",
        "http://127.0.0.1:" + port + "/a\r\nX-Evil: 1",  // a line break would end the request line
        "http://127.0.0.1:" + port + "/" + std::string(5000, 'p'),
        "http://127.0.0.1:99999/version",
        "http://127.0.0.1 :" + port + "/version",
    };
    for (const std::string& url : kUnusable)
        EXPECT_EQ(Fetch(url), -1) << url.substr(0, 50);
    EXPECT_TRUE(server.Requests().empty());
    // Spaces and bytes outside ASCII reach the server percent-encoded.
    EXPECT_EQ(Fetch("http://127.0.0.1:" + port + "/a b/\xE7\x89\x88"), 121);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/a%20b/%E7%89%88");
    // User information is passed over and never sent.
    EXPECT_EQ(Fetch("http://someone:secret@127.0.0.1:" + port + "/version"), 121);
    EXPECT_EQ(server.Requests().back().headers.count("authorization"), 0u);
}

TEST_F(VersionCheckTest, ASchemeInCapitalsIsNotSecure)
{
    testhttp::Server plain(Body("121\n"));
    EXPECT_EQ(Fetch("HTTPS://127.0.0.1:" + std::to_string(plain.Port()) + "/version"), 121);
    EXPECT_EQ(Fetch("Http://127.0.0.1:" + std::to_string(plain.Port()) + "/version"), 121);
}

TEST_F(VersionCheckTest, OverHttpsOnlyATrustedCertificateForTheHostGivesTheVersion)
{
    testfiles::TempFolder certs("mv_certs");
    const testhttp::Certificates c = testhttp::MakeCertificates(certs.Path());
    plat::SetHttpCaFileForTests(c.caFile);
    const struct {
        const char* what;
        testhttp::TlsFiles files;
        const char* host;
        int64_t version;
    } kCases[] = {
        {"trusted, by address", c.good, "127.0.0.1", 121},
        {"trusted, by name", c.good, "localhost", 121},
        {"expired", c.expired, "127.0.0.1", -1},
        {"another name", c.otherName, "127.0.0.1", -1},
        {"untrusted CA", c.otherCa, "127.0.0.1", -1},
    };
    for (const auto& k : kCases) {
        testhttp::Server server(Body("121\n"), k.files);
        const std::string url = "https://" + std::string(k.host) + ":" + std::to_string(server.Port()) + "/version";
        EXPECT_EQ(Fetch(url), k.version) << k.what;
        EXPECT_EQ(server.Requests().size(), k.version == -1 ? 0u : 1u) << k.what;  // refused before any request
        EXPECT_GE(server.Connections(), 1) << k.what;
    }
    // Without the test CA the system's store knows nothing of it.
    plat::SetHttpCaFileForTests("");
    testhttp::Server server(Body("121\n"), c.good);
    EXPECT_EQ(Fetch(server.Url()), -1);
    // Plain HTTP to a TLS server, and TLS to a plain one, fail too.
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/version"), -1);
    testhttp::Server plain(Body("121\n"));
    EXPECT_EQ(Fetch("https://127.0.0.1:" + std::to_string(plain.Port()) + "/version"), -1);
}

TEST_F(VersionCheckTest, NoServerListeningGivesNoVersion)
{
    int port = 0;
    {
        testhttp::Server gone;
        port = gone.Port();
    }
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(port) + "/version"), -1);
}

TEST(VersionDocument, SeedsOfTheFuzzTargetAndWhatTheyGive)
{
    const struct {
        const char* name;
        std::string bytes;
        int64_t version;  // -1: none
    } kSeeds[] = {
        {"crlf", "121\r\nnotes\r\n", 121},
        {"lone_cr", "121\rnotes", 121},
        {"leading_lf", "\n121", -1},
        {"smallest", "-9223372036854775808", -1},
        {"largest", "9223372036854775807\n", INT64_MAX},
        {"address", "http://user:pw@127.0.0.1:8080/v/latest.txt?x=1\r\n", -1},
        {"address_v6", "HTTPS://[::1]:443/version\n", -1},
    };
    for (const auto& s : kSeeds) {
        savetest::CheckSeed("fuzz_version", s.name, s.bytes);
        int64_t got = -1;
        try {
            got = ParseVersionDocument(s.bytes);
        } catch (const Exception&) {
        }
        EXPECT_EQ(got, s.version) << s.name;
    }
}

// ---- The worker and its bound ----

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST_F(VersionCheckTest, AServerThatNeverAnswersEndsTheWorkerAtTheBound)
{
    Answer stall;
    stall.stall = true;
    Answer trickle = Body(Repeat("121\n", 1000), Framing::Close);
    trickle.trickleMs = 20;
    trickle.endless = true;
    Answer slowStart = Body("121\n");
    slowStart.delayMs = 2000;
    for (const Answer& answer : {stall, trickle, slowStart}) {
        testhttp::Server server(answer);
        ResetVersionCheck();
        SetVersionCheckBoundForTests(300);
        g_UpdateUrl = U(server.Url());
        const Clock::time_point start = Clock::now();
        StartVersionCheck();
        ASSERT_TRUE(WaitForVersionCheckForTests(10000));
        const double took = SecondsSince(start);
        EXPECT_EQ(g_RemoteVersion.load(), 0);
        // The transfer library's timers may fire a millisecond or so early.
        EXPECT_GE(took, 0.25);
        EXPECT_LT(took, 3.0);
    }
}

TEST_F(VersionCheckTest, TheWorkerPublishesTheVersionThroughItsDoneFlag)
{
    testhttp::Server server(Body("121\n"));
    g_UpdateUrl = U(server.Url());
    StartVersionCheck();
    EXPECT_TRUE(g_VersionCheckThread.joinable());
    ASSERT_TRUE(WaitForVersionCheckForTests(10000));
    EXPECT_EQ(g_RemoteVersion.load(), 121);
    FinishVersionCheck();
    EXPECT_FALSE(g_VersionCheckThread.joinable());
}

TEST_F(VersionCheckTest, AWorkerStillRunningWhenTheProgramEndsIsJoined)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Answer stall;
    stall.stall = true;
    testhttp::Server server(stall);
    // An end before the main function's (a refused second instance): the
    // worker is joined at exit instead of ending the program abnormally.
    EXPECT_EXIT(
        {
            // exit() skips the fixture's destructor: the folder goes in an
            // exit handler instead (the worker reads nothing from it).
            static std::string folder;
            folder = folder_.Path();
            std::atexit([] {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            });
            SetVersionCheckBoundForTests(300);
            g_UpdateUrl = U(server.Url());
            StartVersionCheck();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

int64_t g_now = 0;
int64_t TestClock() { return g_now; }

TEST_F(VersionCheckTest, TheStartGuardRefusesASecondStartWithin180Seconds)
{
    testhttp::Server server(Body("121\n"));
    SetVersionCheckClockForTests(&TestClock);
    g_UpdateUrl = U(server.Url());
    g_now = 1000;
    StartVersionCheck();
    ASSERT_TRUE(WaitForVersionCheckForTests(10000));
    ASSERT_EQ(g_RemoteVersion.load(), 121);
    ASSERT_TRUE(g_VersionCheckThread.joinable());  // kept until someone joins it

    for (int64_t later : {1100, 1179, 999}) {
        g_now = later;
        StartVersionCheck();
        EXPECT_EQ(g_VersionCheckStartTime, 1000) << later;
        EXPECT_EQ(g_RemoteVersion.load(), 121) << later;
    }
    g_now = 1200;
    StartVersionCheck();
    EXPECT_EQ(g_VersionCheckStartTime, 1200);
    EXPECT_EQ(g_RemoteVersion.load(), 0);  // cleared, but no second worker
    EXPECT_TRUE(g_VersionCheckDone.load());
    plat::SleepMs(100);
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
