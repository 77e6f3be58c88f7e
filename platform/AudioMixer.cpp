/*
 * Sums the started voices into a 32-bit buffer and saturates the result to 16 bits, either for the
 * SDL device's callback or for a capture sink. Open and Close count their callers, so the device
 * lives from the first Open to the last Close. One recursive mutex guards the shared state, and
 * the callback takes it too, which is why the device is opened and closed with the mutex released.
 * Voices are borrowed pointers, and the gain, step and PCM functions at the end are there for
 * their Render methods.
 */
#include "platform/AudioMixer.h"

#include "platform/PlatWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

struct MixerState {
    // Recursive because MixAudioCapture holds it while it calls Mix, which locks it again.
    std::recursive_mutex mutex;
    std::vector<AudioVoice*> voices;
    // Kept between mixes so that its memory is reused.
    std::vector<int32_t> scratch;
    int openCount = 0;
    SDL_AudioDeviceID device = 0;
    std::vector<int16_t>* captureSink = nullptr;
};

// Never destroyed: an audio device left open at exit keeps calling back from
// its own thread while static objects are torn down.
MixerState& State()
{
    static MixerState* const state = new MixerState();
    return *state;
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int length)
{
    // SDL gives the length in bytes, and a stereo frame takes four: 4096 bytes are 1024 frames.
    AudioMixer::Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / (2 * kMixChannels));
}

// Starts SDL's audio with the dummy driver when there is no display, so a
// headless run sounds nowhere but mixes as usual.
bool StartSdlAudio()
{
    if (HasDisplay())
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Override priority wins over a driver named in the environment. The hint is reset after the
    // start so that it does not affect later ones.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return ok;
}

SDL_AudioDeviceID OpenDevice()
{
    if (!StartSdlAudio())
        return 0;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kMixChannels);
    want.samples = 1024;
    want.callback = &DeviceCallback;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Undoes the start above, since SDL counts subsystem starts and Close will not run for a
    // failed Open.
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // SDL opens a device paused; the callback runs only from here on.
    SDL_PauseAudioDevice(device, 0);
    return device;
}

int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// With one channel both indices name the same sample, so mono goes to both sides.
template <uint32_t Channels>
void MixWhole(int32_t* mix, uint32_t frames, const int16_t* p, int32_t gainLeft, int32_t gainRight)
{
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t left = p[i * Channels];
        const int32_t right = p[i * Channels + Channels - 1];
        // Q15 product: a sample of 1000 at gain 16384 adds 500. Gains up to kUnityGain keep the
        // product within 32 bits.
        mix[2 * i] += (left * gainLeft) >> 15;
        mix[2 * i + 1] += (right * gainRight) >> 15;
    }
}

// One sample between frames `index` and `next`, `frac` (15 bits) of the way.
int32_t Lerp(const int16_t* samples, uint32_t channels, uint32_t index, uint32_t next, uint32_t channel, int32_t frac)
{
    const int32_t a = samples[index * channels + channel];
    const int32_t b = samples[next * channels + channel];
    // The widest difference, 65535, times the largest frac, 32767, still fits in 32 bits. Between
    // 100 and 200 a frac of 16384 gives 150.
    return a + (((b - a) * frac) >> 15);
}

}  // namespace

