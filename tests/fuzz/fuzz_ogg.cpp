// Arbitrary bytes as an Ogg file stored in a PACK archive and played by the
// music library's stand-in through the file system, looping and once, and
// decoded whole: the decoder never crashes, reads outside its member or
// stalls.
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/sound/KestaSound.h"
#include "platform/AudioMixer.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/OggDecoder.h"
#include "platform/PlatModule.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<int16_t> g_capture;

struct Music {
    plat::BgmCreatePlayerProc create = nullptr;
};

Music StartMusic()
{
    plat::SetAudioCapture(&g_capture);
    KestaSound::ConnectMusicLibrary();  // the library reads through the file system
    plat::Module* library = plat::LoadModule("BGMPlayer2.dll");
    if (!library || !plat::FindModuleProcAs<plat::BgmLibInitProc>(library, "XAudio2LibInit")())
        std::abort();
    return {plat::FindModuleProcAs<plat::BgmCreatePlayerProc>(library, "CreateSoundPlayer")};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Music music = StartMusic();

    std::vector<uint8_t> pack;
    std::string error;
    if (!KestaFile::BuildPack({{"BGM/fuzz.ogg", std::vector<uint8_t>(data, data + size)}}, &pack, &error))
        std::abort();
    const char* packPath = WriteFuzzMemFile(pack.data(), pack.size()).path;
    KestaFile::Initialize();
    KestaFile::SetPackFile(0, "fuzz-no-such-folder", packPath);

    for (bool looping : {true, false}) {
        plat::BgmPlayer* player = music.create("BGM/fuzz.ogg", 1);
        if (!player)
            std::abort();
        if (looping)
            player->PlayLoop(0);
        else
            player->PlayOnce(0);
        player->SetVolume(0.5f, 0);
        plat::MixAudioCapture(4096);
        player->Stop(0);
        player->Release();
    }
    KestaFile::Finalize();

    plat::OggInfo info{};
    int64_t frames = 0;
    if (plat::DecodeOgg(data, size, &info, &frames) && (info.channels < 1 || info.channels > 2 || frames < 0))
        std::abort();
    g_capture.clear();
    return 0;
}
