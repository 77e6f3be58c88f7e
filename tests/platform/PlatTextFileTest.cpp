// The file layer under the save streams: text-mode line ends on both sides,
// the end-of-text byte, put-back across reads, paths that are not regular
// files, and the writer that replaces its target whole or not at all.
#include "platform/PlatTextFile.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using plat::FileMode;
using plat::TextInFile;
using plat::TextOutFile;
using plat::WriteFault;
using plat::WriteFaults;

// Gives each test its own new folder, so the short names used below, such as "t", cannot meet
// files from another test. The helpers take bare names and join them to that folder through Path.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mv_textfile_XXXXXX").string();
        // mkdtemp writes the real name over the X characters, so it needs a buffer it may change,
        // and the folder name is taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The write faults are set through a plat function and outlast the test body. Clearing
        // them here covers a test that an ASSERT ended early, which would otherwise pass its fault
        // on to the next one.
        plat::SetWriteFaults(WriteFaults{});
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Stores the bytes as given, with no line-end change. The stream is a temporary, so it is
    // closed by the end of the statement and the file is complete when this returns.
    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // Every character the stream gives, taken one at a time.
    static std::string ReadAll(std::istream& in)
    {
        std::string out;
        // The character stays an int until it has been compared, because a byte 0xFF narrowed to
        // char could look the same as eof.
        for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get())
            out.push_back(static_cast<char>(c));
        return out;
    }

    // A file that does not open is recorded as a failure but does not stop the test; the result is
    // then whatever the closed stream gives.
    std::string ReadFile(const std::string& name, FileMode mode = FileMode::Text) const
    {
        TextInFile in(Path(name), mode);
        EXPECT_TRUE(in.is_open()) << name;
        return ReadAll(in);
    }

    // Writes through TextOutFile and commits; the commit's result.
    bool WriteFile(const std::string& name, const std::string& bytes, FileMode mode = FileMode::Text) const
    {
        TextOutFile out(Path(name), mode);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return out.Commit();
    }

    fs::path dir_;
};

TEST_F(TextFileTest, TextModeReadingJoinsLineEndsAndStopsAtEndOfText)
{
    // The carriage return is at offset 4095 and the newline at 4096, so a reader that takes 4096
    // bytes at a time gets the pair in two pieces and must still join it.
    const std::string kCrLfAcrossReads = std::string(4095, 'x') + "\r\ny";
    // Only a carriage return directly before a newline is dropped, and only one: "\r\r\n" reads as
    // "\r\n". A lone one stays, also as the last byte. Byte 0x1A ends the text and is not
    // returned. Strings with a zero byte need an explicit length, and "ab\x1A" is split from "cd"
    // because the hex escape would otherwise take in the c and d.
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\rb"},
        {"a\r\r\nb", "a\r\nb"},
        {"a\n\r\n\r", "a\n\n\r"},
        {"ab\r", "ab\r"},
        {std::string("ab\x1A" "cd\r\n", 7), "ab"},
        {std::string("\r\x1A\n", 3), "\r"},
        {std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
        {kCrLfAcrossReads, std::string(4095, 'x') + "\ny"},
        {std::string(4096, 'x') + "\r", std::string(4096, 'x') + "\r"},
    };
    for (const auto& c : cases) {
        WriteBytes("t", c.stored);
        EXPECT_EQ(ReadFile("t"), c.read) << testing::PrintToString(c.stored.substr(0, 16));
        // Binary mode must give back every stored byte, including 0x1A and what follows it.
        EXPECT_EQ(ReadFile("t", FileMode::Binary), c.stored);
    }
}

