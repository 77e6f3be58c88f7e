/*
 * Reads the program's own version and the update address from its folder, and fetches the
 * published version on a worker thread. ReadUpdateUrl stores the address and calls
 * StartVersionCheck; the worker then runs FetchRemoteVersion, which is HttpGet followed by
 * ParseVersionDocument. The result is handed over in g_RemoteVersion and is ready once
 * g_VersionCheckDone is true. Fetching and parsing report failure by throwing, and the thread's
 * main function catches everything, so a failed check looks like version 0. The worker reads
 * g_UpdateUrl without a lock, so the address must not change while it runs.
 */
#include "game/save/VersionCheck.h"

#include "platform/PlatClock.h"
#include "platform/PlatCrash.h"
#include "platform/PlatHttp.h"
#include "platform/PlatProcess.h"
#include "platform/PlatText.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <system_error>

std::u16string g_VersionFilePath;
int64_t g_LocalVersion = 0;
std::u16string g_UpdateUrl;
uint8_t g_NoUpdateUrl = 0;
std::thread g_VersionCheckThread;
int64_t g_VersionCheckStartTime = 0;
// 0 stands both for no answer yet and for a failed check; g_VersionCheckDone tells the two apart.
std::atomic<int64_t> g_RemoteVersion{0};
std::atomic<bool> g_VersionCheckDone{false};

namespace {

// A start-up that ends before the main function does (a refused second
// instance, an exit) still waits for the worker, whose request is bounded:
// a thread left joinable at exit would end the program abnormally.
struct JoinWorkerAtExit {
    // Statics of one source file are destroyed in reverse order, so this runs while the thread
    // object and the address above, which the worker uses, still exist. It must stay defined after
    // them.
    ~JoinWorkerAtExit() { FinishVersionCheck(); }
} g_joinWorkerAtExit;

}  // namespace