namespace AudioMixer {

bool Open()
{
    MixerState& s = State();
    std::unique_lock<std::recursive_mutex> lock(s.mutex);
    if (s.openCount == 0 && !s.captureSink) {
        // The device's callback takes the lock, so it is opened without it.
        lock.unlock();
        const SDL_AudioDeviceID device = OpenDevice();
        if (device == 0)
            return false;
        lock.lock();
        s.device = device;
    }
    ++s.openCount;
    return true;
}

void Close()
{
    MixerState& s = State();
    std::unique_lock<std::recursive_mutex> lock(s.mutex);
    if (s.openCount == 0 || --s.openCount > 0)
        return;
    // The id is taken under the lock but closed after it is released: SDL waits for a running
    // callback, which may itself be waiting for this lock. Voices still started are dropped and
    // must be started again after a new Open.
    const SDL_AudioDeviceID device = s.device;
    s.device = 0;
    s.voices.clear();
    lock.unlock();
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool IsOpen()
{
    auto lock = Lock();
    return State().openCount > 0;
}

void Start(AudioVoice* voice)
{
    auto lock = Lock();
    std::vector<AudioVoice*>& voices = State().voices;
    if (voice && std::find(voices.begin(), voices.end(), voice) == voices.end())
        voices.push_back(voice);
}

void Halt(AudioVoice* voice)
{
    auto lock = Lock();
    std::vector<AudioVoice*>& voices = State().voices;
    // Mix holds the lock while it renders, so a Halt from another thread waits for the current mix
    // to finish. Halting a voice that is not started changes nothing.
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

bool IsStarted(const AudioVoice* voice)
{
    auto lock = Lock();
    const std::vector<AudioVoice*>& voices = State().voices;
    return std::find(voices.begin(), voices.end(), voice) != voices.end();
}

size_t StartedCount()
{
    auto lock = Lock();
    return State().voices.size();
}

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(State().mutex); }

void Mix(int16_t* out, uint32_t frames)
{
    auto lock = Lock();
    MixerState& s = State();
    // Cleared for each mix because voices add to it; with no voices the output is silence.
    s.scratch.assign(size_t{frames} * kMixChannels, 0);
    // The index moves on only when the voice stays, since erasing one shifts the next into its
    // place.
    for (size_t i = 0; i < s.voices.size();) {
        if (s.voices[i]->Render(s.scratch.data(), frames))
            ++i;
        else
            s.voices.erase(s.voices.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Saturation comes after the whole sum, so loud voices can still cancel out: 30000 + 30000 -
    // 40000 gives 20000, not a clipped value.
    std::transform(s.scratch.begin(), s.scratch.end(), out, &Saturate);
}

}  // namespace AudioMixer

void SetAudioCapture(std::vector<int16_t>* sink)
{
    auto lock = AudioMixer::Lock();
    State().captureSink = sink;
}

void MixAudioCapture(uint32_t frames)
{
    auto lock = AudioMixer::Lock();
    MixerState& s = State();
    // An open device already drives the mixing through its callback, so the capture stays out of
    // its way.
    if (!s.captureSink || s.openCount == 0 || s.device != 0)
        return;
    // The old size is where the new frames begin. The pointer is taken after the resize, which may
    // move the buffer.
    const size_t at = s.captureSink->size();
    s.captureSink->resize(at + size_t{frames} * kMixChannels);
    AudioMixer::Mix(s.captureSink->data() + at, frames);
}

int32_t GainFromCentibels(int32_t centibels)
{
    if (centibels <= -10000)
        return 0;
    if (centibels >= 0)
        return kUnityGain;
    // Amplitude is 10^(dB / 20), and centibels / 2000 is that exponent: -2000 gives 0.1, a gain of
    // 3277.
    return static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, centibels / 2000.0)));
}

// A rate of 22050 gives 2^31, half a source frame per mixed frame.
uint64_t StepForRate(uint32_t rate) { return (uint64_t{rate} << 32) / kMixRate; }

uint32_t MixPcm(int32_t* mix, uint32_t frames, const PcmView& src, uint64_t& position, uint64_t step,
                int32_t gainLeft, int32_t gainRight)
{
    if (!src.samples || src.frames == 0 || (src.channels != 1 && src.channels != 2))
        return 0;
    const uint64_t end = uint64_t{src.frames} << 32;
    if (position >= end)
        return 0;
    const uint32_t channels = src.channels;
    constexpr uint64_t kWhole = uint64_t{1} << 32;
    // At the mixer's own rate and on a frame boundary no sample needs interpolation, so frames are
    // added directly.
    if (step == kWhole && (position & (kWhole - 1)) == 0) {
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        const uint32_t n = std::min(frames, src.frames - index);
        const int16_t* p = src.samples + size_t{index} * channels;
        if (channels == 1)
            MixWhole<1>(mix, n, p, gainLeft, gainRight);
        else
            MixWhole<2>(mix, n, p, gainLeft, gainRight);
        position += uint64_t{n} << 32;
        return n;
    }
    uint32_t made = 0;
    // The position may finish up to one step past the end; the next call then returns 0.
    for (; made < frames && position < end; ++made, position += step) {
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        // The last frame has no successor and is blended with itself.
        const uint32_t next = index + 1 < src.frames ? index + 1 : index;
        // Keeps the top 15 of the 32 fraction bits, so a fraction of one half (2^31) becomes
        // 16384.
        const int32_t frac = static_cast<int32_t>((position >> 17) & 0x7FFF);
        const int32_t left = Lerp(src.samples, channels, index, next, 0, frac);
        const int32_t right = Lerp(src.samples, channels, index, next, channels - 1, frac);
        mix[2 * made] += (left * gainLeft) >> 15;
        mix[2 * made + 1] += (right * gainRight) >> 15;
    }
    return made;
}

}  // namespace plat
