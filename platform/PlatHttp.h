// A small HTTP(S) client in the shape of the operating system's HTTP service
// the version check was written for: a session (user agent, proxies, time-
// outs), a connection (host and port), a request (method, path, flags), then
// send, receive, status, content length, bytes available and reads. Closing
// is destroying the object. Built on libcurl.
//
// Certificates and host names are always verified against the system's
// store; there is no way to turn that off (tests may name another CA file).
// Proxies come from the environment (http_proxy, https_proxy, no_proxy),
// as libcurl takes them. Redirects are never followed: a 3xx is an answer
// like any other. No signals are used, so a session may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Why a call failed (the session's, connection's or request's last error).
enum class HttpError {
    None,
    BadArgument,     // an empty host, a host or path with control characters, port 0
    Resolve,         // the host name could not be resolved
    Connect,         // no connection within the connect time-out
    Tls,             // handshake or certificate refused
    TimedOut,        // the whole request took longer than its bound
    TooLarge,        // the answer's body is larger than the request allows
    Transfer,        // the connection broke or the answer was malformed
    NotSent,         // a call that needs a sent request or a received answer
    Internal,        // libcurl could not be set up
};

// A short English description of an error, for logs and tests.
const char* HttpErrorText(HttpError error);

// Request flags.
constexpr uint32_t kHttpFlagRefresh = 0x1;  // never answered from a cache: no-cache request headers
constexpr uint32_t kHttpFlagSecure = 0x2;   // HTTPS

class HttpConnection;
class HttpRequest;

struct HttpTimeouts {
    int32_t resolveMs = 0;  // 0: none of its own (the connect time-out covers resolution)
    int32_t connectMs = 60000;
    int32_t sendMs = 30000;
    int32_t receiveMs = 30000;
};

class HttpSession {
public:
    // The top-level handle with its user agent; null when it cannot be made.
    static std::unique_ptr<HttpSession> Open(const std::string& userAgent);
    ~HttpSession();

    // The connect time-out bounds name resolution and the connection
    // together. libcurl has no per-call send or receive time-outs: they are
    // kept, and the whole request is bounded by SetRequestBound instead.
    void SetTimeouts(const HttpTimeouts& timeouts);
    const HttpTimeouts& Timeouts() const { return timeouts_; }
    // Further connection attempts after a failed one; libcurl makes none of
    // its own, so only 0 is meaningful.
    void SetConnectRetries(int32_t retries);
    // The longest a request may take from sending to its last byte, name
    // resolution and connection included; 0 means no bound.
    void SetRequestBound(int32_t ms);
    // The largest body a request accepts; a larger one (announced or
    // received) fails the request with TooLarge. 0 means no limit.
    void SetMaxBodyBytes(size_t bytes);

    // Records the host and port; nothing is sent yet. Null with BadArgument
    // for an empty host, a host with characters outside printable ASCII, or
    // port 0.
    std::unique_ptr<HttpConnection> Connect(const std::string& host, uint16_t port);

    HttpError LastError() const { return error_; }

private:
    friend class HttpConnection;
    friend class HttpRequest;
    HttpSession() = default;

    std::string userAgent_;
    HttpTimeouts timeouts_;
    int32_t boundMs_ = 0;
    size_t maxBody_ = 0;
    HttpError error_ = HttpError::None;
};

class HttpConnection {
public:
    ~HttpConnection();
    // A request for `path` (begins with '/'; bytes outside ASCII and spaces
    // are sent percent-encoded, control characters are refused with
    // BadArgument) with the kHttpFlag... flags.
    std::unique_ptr<HttpRequest> OpenRequest(const std::string& method, const std::string& path, uint32_t flags);
    HttpError LastError() const { return error_; }

private:
    friend class HttpSession;
    friend class HttpRequest;
    HttpConnection(HttpSession* session, std::string host, uint16_t port);

    HttpSession* session_;
    std::string host_;
    uint16_t port_;
    HttpError error_ = HttpError::None;
};

class HttpRequest {
public:
    ~HttpRequest();

    // Certificate errors to ignore: only 0 (none) is accepted; false for
    // anything else, which changes nothing.
    bool SetSecurityFlags(uint32_t flags);
    // Connects, sends the request and takes the whole answer (bounded by the
    // session's request bound and body limit). False with the reason.
    bool Send();
    // Whether the answer came: true after a successful Send.
    bool ReceiveResponse();
    // The status code; false before an answer.
    bool QueryStatusCode(uint32_t* status);
    // The announced content length; false when the answer has none.
    bool QueryContentLength(uint64_t* length);
    // Bytes of the body not yet read.
    bool QueryDataAvailable(size_t* bytes);
    // Up to `size` bytes of the body.
    bool ReadData(void* buffer, size_t size, size_t* read);

    HttpError LastError() const { return error_; }
    // The URL that was requested, for tests.
    const std::string& Url() const { return url_; }

private:
    friend class HttpConnection;
    HttpRequest(HttpConnection* connection, std::string method, std::string url, uint32_t flags);
    bool Fail(HttpError error);

    HttpConnection* connection_;
    std::string method_;
    std::string url_;
    uint32_t flags_;
    bool sent_ = false;
    bool answered_ = false;
    uint32_t status_ = 0;
    int64_t contentLength_ = -1;
    std::vector<uint8_t> body_;
    size_t readPos_ = 0;
    HttpError error_ = HttpError::None;
};

// Tests: the CA bundle (a PEM file) that certificates are verified against
// instead of the system's; empty for the system's again.
void SetHttpCaFileForTests(const std::string& pemPath);

}  // namespace plat
