/*
 * Answers HTTP/1.1 requests on a loopback port from one background thread. The constructor
 * prepares TLS, the stop pipe and the listening socket, then starts Run, which accepts one
 * connection at a time and hands it to Serve for the handshake, the request head and the scripted
 * answer. The destructor writes one byte to the stop pipe that nobody reads, so the pipe stays
 * readable and each later poll on it reports the stop as well. The answer and the recorded
 * requests are shared with the test's thread under the mutex.
 */
#include "tests/support/TestHttpServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testhttp {
namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr int kHandshakeMs = 5000;

// One accepted connection, plain or TLS, that gives up as soon as the
// server is told to stop.
class Connection {
public:
    // Takes over `ssl` (null for plain HTTP) and frees it, but not `fd`, which Run closes after
    // Serve has returned.
    Connection(int fd, int stopFd, SSL* ssl) : fd_(fd), stopFd_(stopFd), ssl_(ssl) {}
    ~Connection()
    {
        if (ssl_) {
            // After Reset no TLS closing message is sent, so the client sees the connection break
            // off.
            if (!reset_)
                SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
    }

    // Waits up to `ms` (-1: no limit) for the stop signal; true when it came.
    bool WaitForStop(int ms) const
    {
        // Polling the stop pipe alone makes this a sleep that a stop cuts short; a time-out gives
        // 0 and so false.
        pollfd p{stopFd_, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    // Waits until the socket is readable; false on stop or time-out.
    bool WaitReadable(int ms) const
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(p, 2, ms) <= 0)
            return false;
        // A stop wins even when the socket has data too.
        return !(p[1].revents & POLLIN);
    }

    bool Handshake()
    {
        if (!ssl_)
            return true;
        for (;;) {
            const int r = SSL_accept(ssl_);
            if (r == 1)
                return true;
            const int e = SSL_get_error(ssl_, r);
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !WaitReadable(kHandshakeMs))
                return false;
        }
    }

    // Some bytes; 0 at the end, on stop or on an error.
    size_t Read(char* buffer, size_t size)
    {
        for (;;) {
            // Bytes OpenSSL has already decrypted no longer make the socket readable, so waiting
            // in poll for them could last until the stop.
            if (!(ssl_ && SSL_pending(ssl_) > 0) && !WaitReadable(-1))
                return 0;
            if (!ssl_) {
                const ssize_t n = recv(fd_, buffer, size, 0);
                return n > 0 ? static_cast<size_t>(n) : 0;
            }
            const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            if (n > 0)
                return static_cast<size_t>(n);
            if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ)
                return 0;
        }
    }

    bool Write(const std::string& bytes)
    {
        // SSL_write is not meant for zero bytes; an empty raw answer counts as sent.
        if (bytes.empty())
            return true;
        if (ssl_)
            return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
        size_t at = 0;
        while (at < bytes.size()) {
            // send may take just a part, hence the loop. MSG_NOSIGNAL turns a client that has left
            // into an error return instead of SIGPIPE.
            const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    // Ends with a TCP reset instead of an orderly close.
    void Reset()
    {
        reset_ = true;
        // Lingering for zero seconds makes the later close drop unsent data and send a reset;
        // nothing happens on the wire yet.
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }

private:
    int fd_;
    int stopFd_;
    SSL* ssl_;
    bool reset_ = false;
};

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Expects each line to end in CRLF, without the blank line. For "GET /version HTTP/1.1" the spaces
// are at 3 and 12, so the target is the 8 characters from 4.
bool ParseRequest(const std::string& head, Request* out)
{
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t a = first.find(' ');
    const size_t b = first.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    out->method = first.substr(0, a);
    out->target = first.substr(a + 1, b - a - 1);
    // `lineEnd` is the CRLF that closes the line before; when nothing follows it, the headers are
    // done.
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(lineEnd + 2, next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            // A header sent twice keeps its last value; a line without a colon is skipped.
            out->headers[Lower(line.substr(0, colon))] = line.substr(v);
        }
        lineEnd = next;
    }
    return true;
}

