/*
 * Performs HTTP and HTTPS requests through libcurl behind three objects: a session holds the
 * settings, a connection the host and port, a request the finished URL and the answer. Each is
 * made by the one before and points back to it, so session and connection must still exist when
 * Send runs. Send blocks for the whole transfer and gathers the body in memory; the query and read
 * methods then work on that copy and fail until an answer is there.
 */
#include "platform/PlatHttp.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>

namespace plat {
namespace {

// A request may still run while the program ends (the worker is joined by a
// static object): nothing it uses may be torn down before it. So the CA
// name is never destroyed, and OpenSSL is told not to clean up at exit.
std::mutex g_caMutex;
std::string* const g_caFile = new std::string();

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Comes before curl_global_init because OpenSSL honours the option only in its first
        // initialisation.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

std::string CaFile()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return *g_caFile;
}

// The colon is let in for IPv6 literals; characters that would end the host inside a URL, such as
// '/' and '?', are not.
bool IsHostByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == ':';
}

bool ValidHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (!IsHostByte(c))
            return false;
    return true;
}

// The path as it goes on the request line: spaces and bytes outside ASCII
// percent-encoded, control characters refused (they could end the line).
bool EncodePath(const std::string& path, std::string* out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out->clear();
    if (path.empty() || path[0] != '/')
        *out += '/';
    // An existing '%' passes unchanged, so "/a b" becomes "/a%20b", and "/a%20b" stays as it is.
    // The unsigned type keeps bytes from 0x80 up positive for the test and the table index.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == ' ' || c >= 0x80) {
            *out += '%';
            *out += kHex[c >> 4];
            *out += kHex[c & 15];
        } else {
            *out += static_cast<char>(c);
        }
    }
    return true;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Where TakeBody puts the answer. A `limit` of 0 means none, and `overflowed` tells Send that the
// callback itself ended the transfer.
struct BodySink {
    std::vector<uint8_t>* body;
    size_t limit;
    bool overflowed = false;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    BodySink* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    // The body never grows beyond the limit, so the subtraction cannot wrap. With a limit of 1000
    // and 900 bytes held, a piece of 200 is refused whole, while one of 100 still fits.
    if (sink->limit != 0 && n > sink->limit - sink->body->size()) {
        sink->overflowed = true;
        return 0;  // ends the transfer with a write error
    }
    sink->body->insert(sink->body->end(), data, data + n);
    return n;
}

HttpError ErrorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::Resolve;
    case CURLE_COULDNT_CONNECT:
        return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::TooLarge;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpError::Tls;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return HttpError::Internal;
    // A write error caused by TakeBody would land here too, which is why Send looks at
    // `overflowed` first.
    default:
        return HttpError::Transfer;
    }
}

}  // namespace

const char* HttpErrorText(HttpError error)
{
    switch (error) {
    case HttpError::None:
        return "no error";
    case HttpError::BadArgument:
        return "bad host, path or port";
    case HttpError::Resolve:
        return "host name not resolved";
    case HttpError::Connect:
        return "no connection";
    case HttpError::Tls:
        return "secure connection refused";
    case HttpError::TimedOut:
        return "timed out";
    case HttpError::TooLarge:
        return "answer too large";
    case HttpError::Transfer:
        return "transfer failed";
    case HttpError::NotSent:
        return "request not sent or not answered";
    case HttpError::Internal:
        return "HTTP library failed";
    }
    return "unknown error";
}

void SetHttpCaFileForTests(const std::string& pemPath)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    *g_caFile = pemPath;
}

// ---- Session ----

std::unique_ptr<HttpSession> HttpSession::Open(const std::string& userAgent)
{
    InitialiseCurlOnce();
    std::unique_ptr<HttpSession> session(new HttpSession());
    session->userAgent_ = userAgent;
    return session;
}

HttpSession::~HttpSession() = default;

// Send reads the session's settings when it runs, so a change also reaches requests already
// opened.
void HttpSession::SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }

void HttpSession::SetConnectRetries(int32_t) {}

// Zero and negative values both become 0, which curl takes as no limit on the whole transfer.
void HttpSession::SetRequestBound(int32_t ms) { boundMs_ = ms > 0 ? ms : 0; }

void HttpSession::SetMaxBodyBytes(size_t bytes) { maxBody_ = bytes; }

// Checks the arguments and touches no network; an unknown or unreachable host shows up only in
// Send.
std::unique_ptr<HttpConnection> HttpSession::Connect(const std::string& host, uint16_t port)
{
    if (!ValidHost(host) || port == 0) {
        error_ = HttpError::BadArgument;
        return nullptr;
    }
    error_ = HttpError::None;
    return std::unique_ptr<HttpConnection>(new HttpConnection(this, host, port));
}

