// A change of track inside a frame: CBgmPlayerList::Play alternating between
// two ids whose Ogg tracks lie uncompressed in a PACK archive, read through
// the engine's file system by the music library's stand-in. Short (10 s)
// and long (5 min) tracks: the player streams, so the length should hardly
// matter.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/sound/KestaSound.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "platform/AudioMixer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;

// A stereo tone of `seconds`, of its own pitch.
std::vector<uint8_t> Track(uint32_t seconds, uint32_t period)
{
    return audiotest::OggVorbis(2, kRate, audiotest::Square(seconds * kRate, 2, period, 6000));
}

// The program folder with data.bin, the file system and the music library
// started for the whole run.
class MusicRig {
public:
    MusicRig()
    {
        const std::vector<uint8_t> shortA = Track(10, 100), shortB = Track(10, 70);
        const std::vector<uint8_t> longA = Track(300, 100), longB = Track(300, 70);
        std::vector<uint8_t> pack;
        std::string error;
        KestaFile::BuildPack({{"BGM/title.ogg", shortA},
                              {"BGM/battle.ogg", shortB},
                              {"BGM/prepare.ogg", longA},
                              {"BGM/bgm03.ogg", longB}},
                             &pack, &error);
        std::ofstream(m_folder / "data.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        Kesta::SetProgramFolder(m_folder.Path());
        KestaFile::Initialize();
        KestaFile::SetPackFile(1, "data", "data.bin");
        KestaSound::ConnectMusicLibrary();
        plat::SetAudioCapture(&m_sink);
        InitBgmPlayerDll();
    }
    ~MusicRig()
    {
        ReleaseBgmPlayerDll();
        plat::SetAudioCapture(nullptr);
        KestaSound::Reset();
        KestaFile::Finalize();
    }

private:
    testfiles::TempFolder m_folder{"mv_bench_music"};
    std::vector<int16_t> m_sink;
};

MusicRig& Rig()
{
    static MusicRig rig;
    return rig;
}

void Alternate(benchmark::State& state, BgmId a, BgmId b)
{
    Rig();
    g_SaveData.bgmVolume = 100;
    bool first = true;
    for (auto _ : state) {
        g_BgmPlayers.Play(first ? a : b);
        first = !first;
        benchmark::DoNotOptimize(g_BgmPlayer);
    }
    g_BgmPlayers.Play(BGM_NONE);
}

}  // namespace

static void BM_ChangeTrackTenSeconds(benchmark::State& state) { Alternate(state, BGM_TITLE, BGM_BATTLE); }
BENCHMARK(BM_ChangeTrackTenSeconds)->Unit(benchmark::kMicrosecond);

static void BM_ChangeTrackFiveMinutes(benchmark::State& state) { Alternate(state, BGM_PREPARE, BGM_BGM03); }
BENCHMARK(BM_ChangeTrackFiveMinutes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
