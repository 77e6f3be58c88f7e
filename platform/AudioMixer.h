// The one mixer of the process: 44,100 frames a second of 16-bit stereo,
// played on an SDL2 audio device (SDL's dummy driver when headless), or,
// while a capture sink is set, on no device at all: then nothing mixes until
// the owner of the sink asks for a number of frames, which are mixed at once
// and appended to the sink, so that captures repeat byte for byte.
//
// Voices are what sounds: the DirectSound-shaped buffers and the music
// players each own theirs. A voice is mixed while it is started; its owner
// changes what the voice reads (position, gains, flags) only while it holds
// the mixer's lock, and halts the voice before destroying it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMixChannels = 2;
// Sample frames a frame of a 60-frame-per-second game mixes under the
// capture sink.
constexpr uint32_t kCaptureFramesPerFrame = kMixRate / 60;

// Gains are Q15 fixed point: 32768 passes samples unchanged.
constexpr int32_t kUnityGain = 32768;

class AudioVoice {
public:
    // Adds `frames` frames (left, right, left, ...) to `mix`. Returns false
    // once the voice has ended; the mixer then drops it.
    virtual bool Render(int32_t* mix, uint32_t frames) = 0;

protected:
    AudioVoice() = default;
    ~AudioVoice() = default;
};

namespace AudioMixer {

// The first Open starts the output: the SDL audio device, or no device while
// a capture sink is set. Each Open needs its Close; the last closes the
// device. False when the device cannot be opened.
bool Open();
void Close();
bool IsOpen();

// Adds a voice to the mix (once, however often it is started) or takes it
// out. After Halt returns the mixer no longer touches the voice.
void Start(AudioVoice* voice);
void Halt(AudioVoice* voice);
bool IsStarted(const AudioVoice* voice);
size_t StartedCount();

// The lock the mixing runs under (recursive).
std::unique_lock<std::recursive_mutex> Lock();

// Mixes `frames` frames of every started voice into `out` (left, right, ...),
// saturated to 16 bits. The device's callback and the capture call it; tests
// and benchmarks may too.
void Mix(int16_t* out, uint32_t frames);

}  // namespace AudioMixer

// While set, opening the mixer opens no device (set it before the mixer
// opens). Null ends the capture.
void SetAudioCapture(std::vector<int16_t>* sink);
// Mixes `frames` frames into the capture sink at once; nothing without a
// sink or while the mixer is closed.
void MixAudioCapture(uint32_t frames);

// ---- Helpers for voices ----

// Q15 gain of an attenuation in hundredths of a decibel (0 to -10000; -10000
// and below give 0).
int32_t GainFromCentibels(int32_t centibels);

// Step through a source of `rate` frames a second, in 32.32 fixed-point
// frames per mixed frame.
uint64_t StepForRate(uint32_t rate);

// Interleaved 16-bit PCM, 1 or 2 channels.
struct PcmView {
    const int16_t* samples;
    uint32_t frames;
    uint32_t channels;
};

// Adds frames of `src` from the 32.32 fixed-point position `position`,
// advancing it by `step` per mixed frame (linear interpolation between source
// frames when the step is not whole), until `frames` frames are made or the
// source ends. A mono source goes to both sides. Returns the frames made.
uint32_t MixPcm(int32_t* mix, uint32_t frames, const PcmView& src, uint64_t& position, uint64_t step,
                int32_t gainLeft, int32_t gainRight);

}  // namespace plat