// ---- Connection ----

HttpConnection::HttpConnection(HttpSession* session, std::string host, uint16_t port)
    : session_(session), host_(std::move(host)), port_(port)
{
}

HttpConnection::~HttpConnection() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const std::string& method, const std::string& path,
                                                         uint32_t flags)
{
    std::string encoded;
    if (method.empty() || !EncodePath(path, &encoded)) {
        error_ = HttpError::BadArgument;
        return nullptr;
    }
    // Without brackets the colons of an IPv6 literal would run into the one before the port.
    const bool literal6 = host_.find(':') != std::string::npos;
    const std::string url = std::string(flags & kHttpFlagSecure ? "https" : "http") + "://" +
                            (literal6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_) + encoded;
    error_ = HttpError::None;
    return std::unique_ptr<HttpRequest>(new HttpRequest(this, method, url, flags));
}

// ---- Request ----

HttpRequest::HttpRequest(HttpConnection* connection, std::string method, std::string url, uint32_t flags)
    : connection_(connection), method_(std::move(method)), url_(std::move(url)), flags_(flags)
{
}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::Fail(HttpError error)
{
    error_ = error;
    return false;
}

// No flag is supported, so only 0 succeeds, and the certificate checks in Send stay on either way.
bool HttpRequest::SetSecurityFlags(uint32_t flags) { return flags == 0; }

bool HttpRequest::Send()
{
    if (sent_)
        return Fail(HttpError::NotSent);
    // Set before any step that can fail: a request gets one attempt, and a second Send fails
    // without touching an answer already held.
    sent_ = true;
    const HttpSession& session = *connection_->session_;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Fail(HttpError::Internal);
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    if (flags_ & kHttpFlagRefresh) {
        curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
        list = list ? curl_slist_append(list, "Pragma: no-cache") : nullptr;
        if (!list)
            return Fail(HttpError::Internal);
        headers.reset(list);
    }
    BodySink sink{&body_, session.maxBody_};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Null keeps curl's default GET; another method replaces only the word on the request line,
    // and no request body is set.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method_ == "GET" ? nullptr : method_.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Keeps curl from collapsing "/./" and "/../", so the path goes out as EncodePath left it.
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, session.userAgent_.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back as its own 3xx status for the caller to deal with.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(session.timeouts_.connectMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(session.boundMs_));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string ca = CaFile();
    if (!ca.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
    // Refuses an answer by its announced length before the body arrives; TakeBody counts the bytes
    // for answers that announce none.
    if (session.maxBody_ != 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(session.maxBody_));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(c);
    // Only a failed transfer ends here: a 404 is an answer like any other and goes on to the
    // status. What arrived before the failure is dropped, so no partial body can be read.
    if (result != CURLE_OK) {
        body_.clear();
        return Fail(sink.overflowed ? HttpError::TooLarge : ErrorOf(result));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    status_ = static_cast<uint32_t>(status);
    contentLength_ = length;
    answered_ = true;
    error_ = HttpError::None;
    return true;
}

// Send has already taken in the whole answer, so this only reports whether there is one.
bool HttpRequest::ReceiveResponse() { return answered_ ? true : Fail(HttpError::NotSent); }

bool HttpRequest::QueryStatusCode(uint32_t* status)
{
    if (!answered_)
        return Fail(HttpError::NotSent);
    *status = status_;
    return true;
}

bool HttpRequest::QueryContentLength(uint64_t* length)
{
    if (!answered_)
        return Fail(HttpError::NotSent);
    // error_ is left alone, since a missing length is no failure.
    if (contentLength_ < 0)
        return false;  // the answer announced none
    *length = static_cast<uint64_t>(contentLength_);
    return true;
}

bool HttpRequest::QueryDataAvailable(size_t* bytes)
{
    if (!answered_)
        return Fail(HttpError::NotSent);
    *bytes = body_.size() - readPos_;
    return true;
}

bool HttpRequest::ReadData(void* buffer, size_t size, size_t* read)
{
    if (!answered_)
        return Fail(HttpError::NotSent);
    // readPos_ never passes the end of the body, so the difference cannot wrap. A body of 1000
    // read in steps of 400 gives 400, 400, 200 and then 0 with true, which marks the end.
    const size_t n = std::min(size, body_.size() - readPos_);
    std::copy(body_.begin() + static_cast<std::ptrdiff_t>(readPos_),
              body_.begin() + static_cast<std::ptrdiff_t>(readPos_ + n), static_cast<uint8_t*>(buffer));
    readPos_ += n;
    *read = n;
    return true;
}

}  // namespace plat