namespace {

constexpr int64_t kRestartGuardSeconds = 180;
constexpr int32_t kDefaultRequestBoundMs = 5000;
constexpr int32_t kConnectTimeoutMs = 1000;
constexpr int32_t kSendTimeoutMs = 500;
constexpr int32_t kReceiveTimeoutMs = 500;
constexpr size_t kUnknownLengthBody = 2048;
constexpr size_t kBodyGrowth = 10240;
// A first line longer than this is no version and no usable address.
constexpr size_t kMaxFirstLineBytes = 64 * 1024;

const char kUserAgent[] = "Version Cheacker";

std::string g_exeFolderForTests;
int64_t (*g_clockForTests)() = nullptr;
// Atomic because the worker reads it while another thread may set it.
std::atomic<int32_t> g_requestBoundMs{kDefaultRequestBoundMs};

// The first line of a file ("\n" ends it, a CR before it is dropped). False
// when the file cannot be opened or holds no byte. A line that does not end
// within the bound is marked `overlong`.
bool ReadFirstLine(const std::u16string& path, std::string* line, bool* overlong)
{
    // O_NONBLOCK keeps the open from hanging if the name belongs to a pipe without a writer.
    const int fd = open(plat::Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // One byte more than the bound: if the buffer fills without a newline, the line is known to be
    // too long, not just exactly at the limit.
    std::string bytes(kMaxFirstLineBytes + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        // Searches only the bytes just read. The unread rest of the buffer is zeros, and npos is
        // not below `got`, so only a newline that was really read ends the loop.
        if (bytes.find('\n', got - static_cast<size_t>(n)) < got)
            break;
    }
    close(fd);
    bytes.resize(got);
    // An empty file fails here, while a file holding just a newline succeeds with an empty line.
    if (bytes.empty())
        return false;
    const size_t newline = bytes.find('\n');
    *overlong = newline == std::string::npos && got > kMaxFirstLineBytes;
    *line = bytes.substr(0, std::min(newline, kMaxFirstLineBytes));
    if (!line->empty() && line->back() == '\r' && newline != std::string::npos)
        line->pop_back();
    return true;
}

int64_t Now() { return g_clockForTests ? g_clockForTests() : plat::CalendarSeconds(); }

// Being noreturn, it can stand where a function would otherwise need a return value.
[[noreturn]] void Fail(const std::u16string& url) { throw Exception(url, kVersionCheckErrorCode); }

// Only `a` is lowered, and only in A to Z, so `b` must be given in lower case. The final test
// needs both to end together, so "http" does not match "https".
bool EqualsIgnoringCase(const std::u16string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(b[i]))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

bool ParsePort(const std::u16string& text, uint16_t* port)
{
    // Five digits reach at most 99999, so the sum below cannot overflow before the range check.
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (value < 1 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// Host and port of an authority without its user information.
bool SplitHostPort(const std::u16string& authority, uint16_t defaultPort, UrlParts* parts)
{
    // The last @ is used, so one inside the user information does no harm: "a@b@host:8080" leaves
    // "host:8080".
    std::u16string hostPort = authority.substr(authority.rfind(u'@') + 1);  // npos + 1 == 0
    std::u16string portText;
    // A bracketed host may hold colons of its own, so the port is looked for only after the
    // bracket: "[::1]:8080" gives host "::1" and port 8080. Anything else after the bracket is
    // refused.
    if (!hostPort.empty() && hostPort[0] == u'[') {
        const size_t close = hostPort.find(u']');
        if (close == std::u16string::npos)
            return false;
        parts->host = hostPort.substr(1, close - 1);
        const std::u16string rest = hostPort.substr(close + 1);
        if (!rest.empty() && (rest[0] != u':' || !ParsePort(rest.substr(1), &parts->port)))
            return false;
        if (rest.empty())
            parts->port = defaultPort;
        return true;
    }
    // A colon with nothing after it fails in ParsePort and does not fall back to the default port.
    const size_t colon = hostPort.rfind(u':');
    parts->host = hostPort.substr(0, colon);
    if (colon == std::u16string::npos)
        parts->port = defaultPort;
    else if (!ParsePort(hostPort.substr(colon + 1), &parts->port))
        return false;
    return true;
}

// The request's bytes as the body vector grows by the published rule: to
// the announced length, else 2048; then to what was read plus what is
// available, or at least 10240 more.
void GrowFor(std::vector<uint8_t>& body, size_t read, size_t available)
{
    // With 2048 bytes read into a full 2048-byte body, 100 more available grow it to 12288, and
    // 20000 more grow it to 22048. Either way there is room for the coming read.
    if (body.size() >= read + available)
        return;
    body.resize(available > kBodyGrowth ? read + available : read + kBodyGrowth);
}

}  // namespace

std::u16string GetExeFolder()
{
    return plat::Utf8ToUtf16(g_exeFolderForTests.empty() ? plat::ExecutableFolder() : g_exeFolderForTests);
}

void SetExeFolderForTests(const std::string& folderUtf8) { g_exeFolderForTests = folderUtf8; }

std::u16string OemToWide(const std::string& oem) { return plat::Utf8ToUtf16(plat::Cp932ToUtf8(oem)); }

// Accepts an optional sign and digits up to the end of the line, with no spaces. `value` is
// written only on success.
bool ParseVersionNumber(const std::string& line, int64_t* value)
{
    size_t at = 0;
    const bool negative = !line.empty() && line[0] == '-';
    if (!line.empty() && (line[0] == '-' || line[0] == '+'))
        at = 1;
    // Refuses an empty line and a sign on its own.
    if (at == line.size())
        return false;
    // Accumulated as a negative number, whose range is one larger.
    int64_t v = 0;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tests beforehand whether v * 10 - digit would fall below INT64_MIN. From v =
        // -922337203685477580 a digit of 8 just fits and gives INT64_MIN, while 9 is refused.
        if (v < (INT64_MIN + digit) / 10)
            return false;
        v = v * 10 - digit;
    }
    // INT64_MIN has no positive counterpart, so negating it would overflow.
    if (!negative && v == INT64_MIN)
        return false;
    *value = negative ? v : -v;
    return true;
}

void ReadLocalVersion()
{
    g_VersionFilePath = GetExeFolder() + u"/Version.dat";
    ReadVersionFile();
}

// A missing, overlong or malformed file leaves g_LocalVersion as it was. ReadLocalVersion must
// have set the path before.
void ReadVersionFile()
{
    std::string line;
    bool overlong = false;
    int64_t value = 0;
    if (ReadFirstLine(g_VersionFilePath, &line, &overlong) && !overlong && ParseVersionNumber(line, &value))
        g_LocalVersion = value;
}

void ReadUpdateUrl()
{
    std::string line;
    bool overlong = false;
    if (!ReadFirstLine(GetExeFolder() + u"/UpdateURL.dat", &line, &overlong)) {
        // No worker is started on this path; the flag sends the update-check scene straight to the
        // title.
        g_NoUpdateUrl = 1;
        return;
    }
    // Must be set before the start, because the new thread reads it at once.
    g_UpdateUrl = OemToWide(line);
    StartVersionCheck();
}

void StartVersionCheck()
{
    const int64_t now = Now();
    // A start time of 0 means no check has begun. After one at 1000, a call at 1179 is ignored and
    // one at 1180 passes; a clock that has gone back is ignored too.
    if (g_VersionCheckStartTime != 0 &&
        (now < g_VersionCheckStartTime || now - g_VersionCheckStartTime < kRestartGuardSeconds))
        return;
    g_VersionCheckStartTime = now;
    g_RemoteVersion = 0;
    // Assigning to a std::thread that is still joinable ends the program, so the earlier worker
    // must be joined first.
    if (g_VersionCheckThread.joinable())
        return;
    // Cleared before the thread exists; done afterwards, it could wipe out the flag of a worker
    // that had already finished.
    g_VersionCheckDone = false;
    try {
        g_VersionCheckThread = std::thread(&VersionCheckThreadMain);
    } catch (const std::system_error&) {
        g_VersionCheckDone = true;  // no worker: nothing to wait for
    }
}

void VersionCheckThreadMain()
{
    plat::CrashSignalStack signalStack;
    // An exception leaving a thread's function would end the whole program.
    try {
        g_RemoteVersion.store(FetchRemoteVersion(g_UpdateUrl), std::memory_order_relaxed);
    } catch (...) {
        // Any failure leaves no version.
    }
    // Must stay the last step: the release makes the relaxed store above visible to whoever sees
    // the flag, and a join after it has almost nothing to wait for.
    g_VersionCheckDone.store(true, std::memory_order_release);
}

int64_t FetchRemoteVersion(const std::u16string& url)
{
    const std::vector<uint8_t> body = HttpGet(url);
    // The parser throws without knowing the address, so its error is replaced by one that names
    // it. HttpGet stays outside because its own errors already do.
    try {
        return ParseVersionDocument(std::string(body.begin(), body.end()));
    } catch (const Exception&) {
        Fail(url);
    }
}

int64_t ParseVersionDocument(const std::string& body)
{
    std::string text = body;
    // Pairs go first, so that CR LF becomes one line end and not two.
    ReplaceAll(text, "\r\n", "\n");
    ReplaceAll(text, "\r", "\n");
    if (text.empty())
        Fail(u"");  // no line at all
    int64_t version = 0;
    // Only the first line counts, or the whole text if it has no line end. A blank first line and
    // a negative number are both failures.
    if (!ParseVersionNumber(text.substr(0, text.find('\n')), &version) || version < 0)
        Fail(u"");
    return version;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern matches everywhere, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<uint8_t> HttpGet(const std::u16string& url)
{
    const UrlParts parts = CrackUrl(url);
    const bool secure = parts.scheme == u"https";
    std::unique_ptr<plat::HttpSession> session = plat::HttpSession::Open(kUserAgent);
    // The empty body is turned into a failure by ParseVersionDocument.
    if (!session)
        return {};
    plat::HttpTimeouts timeouts;
    timeouts.resolveMs = 0;
    timeouts.connectMs = kConnectTimeoutMs;
    timeouts.sendMs = kSendTimeoutMs;
    timeouts.receiveMs = kReceiveTimeoutMs;
    session->SetTimeouts(timeouts);
    session->SetConnectRetries(0);
    session->SetRequestBound(g_requestBoundMs.load());
    session->SetMaxBodyBytes(kMaxVersionBodyBytes);

    std::unique_ptr<plat::HttpConnection> connection =
        session->Connect(plat::Utf16ToUtf8(parts.host), parts.port);
    if (!connection)
        Fail(url);
    std::unique_ptr<plat::HttpRequest> request = connection->OpenRequest(
        "GET", plat::Utf16ToUtf8(parts.path), plat::kHttpFlagRefresh | (secure ? plat::kHttpFlagSecure : 0));
    if (!request)
        Fail(url);
    request->SetSecurityFlags(0);
    uint32_t status = 0;
    // Each step runs only if the one before it succeeded, and any status other than 200 is a
    // failure.
    if (!request->Send() || !request->ReceiveResponse() || !request->QueryStatusCode(&status) || status != 200)
        Fail(url);

    uint64_t length = 0;
    std::vector<uint8_t> body;
    if (request->QueryContentLength(&length)) {
        // Checked before the resize, so an announced length cannot cause an allocation above the
        // limit.
        if (length > kMaxVersionBodyBytes)
            Fail(url);
        body.resize(static_cast<size_t>(length));
    } else {
        body.resize(kUnknownLengthBody);
    }
    size_t read = 0;
    for (;;) {
        size_t available = 0;
        if (!request->QueryDataAvailable(&available))
            Fail(url);
        if (available == 0)
            break;
        // Applied to the bytes really arriving, since the length may be unannounced or wrong.
        if (read + available > kMaxVersionBodyBytes)
            Fail(url);
        GrowFor(body, read, available);
        size_t got = 0;
        if (!request->ReadData(body.data() + read, available, &got))
            Fail(url);
        read += got;
    }
    // Drops the unused tail. Its zero bytes would otherwise follow a version without a line end
    // and make the number unreadable.
    body.resize(read);
    return body;
}

// Any failure returns fresh, empty parts, so a caller never sees a half-filled result. The
// authority "host:8080" followed by "/v?x=1" gives that host, port 8080 and path "/v?x=1".
UrlParts CrackUrl(const std::u16string& url)
{
    UrlParts parts;
    const size_t schemeEnd = url.find(u"://");
    if (schemeEnd == std::u16string::npos || schemeEnd == 0)
        return UrlParts();
    parts.scheme = url.substr(0, schemeEnd);
    uint16_t defaultPort;
    if (EqualsIgnoringCase(parts.scheme, "http"))
        defaultPort = 80;
    else if (EqualsIgnoringCase(parts.scheme, "https"))
        defaultPort = 443;
    else
        return UrlParts();
    const size_t authorityStart = schemeEnd + 3;
    // A query may follow the host directly, in which case the path begins with the question mark.
    // With neither character the authority runs to the end of the address.
    const size_t pathStart = url.find_first_of(u"/?", authorityStart);
    const std::u16string authority = url.substr(authorityStart, pathStart - authorityStart);
    if (pathStart != std::u16string::npos)
        parts.path = url.substr(pathStart);
    if (!SplitHostPort(authority, defaultPort, &parts) || parts.host.empty())
        return UrlParts();
    // Each part must fit its buffer with the terminating zero.
    if (parts.scheme.size() >= kUrlSchemeCapacity || parts.host.size() >= kUrlHostCapacity ||
        parts.path.size() >= kUrlPathCapacity)
        return UrlParts();
    return parts;
}

// Blocks until the worker ends. A second call does nothing, as a joined thread is no longer
// joinable.
void FinishVersionCheck()
{
    if (g_VersionCheckThread.joinable())
        g_VersionCheckThread.join();
}

void SetVersionCheckClockForTests(int64_t (*clock)()) { g_clockForTests = clock; }

void SetVersionCheckBoundForTests(int32_t ms) { g_requestBoundMs = ms; }

bool WaitForVersionCheckForTests(int32_t ms)
{
    // Measured on the steady clock, so a clock set for tests does not affect the wait. The thread
    // is not joined here, and if none was started the whole time runs out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!g_VersionCheckDone.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        plat::SleepMs(1);
    }
    return true;
}

void ResetVersionCheck()
{
    // Joined first, because a running worker still reads the address and would write its result
    // over the cleared values. The test folder is not reset.
    FinishVersionCheck();
    g_VersionFilePath.clear();
    g_LocalVersion = 0;
    g_UpdateUrl.clear();
    g_NoUpdateUrl = 0;
    g_VersionCheckStartTime = 0;
    g_RemoteVersion = 0;
    g_VersionCheckDone = false;
    g_clockForTests = nullptr;
    g_requestBoundMs = kDefaultRequestBoundMs;
}
