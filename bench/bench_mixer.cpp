// The mixer at the rate the game runs it: one frame's 735 sample frames of
// 32 sound buffers playing at once (the most copies one sound may have), as
// mono 16-bit effects at the mixer's rate with their own volumes and pans;
// then the same with a quarter of them resampled, and with a music track
// decoded from Ogg Vorbis beside them. `realtime_x` is the seconds of sound
// mixed per second of processor time: the mix takes 100 / realtime_x percent
// of one core.
#include "platform/AudioMixer.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/OggDecoder.h"
#include "platform/PlatModule.h"
#include "platform/SoundDevice.h"
#include "tests/support/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kVoices = 32;

// A triangle wave of `period` frames, in integer steps.
std::vector<int16_t> Tone(uint32_t frames, uint32_t period)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t phase = static_cast<int32_t>((i % period) * 4 * 12000 / period);
        s[i] = static_cast<int16_t>(phase < 24000 ? phase - 12000 : 36000 - phase);
    }
    return s;
}

// Two tones of their own, left and right.
std::vector<int16_t> Stereo(uint32_t frames)
{
    const std::vector<int16_t> left = Tone(frames, 100), right = Tone(frames, 151);
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < frames; ++i) {
        s.push_back(left[i]);
        s.push_back(right[i]);
    }
    return s;
}

class Voices {
public:
    // `resampledEvery`: every n-th voice is a 22,050 Hz sound (0: none).
    explicit Voices(int resampledEvery)
    {
        plat::SetAudioCapture(&m_sink);
        plat::SoundDevice::Create(&m_device);
        m_device->Initialize(nullptr);
        for (int i = 0; i < kVoices; ++i) {
            const bool half = resampledEvery && i % resampledEvery == 0;
            const uint32_t rate = half ? 22050 : 44100;
            const plat::WaveFormat format{plat::WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
            const std::vector<int16_t> tone = Tone(rate, 60 + 7 * static_cast<uint32_t>(i));
            const plat::SoundBufferDesc desc{plat::SOUNDBUF_CTRLVOLUME | plat::SOUNDBUF_CTRLPAN,
                                             static_cast<uint32_t>(tone.size() * 2), &format};
            plat::SoundBuffer* b = nullptr;
            m_device->CreateSoundBuffer(&desc, &b);
            void* part = nullptr;
            uint32_t bytes = 0;
            b->Lock(0, 0, &part, &bytes, nullptr, nullptr, plat::SOUNDLOCK_ENTIREBUFFER);
            std::memcpy(part, tone.data(), bytes);
            b->Unlock(part, bytes, nullptr, 0);
            b->SetVolume(-100 * (i % 20));
            b->SetPan(-5000 + 300 * i);
            b->Play(0, 0, plat::SOUNDPLAY_LOOPING);
            m_buffers.push_back(b);
        }
    }
    ~Voices()
    {
        for (plat::SoundBuffer* b : m_buffers)
            b->Release();
        m_device->Release();
        plat::SetAudioCapture(nullptr);
    }

private:
    std::vector<int16_t> m_sink;
    plat::SoundDevice* m_device = nullptr;
    std::vector<plat::SoundBuffer*> m_buffers;
};

void MixFrames(benchmark::State& state)
{
    std::vector<int16_t> out(2 * plat::kCaptureFramesPerFrame);
    for (auto _ : state) {
        plat::AudioMixer::Mix(out.data(), plat::kCaptureFramesPerFrame);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(plat::kCaptureFramesPerFrame) / plat::kMixRate, benchmark::Counter::kIsIterationInvariantRate);
}

std::unique_ptr<plat::ByteSource> OpenMusic(const char*)
{
    // Four seconds of stereo music at quality 0.
    static const std::vector<uint8_t> music = audiotest::OggVorbis(2, 44100, Stereo(4 * 44100));
    return plat::MemoryByteSource(music);
}

}  // namespace

static void BM_Mix32Voices(benchmark::State& state)
{
    Voices voices(0);
    MixFrames(state);
}
BENCHMARK(BM_Mix32Voices);

static void BM_Mix32VoicesQuarterResampled(benchmark::State& state)
{
    Voices voices(4);
    MixFrames(state);
}
BENCHMARK(BM_Mix32VoicesQuarterResampled);

static void BM_Mix32VoicesAndMusic(benchmark::State& state)
{
    Voices voices(0);
    plat::SetMusicFileOpener(&OpenMusic);
    plat::Module* library = plat::LoadModule("BGMPlayer2.dll");
    plat::FindModuleProcAs<plat::BgmLibInitProc>(library, "XAudio2LibInit")();
    plat::BgmPlayer* track = plat::FindModuleProcAs<plat::BgmCreatePlayerProc>(library, "CreateSoundPlayer")("bgm", 1);
    track->PlayLoop(0);
    MixFrames(state);
    track->Release();
    plat::FindModuleProcAs<plat::BgmLibEndProc>(library, "XAudio2LibEnd")();
    plat::FreeModule(library);
    plat::SetMusicFileOpener(nullptr);
}
BENCHMARK(BM_Mix32VoicesAndMusic);

BENCHMARK_MAIN();
