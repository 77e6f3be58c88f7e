// The version check: the program's own version from "Version.dat" beside the
// executable, and the newest published version, fetched over HTTP or HTTPS
// by a worker thread from the address in "UpdateURL.dat". The update-check
// scene (UpdateCheckScene.h) compares the two.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

// The program folder + "/" + "Version.dat".
extern std::u16string g_VersionFilePath;
// The program's version; 0 until read.
extern int64_t g_LocalVersion;
// The address of the published version, from "UpdateURL.dat".
extern std::u16string g_UpdateUrl;
// 1 when "UpdateURL.dat" could not be read: no check is made.
extern uint8_t g_NoUpdateUrl;
// The worker; not joinable until it is started, and again once the update-
// check scene or the end of the main function has joined it.
extern std::thread g_VersionCheckThread;
// Calendar seconds of the last start; 0 never.
extern int64_t g_VersionCheckStartTime;
// The published version; 0 until the worker has stored one. Read it only
// once g_VersionCheckDone is set.
extern std::atomic<int64_t> g_RemoteVersion;
// Set by the worker as its last act (the handle's "ended").
extern std::atomic<bool> g_VersionCheckDone;

// The exception of the version check: the address and a code (5 for every
// failure here).
class Exception : public std::exception {
public:
    Exception(std::u16string text, int code) : text_(std::move(text)), code_(code) {}
    const char* what() const noexcept override { return "version check failed"; }
    const std::u16string& Text() const { return text_; }
    int Code() const { return code_; }

private:
    std::u16string text_;
    int code_;
};
constexpr int kVersionCheckErrorCode = 5;

// The pieces of an address (CrackUrl): the scheme as written (at most 10
// characters), the host (256), the path with any query (4096) and the port.
// All empty, port 0, when the address cannot be taken apart.
struct UrlParts {
    std::u16string scheme;
    std::u16string host;
    std::u16string path;
    uint16_t port = 0;
};
constexpr size_t kUrlSchemeCapacity = 10;
constexpr size_t kUrlHostCapacity = 256;
constexpr size_t kUrlPathCapacity = 4096;

// The program folder (the folder of the running executable) without a
// trailing separator; empty when it cannot be read. The folder's bytes are
// taken as UTF-8.
std::u16string GetExeFolder();
// Tests: GetExeFolder reports `folderUtf8` from now on; empty gives the
// executable's own folder back.
void SetExeFolderForTests(const std::string& folderUtf8);

// Narrow text in the OEM code page (CP932) to a wide string.
std::u16string OemToWide(const std::string& oem);

// Sets g_VersionFilePath and reads it (ReadVersionFile).
void ReadLocalVersion();
// The first line of g_VersionFilePath as a signed 64-bit decimal into
// g_LocalVersion; anything else leaves it as it was.
void ReadVersionFile();
// Reads "UpdateURL.dat" and starts the check (StartVersionCheck), or sets
// g_NoUpdateUrl when the file has no first line to read.
void ReadUpdateUrl();
// The start guard: no second start within 180 seconds of the last; a start
// clears g_RemoteVersion and starts the worker when none is kept.
void StartVersionCheck();
// The worker's body.
void VersionCheckThreadMain();
// The published version at `url`; throws Exception when the answer does not
// give one (any failure, a first line that is not a number, a negative one).
int64_t FetchRemoteVersion(const std::u16string& url);
// The version in a published document (the body of the answer): its first
// line after CR LF and lone CR became LF. Throws like FetchRemoteVersion.
int64_t ParseVersionDocument(const std::string& body);
// Replaces every `from` in `text` by `to`, searching on after each
// replacement.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
// The body of a GET of `url`; throws Exception on failure. A content length
// or a body above kMaxVersionBodyBytes is a failure.
std::vector<uint8_t> HttpGet(const std::u16string& url);
constexpr size_t kMaxVersionBodyBytes = 64 * 1024;
UrlParts CrackUrl(const std::u16string& url);

// Whether `line` is a whole signed 64-bit decimal number: an optional sign,
// then digits only.
bool ParseVersionNumber(const std::string& line, int64_t* value);

// The end of the main function: waits for a worker still running (at most
// the request's bound).
void FinishVersionCheck();

// ---- Tests ----
// The calendar clock of the start guard; null for the real one.
void SetVersionCheckClockForTests(int64_t (*clock)());
// The bound of the whole request (default 5000 ms).
void SetVersionCheckBoundForTests(int32_t ms);
// Waits up to `ms` for the worker's end; true when it has ended.
bool WaitForVersionCheckForTests(int32_t ms);
// Joins a worker and puts every global of the check back as at start.
void ResetVersionCheck();