// Chunk sizes are hexadecimal: 10 gives "a", 4096 gives "1000".
std::string Hex(size_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

std::string Head(const Answer& a)
{
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " Answer\r\n";
    for (const std::string& h : a.headers)
        head += h + "\r\n";
    if (a.framing == Answer::Framing::Length)
        head += "Content-Length: " +
                std::to_string(a.announcedLength >= 0 ? static_cast<uint64_t>(a.announcedLength) : a.body.size()) +
                "\r\n";
    else if (a.framing == Answer::Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    // Serve takes one request per connection, so the client is told not to reuse it.
    return head + "Connection: close\r\n\r\n";
}

// The body's bytes as they go out: in chunks when chunked.
std::string Piece(const Answer& a, const std::string& bytes)
{
    if (a.framing != Answer::Framing::Chunked)
        return bytes;
    // "hello" becomes "5\r\nhello\r\n". An empty piece would read as the final chunk, so
    // SendAnswer passes at least one byte.
    return Hex(bytes.size()) + "\r\n" + bytes + "\r\n";
}

void SendAnswer(Connection& c, const Answer& a)
{
    if (a.delayMs > 0 && c.WaitForStop(a.delayMs))
        return;
    // Checked before `raw`, so a stalled answer sends nothing even when raw bytes are set.
    if (a.stall) {
        c.WaitForStop(-1);
        return;
    }
    if (a.raw) {
        c.Write(*a.raw);
        return;
    }
    if (!c.Write(Head(a)))
        return;
    // 0 counts as a reset too: the head goes out, then no body. A value beyond the body's size
    // sends the whole body first.
    const bool reset = a.resetAfter >= 0;
    const size_t end = reset ? std::min(static_cast<size_t>(a.resetAfter), a.body.size()) : a.body.size();
    // One step covers the whole body unless it is trickled; "abc" trickled and chunked goes out as
    // three chunks of one byte.
    const size_t step = a.trickleMs > 0 ? 1 : std::max<size_t>(end, 1);
    for (size_t at = 0; at < end; at += step) {
        if (!c.Write(Piece(a, a.body.substr(at, std::min(step, end - at)))))
            return;
        if (a.trickleMs > 0 && c.WaitForStop(a.trickleMs))
            return;
    }
    if (reset) {
        c.Reset();
        return;
    }
    // Left by a failed write or a stop, both of which return, so an endless chunked answer never
    // gets its final chunk.
    while (a.endless) {
        if (!c.Write(Piece(a, "0")) || c.WaitForStop(a.trickleMs > 0 ? a.trickleMs : 1))
            return;
    }
    if (a.framing == Answer::Framing::Chunked)
        c.Write("0\r\n\r\n");
}

}  // namespace

Server::Server(Answer answer, std::optional<TlsFiles> tls) : answer_(std::move(answer)), tls_(std::move(tls))
{
    // SSL_write has no counterpart to MSG_NOSIGNAL, so the signal is ignored for the whole
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls_) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls_->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, tls_->key.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(ctx);
            throw std::runtime_error("the test server's certificate cannot be loaded");
        }
        sslContext_ = ctx;
    }
    if (pipe(stopPipe_) != 0)
        throw std::runtime_error("no pipe");
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below reads it back for Url.
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        throw std::runtime_error("the test server cannot listen");
    port_ = ntohs(addr.sin_port);
    // Started last, because Run uses the descriptors set above. The socket already listens, so a
    // client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { Run(); });
}

Server::~Server()
{
    (void)!write(stopPipe_[1], "x", 1);
    // The thread must be gone before the descriptors and the TLS context it uses are released.
    thread_.join();
    close(listenFd_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

std::string Server::Url(const std::string& path) const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void Server::SetAnswer(const Answer& answer)
{
    // Takes effect from the next request: Serve works on its own copy once a request has been
    // read.
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

std::vector<Request> Server::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void Server::Run()
{
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents & POLLIN)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        Serve(fd);
        close(fd);
        // Counted after the close, so a test that sees the number rise knows the socket is closed.
        ++closed_;
    }
}

void Server::Serve(int fd)
{
    SSL* ssl = nullptr;
    if (sslContext_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
        SSL_set_fd(ssl, fd);
    }
    Connection c(fd, stopPipe_[0], ssl);
    if (!c.Handshake())
        return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
        const size_t n = c.Read(buffer, sizeof buffer);
        if (n == 0)
            return;
        head.append(buffer, n);
    }
    Request request;
    // The + 2 keeps the last header's CRLF. If the limit was reached without a blank line, npos +
    // 2 wraps to 1, and a single byte is refused.
    if (!ParseRequest(head.substr(0, head.find("\r\n\r\n") + 2), &request))
        return;
    Answer answer;
    {
        // The request is recorded before its answer goes out, and the lock is released before
        // sending, so a slow or endless answer does not hold up SetAnswer or Requests.
        std::lock_guard<std::mutex> lock(mutex_);
        if (keepRequests_)
            requests_.push_back(request);
        answer = answer_;
    }
    SendAnswer(c, answer);
}

NoProxy::NoProxy()
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
        // The value is copied before unsetenv; variables that were not set are not saved and stay
        // unset afterwards.
        if (const char* value = std::getenv(name))
            saved_[name] = value;
        unsetenv(name);
    }
}

NoProxy::~NoProxy()
{
    for (const auto& [name, value] : saved_)
        setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace testhttp
