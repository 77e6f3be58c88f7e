/*
 * Puts stream buffers over POSIX file descriptors for the two file streams. Reading goes from read
 * into raw_, through Translate or Copy into get_, and from there to the stream. Writing collects
 * in put_, and Drain passes it, with line ends stored for text mode, to WriteAll and the temporary
 * file. Commit must run after the last write: it drains, syncs, closes and renames in that order,
 * and a TextOutFile destroyed without it removes its temporary file unless the test hook stopped
 * it. The fault settings are one global shared by all writers.
 */
#include "platform/PlatTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {
namespace {

constexpr size_t kChunk = 4096;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kEndOfText = 0x1A;

WriteFaults g_faults;

std::string StepError(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// Gives "a" for "a/b", "." for a bare name and "/" for a file in the root, where cutting at the
// slash would leave an empty path.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a completed rename durable; the new file is in place whatever this
// reports, so its result is not a failure of the write.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

class InBuf : public std::streambuf {
public:
    InBuf(int fd, FileMode mode) : fd_(fd), text_(mode == FileMode::Text) { setg(get_, get_, get_); }
    ~InBuf() override { close(fd_); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // The last character stays in front for a put-back.
        size_t keep = 0;
        if (gptr() > eback()) {
            get_[0] = gptr()[-1];
            keep = 1;
        }
        const size_t n = Fill(get_ + keep);
        setg(get_, get_ + keep, get_ + keep + n);
        return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    int_type pbackfail(int_type c) override
    {
        // Reached when the stream cannot simply step back: at the front of the buffer, or when the
        // character put back differs from the one read, which is then overwritten in memory only.
        if (gptr() == eback())
            return traits_type::eof();
        gbump(-1);
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            *gptr() = traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }

private:
    // Reads until at least one character is ready or the file has ended.
    size_t Fill(char* out)
    {
        // A piece can yield nothing, for instance a lone 0x0D that is held back, so it reads
        // again; returning 0 would look like the end of the file.
        size_t n = 0;
        while (n == 0 && !ended_) {
            ssize_t got = read(fd_, raw_, sizeof raw_);
            if (got < 0 && errno == EINTR)
                continue;
            // A read error counts as the end of the file. A 0x0D still held back has no partner
            // coming and is handed out as it is.
            if (got <= 0) {
                ended_ = true;
                if (pendingCr_)
                    out[n++] = kCr;
                pendingCr_ = false;
                break;
            }
            n = text_ ? Translate(static_cast<size_t>(got), out) : Copy(static_cast<size_t>(got), out);
        }
        return n;
    }

    size_t Copy(size_t got, char* out)
    {
        std::memcpy(out, raw_, got);
        return got;
    }

    // A 0x0D is held back until the next byte shows whether it starts a line
    // end, so a pair split between two reads is still joined.
    size_t Translate(size_t got, char* out)
    {
        // For 0D 0D 0A the second 0D releases the first and is held in turn, then 0A replaces it,
        // giving 0D 0A. A piece can yield one character more than it holds.
        size_t n = 0;
        for (size_t i = 0; i < got; ++i) {
            const char b = raw_[i];
            if (pendingCr_) {
                pendingCr_ = false;
                if (b == kLf) {
                    out[n++] = kLf;
                    continue;
                }
                out[n++] = kCr;
            }
            if (b == kEndOfText) {
                ended_ = true;
                break;
            }
            if (b == kCr)
                pendingCr_ = true;
            else
                out[n++] = b;
        }
        return n;
    }

    int fd_;
    bool text_;
    bool ended_ = false;
    bool pendingCr_ = false;
    char raw_[kChunk];
    // The put-back character, a read's worth and a held-back 0x0D.
    char get_[1 + kChunk + 1];
};

}  // namespace

std::string TextModeStored(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + 1);
    for (const char c : bytes) {
        if (c == kLf)
            out.push_back(kCr);
        out.push_back(c);
    }
    return out;
}

void SetWriteFaults(const WriteFaults& faults) { g_faults = faults; }

// ---- TextInFile ----

TextInFile::TextInFile(const std::string& path, FileMode mode) : std::istream(nullptr)
{
    // Without O_NONBLOCK a FIFO would wait here for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st;
    // Checks the opened descriptor, not the path, so the file tested is the file read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    buf_ = std::make_unique<InBuf>(fd, mode);
    // Setting a buffer also clears the bad state left by the null one.
    rdbuf(buf_.get());
}

TextInFile::~TextInFile() = default;

// ---- TextOutFile ----

class TextOutFile::Buf : public std::streambuf {
public:
    Buf(int fd, FileMode mode) : fd_(fd), text_(mode == FileMode::Text) { setp(put_, put_ + sizeof put_); }
    // Closes without draining: characters still in put_ are dropped, so they must have been
    // flushed before.
    ~Buf() override { CloseFile(); }

