// Files as the game's streams see them: an input stream over a regular file
// and an output stream that replaces its target whole or not at all.
//
// Text mode keeps the line ends the game's files have on disk: a 0x0A
// written is stored as 0x0D 0x0A; on reading, 0x0D 0x0A comes back as 0x0A
// (any other 0x0D stays) and the byte 0x1A ends the file. Binary mode passes
// bytes as they are.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace plat {

enum class FileMode { Text, Binary };

// The bytes a text-mode writer stores for `bytes`: every 0x0A as 0x0D 0x0A.
std::string TextModeStored(std::string_view bytes);

// Reads a regular file. Anything else at the path (a folder, a FIFO, a
// device), a missing file or one that cannot be read leaves the stream
// unopened and in its bad state; opening never blocks. The file is read in
// pieces as the stream asks for them, and the last character taken can
// always be put back.
class TextInFile : public std::istream {
public:
    explicit TextInFile(const std::string& path, FileMode mode = FileMode::Text);
    ~TextInFile() override;
    TextInFile(const TextInFile&) = delete;
    TextInFile& operator=(const TextInFile&) = delete;

    bool is_open() const { return buf_ != nullptr; }

private:
    std::unique_ptr<std::streambuf> buf_;
};

// Writes a file so that a crash, a full disk or a power cut at any moment
// leaves either the old file or the new one. The bytes go to a temporary
// file beside the target, named after it (TemporaryPath), so a leftover from
// an interrupted write is replaced by the next one. Commit checks that every
// byte reached the file, flushes it to the disk, renames it over the target
// and flushes the folder. Without a successful Commit the temporary file is
// removed and the target stays as it was.
class TextOutFile : public std::ostream {
public:
    explicit TextOutFile(const std::string& path, FileMode mode = FileMode::Text);
    ~TextOutFile() override;
    TextOutFile(const TextOutFile&) = delete;
    TextOutFile& operator=(const TextOutFile&) = delete;

    // The temporary file could be made.
    bool is_open() const { return buf_ != nullptr; }
    // True once the new file has replaced the target. False: nothing was
    // renamed, and ErrorText says which step failed and why.
    bool Commit();
    const std::string& ErrorText() const { return error_; }

    static std::string TemporaryPath(const std::string& path);

    class Buf;

private:
    void Abandon();

    std::string path_;
    std::string temporary_;
    std::unique_ptr<Buf> buf_;
    std::string error_;
    bool committed_ = false;
};

// ---- Test hooks for TextOutFile ----

// The step at which every TextOutFile fails, as the system would fail it.
enum class WriteFault { None, Open, Write, Sync, Rename };

struct WriteFaults {
    WriteFault failAt = WriteFault::None;
    // At least 0: the program "dies" once this many bytes are in a temporary
    // file: nothing more is written, nothing is renamed and nothing removed.
    int64_t stopAfterBytes = -1;
};

// Applies to every TextOutFile step from now on; WriteFaults{} turns the
// hooks off.
void SetWriteFaults(const WriteFaults& faults);

}  // namespace plat
