// Arbitrary bytes as a WAVE file loaded into a sound slot: the chunk walk,
// the buffer path and the sound library's path never crash or read outside
// the file; a parse that succeeds names data inside the image; whatever
// loads plays into the mixer's capture sink.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/sound/KestaSound.h"
#include "platform/AudioMixer.h"
#include "platform/AudioWave.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<int16_t> g_capture;

bool StartSound()
{
    plat::SetAudioCapture(&g_capture);
    KestaFile::Initialize();
    KestaSound::SetMaxCount(4);
    return KestaSound::Initialize() && KestaSound::IsOvikaPresent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartSound();
    if (!started)
        std::abort();

    plat::WaveImage image{};
    if (plat::ParseWave(data, size, &image) == plat::WaveStatus::Ok &&
        (image.dataSize == 0 || uint64_t{image.dataOffset} + image.dataSize > size))
        std::abort();

    const char* path = WriteFuzzMemFile(data, size).path;
    for (bool library : {false, true}) {
        const uint32_t slot = KestaSound::CreateFromFile(path, 1, library, true, 2);
        if (slot == KESTA_SOUND_NONE)
            continue;
        KestaSound::Play(slot, 0);
        KestaSound::Play(slot, 1);
        KestaSound::SetVolume(slot, 70);
        plat::MixAudioCapture(512);
        KestaSound::Stop(slot);
        if (!KestaSound::Release(slot))
            std::abort();
    }
    g_capture.clear();
    return 0;
}