    int fd() const { return fd_; }
    bool stopped() const { return stopped_; }
    const std::string& error() const { return error_; }

    // The file is closed exactly once; false with the reason when closing
    // reports an error (a write the kernel could not complete).
    bool CloseFile()
    {
        if (fd_ < 0)
            return true;
        const int result = ::close(fd_);
        // Forgotten whatever close reports, since the number may be reused by another open.
        fd_ = -1;
        if (result != 0 && error_.empty())
            error_ = StepError("close", errno);
        return result == 0;
    }

    // The simulated death of the program once the byte budget is spent.
    bool StopReached()
    {
        if (g_faults.stopAfterBytes >= 0 && written_ >= g_faults.stopAfterBytes)
            stopped_ = true;
        return stopped_;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        const std::string_view pending(pbase(), static_cast<size_t>(pptr() - pbase()));
        // Emptied before the write: the characters stay in put_ for pending to read, and after a
        // failure they are not tried again.
        setp(put_, put_ + sizeof put_);
        if (!error_.empty() || stopped_)
            return false;
        if (pending.empty())
            return true;
        return text_ ? WriteAll(TextModeStored(pending)) : WriteAll(pending);
    }

    bool WriteAll(std::string_view bytes)
    {
        if (g_faults.failAt == WriteFault::Write) {
            error_ = StepError("write", ENOSPC);
            return false;
        }
        while (!bytes.empty()) {
            if (StopReached())
                return false;
            size_t n = bytes.size();
            // Cuts the write to land exactly on the budget: with 10 allowed and 4096 pending, 10
            // go out and the next turn stops. The difference is above 0 because StopReached has
            // just returned false.
            if (g_faults.stopAfterBytes >= 0)
                n = std::min<size_t>(n, static_cast<size_t>(g_faults.stopAfterBytes - written_));
            const ssize_t done = ::write(fd_, bytes.data(), n);
            if (done < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes is taken as an error, or the loop could turn forever.
            if (done <= 0) {
                error_ = StepError("write", done < 0 ? errno : EIO);
                return false;
            }
            written_ += done;
            bytes.remove_prefix(static_cast<size_t>(done));
        }
        return true;
    }

    int fd_;
    bool text_;
    bool stopped_ = false;
    int64_t written_ = 0;
    std::string error_;
    char put_[kChunk];
};

std::string TextOutFile::TemporaryPath(const std::string& path) { return path + ".tmp"; }

TextOutFile::TextOutFile(const std::string& path, FileMode mode)
    : std::ostream(nullptr), path_(path), temporary_(TemporaryPath(path))
{
    if (g_faults.failAt == WriteFault::Open) {
        error_ = StepError("open", EACCES);
        return;
    }
    // A leftover of any kind is removed first, so the new file is always
    // made afresh and never written through a link.
    unlink(temporary_.c_str());
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error_ = StepError("open", errno);
        return;
    }
    buf_ = std::make_unique<Buf>(fd, mode);
    rdbuf(buf_.get());
}

TextOutFile::~TextOutFile()
{
    // A stopped writer leaves its temporary file behind, as a dead program would.
    if (buf_ && !committed_ && !buf_->stopped())
        Abandon();
    // buf_ is destroyed before the stream base, which must not keep pointing at it.
    rdbuf(nullptr);
}

void TextOutFile::Abandon()
{
    buf_->CloseFile();
    unlink(temporary_.c_str());
}

bool TextOutFile::Commit()
{
    if (!buf_) {
        if (error_.empty())
            error_ = "not open";
        return false;
    }
    if (committed_)
        return true;
    flush();
    // Asked before fail(), because a stop also makes the flush fail and must not lead to Abandon.
    // StopReached covers a budget used up by the very last byte.
    if (buf_->stopped() || buf_->StopReached()) {
        error_ = "stopped by the test hook";
        return false;
    }
    if (fail()) {
        error_ = buf_->error().empty() ? "write: the stream failed" : buf_->error();
        Abandon();
        return false;
    }
    // The content must be on the disk before the rename, or a power cut could leave the new name
    // on unfinished bytes.
    if (g_faults.failAt == WriteFault::Sync || fsync(buf_->fd()) != 0) {
        error_ = StepError("fsync", g_faults.failAt == WriteFault::Sync ? EIO : errno);
        Abandon();
        return false;
    }
    if (!buf_->CloseFile()) {
        error_ = buf_->error();
        Abandon();
        return false;
    }
    if (g_faults.failAt == WriteFault::Rename || rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = StepError("rename", g_faults.failAt == WriteFault::Rename ? EXDEV : errno);
        Abandon();
        return false;
    }
    committed_ = true;
    SyncFolder(FolderOf(path_));
    return true;
}

}  // namespace plat
