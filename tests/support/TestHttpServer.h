// A scripted HTTP(S) server for tests: one thread on 127.0.0.1 with an
// ephemeral port, one connection at a time, every request recorded. Each
// test says how to answer: status, headers, body with or without a length,
// chunked, delayed, stalled, trickled, endless or reset half way. TLS through
// OpenSSL with certificates made at test time (TestCertificates.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

struct Answer {
    enum class Framing {
        Length,   // Content-Length: the body's size, or `announcedLength`
        Chunked,  // Transfer-Encoding: chunked
        Close,    // no length: the body ends when the connection closes
    };

    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // further "Name: value" lines
    Framing framing = Framing::Length;
    int64_t announcedLength = -1;      // with Length: the length sent, when not -1
    int delayMs = 0;                   // before the status line
    bool stall = false;                // read the request, then send nothing
    int trickleMs = 0;                 // the body a byte at a time with this pause
    bool endless = false;              // after the body, more bytes until the client leaves
    int64_t resetAfter = -1;           // reset the connection after this many body bytes
    // When set, these bytes go out as they stand in place of the status
    // line, headers and body, and the connection is closed.
    std::optional<std::string> raw;
};

struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct TlsFiles {
    std::string certificate;  // PEM
    std::string key;          // PEM
};

class Server {
public:
    explicit Server(Answer answer = Answer(), std::optional<TlsFiles> tls = std::nullopt);
    // Stops at once, whatever it is doing.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https with TLS).
    std::string Url(const std::string& path = "/version") const;
    void SetAnswer(const Answer& answer);
    std::vector<Request> Requests() const;
    // Whether requests are kept for Requests() (they are from the start); a
    // server answering without end keeps none.
    void KeepRequests(bool keep) { keepRequests_ = keep; }
    // Connections accepted, handshakes that failed included.
    int Connections() const { return connections_.load(); }
    // Connections answered and closed.
    int Closed() const { return closed_.load(); }

private:
    void Run();
    void Serve(int fd);

    Answer answer_;
    std::optional<TlsFiles> tls_;
    void* sslContext_ = nullptr;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> closed_{0};
    std::atomic<bool> keepRequests_{true};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Every proxy variable cleared for the life of the object (tests never go
// through a proxy), put back afterwards.
class NoProxy {
public:
    NoProxy();
    ~NoProxy();

private:
    std::map<std::string, std::string> saved_;
};

}  // namespace testhttp