TEST_F(TextFileTest, TextModeWritingStoresEveryNewlineAfterACarriageReturn)
{
    // The three newlines in these 8 bytes each gain a carriage return, which makes 11. The writer
    // does not look at what comes before: an existing "\r\n" becomes "\r\r\n", and 0x1A passes
    // through unchanged.
    const std::string plain("a\nb\r\n\n\x1A\r", 8);
    const std::string stored("a\r\nb\r\r\n\r\n\x1A\r", 11);
    EXPECT_EQ(plat::TextModeStored(plain), stored);
    ASSERT_TRUE(WriteFile("t", plain));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), stored);
    ASSERT_TRUE(WriteFile("b", plain, FileMode::Binary));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("b")), plain);
    // Long enough to be written in several pieces.
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += std::to_string(i) + "\n";
    ASSERT_TRUE(WriteFile("long", lines));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("long")), plat::TextModeStored(lines));
    EXPECT_EQ(ReadFile("long"), lines);
}

TEST_F(TextFileTest, TheLastCharacterCanBePutBackAtEveryPosition)
{
    std::string stored;
    // Each run of 4095 steps stores 4094 letters and one two-byte line end, 4096 bytes in all. The
    // first pair therefore takes offsets 4094 and 4095, and the next letter starts a new 4096-byte
    // block.
    for (int i = 0; i < 9000; ++i)
        stored += (i % 4095 == 4094) ? "\r\n" : std::string(1, static_cast<char>('a' + i % 26));
    WriteBytes("t", stored);
    const std::string expected = ReadFile("t");
    TextInFile in(Path("t"));
    for (size_t i = 0; i < expected.size(); ++i) {
        const int c = in.get();
        ASSERT_EQ(c, static_cast<unsigned char>(expected[i])) << i;
        // Putting a character back must also work just after the reader has fetched more bytes, so
        // the last character has to survive a refill.
        ASSERT_TRUE(in.putback(static_cast<char>(c))) << i;
        ASSERT_EQ(in.get(), c) << i;
    }
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST_F(TextFileTest, OnlyReadableRegularFilesOpen)
{
    fs::create_directory(Path("folder"));
    // A plain blocking open of a FIFO for reading waits for a writer. There is none here, so a
    // reader that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    WriteBytes("locked", "1\n");
    chmod(Path("locked").c_str(), 0);
    fs::create_symlink(Path("missing"), Path("dangling"));
    std::vector<std::string> paths = {Path("folder"), Path("fifo"), "/dev/null", Path("missing"), Path("dangling")};
    if (geteuid() != 0)  // the superuser reads anything
        paths.push_back(Path("locked"));
    for (const std::string& path : paths) {
        TextInFile in(path);
        EXPECT_FALSE(in.is_open()) << path;
        EXPECT_EQ(in.get(), std::char_traits<char>::eof()) << path;
    }
    WriteBytes("real", "1\n");
    // A link is judged by what it leads to: this one ends at a regular file and opens, while the
    // dangling one above does not.
    fs::create_symlink(Path("real"), Path("link"));
    EXPECT_EQ(ReadFile("link"), "1\n");
}

TEST_F(TextFileTest, CommitReplacesTheTargetAndLeavesNoTemporaryFile)
{
    WriteBytes("t", "old");
    {
        TextOutFile out(Path("t"));
        ASSERT_TRUE(out.is_open());
        out << "new\n";
        // Until Commit the new text must not show under the target's name, so a reader still gets
        // the old contents.
        EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "old");
        ASSERT_TRUE(out.Commit()) << out.ErrorText();
    }
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "new\r\n");
    EXPECT_FALSE(fs::exists(TextOutFile::TemporaryPath(Path("t"))));

    // Without a commit nothing changes and the temporary file goes.
    {
        TextOutFile out(Path("t"));
        out << "abandoned\n";
    }
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "new\r\n");
    EXPECT_FALSE(fs::exists(TextOutFile::TemporaryPath(Path("t"))));
}

