// The seeds of the WAVE and Ogg fuzz targets are made here: MV_UPDATE_SEEDS=1
// writes them. Every committed seed must load, so the fuzzers start from
// valid files.
#include "platform/AudioWave.h"
#include "platform/OggDecoder.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using audiotest::Bytes;

// The target's name selects the parser, with the WAVE one as the special case and Ogg for
// everything else. Null outputs are passed because only success or failure matters here.
bool Loads(const std::string& target, const Bytes& file)
{
    if (target == "fuzz_wav")
        return plat::ParseWave(file.data(), file.size(), nullptr) == plat::WaveStatus::Ok;
    return plat::DecodeOgg(file.data(), file.size(), nullptr, nullptr);
}

TEST(AudioSeeds, EverySeedLoads)
{
    const Bytes fmt = audiotest::FormatBody(1, 1, 44100, 16);
    const std::vector<int16_t> tone = audiotest::Square(200, 1, 20, 9000);
    // The WAVE seeds differ in layout: a plain file, one with an odd 7-byte LIST chunk that needs
    // a pad byte, and one whose data comes before its format.
    const struct {
        const char* target;
        const char* name;
        Bytes file;
    } seeds[] = {
        {"fuzz_wav", "mono16.wav", audiotest::PcmWave(1, 44100, 16, tone)},
        {"fuzz_wav", "stereo8_list.wav",
         audiotest::RiffWave({{"fmt ", audiotest::FormatBody(1, 2, 22050, 8)},
                              {"LIST", Bytes(7, 'i')},
                              {"data", audiotest::Pcm8(audiotest::Square(100, 2, 10, 20000))}})},
        {"fuzz_wav", "data_first.wav", audiotest::RiffWave({{"data", audiotest::Pcm16(tone)}, {"fmt ", fmt}})},
        {"fuzz_ogg", "mono.ogg", audiotest::OggVorbis(1, 44100, tone)},
        {"fuzz_ogg", "stereo.ogg", audiotest::OggVorbis(2, 22050, audiotest::Square(600, 2, 30, 7000, true))},
    };
    const std::filesystem::path root = MV_SEED_DIR;
    const char* update = std::getenv("MV_UPDATE_SEEDS");
    for (const auto& seed : seeds) {
        // Each seed is loaded before it may be written, so a broken generator stops the test and
        // leaves that seed's file alone.
        ASSERT_TRUE(Loads(seed.target, seed.file)) << seed.name;
        // Only the exact value "1" writes; with the variable unset or different, the directory is
        // just read.
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(root / seed.target);
            std::ofstream(root / seed.target / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.file.data()), static_cast<std::streamsize>(seed.file.size()));
        }
    }
    // Reads whatever lies in the two directories, not just the names above, so seeds added by hand
    // are checked too.
    for (const char* target : {"fuzz_wav", "fuzz_ogg"}) {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / target)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(Loads(target, file)) << entry.path();
            ++count;
        }
        // Without this an empty directory would pass, since the loop above would check nothing.
        EXPECT_GT(count, 0u) << target;
    }
}

}  // namespace
