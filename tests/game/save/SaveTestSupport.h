// What the save tests share: a private data folder per test, fixture files
// written through the game's own writing stack, and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace savetest {

// Each test gets its own data folder (XDG_DATA_HOME points into it) with
// the save folder made, the scrambler's tables built and a fresh save
// record; everything is undone afterwards.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the save folder.
    std::string Path(const std::string& name) const;
    // Plain text written as a save file through the game's writing stack.
    void WritePlain(const std::string& name, const std::string& plain) const;
    // Bytes stored exactly as given.
    void WriteStored(const std::string& name, const std::string& bytes) const;
    std::string ReadStored(const std::string& name) const;
    // The plain text of a save file through the game's reading stack.
    std::string Decode(const std::string& name) const;
    // A seed of a save-file fuzzer (CheckSeed), stored as `name` the way the
    // fuzzer stores its input.
    void StoreFuzzSeed(const std::string& target, const std::string& seed, const std::string& input,
                       const std::string& name) const;

    std::string root_;

private:
    std::optional<std::string> oldXdg_;
};

// Standard output captured from construction to Take.
class Console {
public:
    Console();
    ~Console();
    std::string Take();

private:
    bool taken_ = false;
};

// Lines of a text, each without its newline.
std::vector<std::string> Lines(const std::string& text);

// A seed file of a fuzz target: written when MV_UPDATE_SEEDS=1, then
// expected to hold exactly `bytes`.
void CheckSeed(const std::string& target, const std::string& name, const std::string& bytes);

}  // namespace savetest