TEST_F(TextFileTest, ALeftoverTemporaryFileIsReplacedNeverFollowed)
{
    WriteBytes("elsewhere", "keep");
    // The link sits where the temporary file goes. A writer that opened it as it stands would
    // write through it into "elsewhere".
    fs::create_symlink(Path("elsewhere"), TextOutFile::TemporaryPath(Path("t")));
    ASSERT_TRUE(WriteFile("t", "x"));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "x");
    EXPECT_EQ(testfiles::ReadWholeFile(Path("elsewhere")), "keep");

    // WriteBytes joins the folder itself, so the temporary name is made from the bare name here.
    WriteBytes(TextOutFile::TemporaryPath("t"), "half a file");
    ASSERT_TRUE(WriteFile("t", "y"));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "y");
}

TEST_F(TextFileTest, AFailedStepKeepsTheOldFileAndRemovesTheTemporaryFile)
{
    const struct {
        WriteFault fault;
        const char* step;
    } cases[] = {{WriteFault::Write, "write"}, {WriteFault::Sync, "fsync"}, {WriteFault::Rename, "rename"}};
    for (const auto& c : cases) {
        WriteBytes("t", "old");
        plat::SetWriteFaults({c.fault, -1});
        {
            TextOutFile out(Path("t"));
            ASSERT_TRUE(out.is_open());
            // The flush pushes the data out before Commit, so a write fault can strike here
            // already; Commit must still report it.
            out << std::string(10000, 'n') << std::flush;
            EXPECT_FALSE(out.Commit()) << c.step;
            // rfind with position 0 can match only at the start, so the error text has to begin
            // with the name of the step that failed.
            EXPECT_EQ(out.ErrorText().rfind(c.step, 0), 0u) << out.ErrorText();
        }
        plat::SetWriteFaults({});
        EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "old") << c.step;
        EXPECT_FALSE(fs::exists(TextOutFile::TemporaryPath(Path("t")))) << c.step;
    }

    plat::SetWriteFaults({WriteFault::Open, -1});
    TextOutFile unopened(Path("t"));
    EXPECT_FALSE(unopened.is_open());
    EXPECT_FALSE(unopened.Commit());
    plat::SetWriteFaults({});

    // A folder where the file should be cannot be replaced.
    fs::create_directory(Path("folder"));
    // The rename onto a folder cannot succeed, and the temporary file must go just as it does
    // after an injected fault.
    EXPECT_FALSE(WriteFile("folder", "x"));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_FALSE(fs::exists(TextOutFile::TemporaryPath(Path("folder"))));
    // So can no file in a folder that does not exist.
    TextOutFile nowhere(Path("none/t"));
    EXPECT_FALSE(nowhere.is_open());
}

TEST_F(TextFileTest, StoppedAfterAnyByteTheTargetIsTheOldFile)
{
    const std::string plain = "12 34\n56\n";
    const std::string stored = plat::TextModeStored(plain);
    // The stored text is 11 bytes, so k runs from 0 to 11. At 6 the cut falls between a carriage
    // return and its newline. At 11 every byte has been written, yet Commit still fails and the
    // old file stays. Unlike a failed step, a stop leaves the temporary file behind, so each later
    // round also starts with a leftover.
    for (size_t k = 0; k <= stored.size(); ++k) {
        WriteBytes("t", "old");
        plat::SetWriteFaults({WriteFault::None, static_cast<int64_t>(k)});
        {
            TextOutFile out(Path("t"));
            out << plain << std::flush;
            EXPECT_FALSE(out.Commit()) << k;
        }
        plat::SetWriteFaults({});
        EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), "old") << k;
        // What a crash leaves: the bytes so far, in the temporary file.
        EXPECT_EQ(testfiles::ReadWholeFile(TextOutFile::TemporaryPath(Path("t"))), stored.substr(0, k)) << k;
    }
    // The last round left its temporary file in place; an ordinary write must get past it and
    // leave none.
    ASSERT_TRUE(WriteFile("t", plain));
    EXPECT_EQ(testfiles::ReadWholeFile(Path("t")), stored);
    EXPECT_FALSE(fs::exists(TextOutFile::TemporaryPath(Path("t"))));
}

}  // namespace
