// Sound buffers in the shape the engine's sound module is written against:
// a device object that opens the mixer and creates PCM buffers, a primary
// buffer that only holds the output format, and secondary buffers that play
// their samples once or looping, stop where they are, rewind, take a volume
// in hundredths of a decibel and a pan, and may be duplicated so that copies
// share one block of samples.
//
// Objects are reference counted like the graphics device's: a creating call
// hands out one reference, Release drops one. A buffer holds a reference to
// its device. Every call returns a Result (platform/GfxTypes.h): RESULT_OK or
// one of the SNDERR_ codes below. The engine calls them from its main thread;
// the mixer reads the buffers on its own, under its lock.
#pragma once

#include "platform/AudioWave.h"
#include "platform/GfxTypes.h"

#include <cstdint>

namespace plat {

class Window;

// Result codes.
constexpr Result SNDERR_INVALIDPARAM = RESULT_INVALIDARG;
constexpr Result SNDERR_OUTOFMEMORY = RESULT_OUTOFMEMORY;
constexpr Result SNDERR_CONTROLUNAVAIL = static_cast<Result>(0x8878001Eu);
constexpr Result SNDERR_INVALIDCALL = static_cast<Result>(0x88780032u);
constexpr Result SNDERR_PRIOLEVELNEEDED = static_cast<Result>(0x88780046u);
constexpr Result SNDERR_BADFORMAT = static_cast<Result>(0x88780064u);
constexpr Result SNDERR_NODRIVER = static_cast<Result>(0x88780078u);
constexpr Result SNDERR_ALREADYINITIALIZED = static_cast<Result>(0x88780082u);
constexpr Result SNDERR_UNINITIALIZED = static_cast<Result>(0x887800AAu);

// Cooperative levels.
constexpr uint32_t SOUND_COOP_NORMAL = 1;
constexpr uint32_t SOUND_COOP_PRIORITY = 2;
constexpr uint32_t SOUND_COOP_EXCLUSIVE = 3;
constexpr uint32_t SOUND_COOP_WRITEPRIMARY = 4;

// Buffer flags.
constexpr uint32_t SOUNDBUF_PRIMARY = 0x1;
constexpr uint32_t SOUNDBUF_LOCSOFTWARE = 0x8;
constexpr uint32_t SOUNDBUF_CTRLPAN = 0x40;
constexpr uint32_t SOUNDBUF_CTRLVOLUME = 0x80;

// Play flags, lock flags and status bits.
constexpr uint32_t SOUNDPLAY_LOOPING = 0x1;
constexpr uint32_t SOUNDLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t SOUNDLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t SOUNDSTATUS_PLAYING = 0x1;
constexpr uint32_t SOUNDSTATUS_LOOPING = 0x4;

// Volume in hundredths of a decibel, pan in hundredths of a decibel taken
// off the other side.
constexpr int32_t SOUND_VOLUME_MIN = -10000;
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;

// The attenuation of a volume on the 0-100 scale of the engine and the sound
// library: -(100 - volume)^2 hundredths of a decibel, truncated toward zero
// (100 gives 0, 95 -25, 50 -2500, 0 -10000); above 100 gives 0, below 0 (and
// a volume that is not a number) -10000.
int32_t CentibelsFromPercent(float volume);

// Capability flags.
constexpr uint32_t SOUNDCAPS_PRIMARYMONO = 0x1;
constexpr uint32_t SOUNDCAPS_PRIMARYSTEREO = 0x2;
constexpr uint32_t SOUNDCAPS_PRIMARY8BIT = 0x4;
constexpr uint32_t SOUNDCAPS_PRIMARY16BIT = 0x8;
constexpr uint32_t SOUNDCAPS_CONTINUOUSRATE = 0x10;
constexpr uint32_t SOUNDCAPS_EMULDRIVER = 0x20;
constexpr uint32_t SOUNDCAPS_CERTIFIED = 0x40;
constexpr uint32_t SOUNDCAPS_SECONDARYMONO = 0x100;
constexpr uint32_t SOUNDCAPS_SECONDARYSTEREO = 0x200;
constexpr uint32_t SOUNDCAPS_SECONDARY8BIT = 0x400;
constexpr uint32_t SOUNDCAPS_SECONDARY16BIT = 0x800;

// What the device can do. The mixer is all software: the primary formats
// and continuous rates are there, hardware buffers and memory are not.
struct SoundCaps {
    uint32_t flags;
    uint32_t minSecondarySampleRate;
    uint32_t maxSecondarySampleRate;
    uint32_t primaryBuffers;
    uint32_t maxHwMixingAllBuffers;
    uint32_t maxHwMixingStaticBuffers;
    uint32_t maxHwMixingStreamingBuffers;
    uint32_t freeHwMixingAllBuffers;
    uint32_t freeHwMixingStaticBuffers;
    uint32_t freeHwMixingStreamingBuffers;
    uint32_t maxHw3DAllBuffers;
    uint32_t maxHw3DStaticBuffers;
    uint32_t maxHw3DStreamingBuffers;
    uint32_t freeHw3DAllBuffers;
    uint32_t freeHw3DStaticBuffers;
    uint32_t freeHw3DStreamingBuffers;
    uint32_t totalHwMemBytes;
    uint32_t freeHwMemBytes;
    uint32_t maxContigFreeHwMemBytes;
    uint32_t unlockTransferRateHwBuffers;  // KB per second
    uint32_t playCpuOverheadSwBuffers;     // percent
};

// What a buffer is made of: flags, a size in bytes and a PCM format (both 0
// and null for the primary buffer).
struct SoundBufferDesc {
    uint32_t flags;
    uint32_t bufferBytes;
    const WaveFormat* format;
};

class SoundObject {
public:
    virtual uint32_t AddRef() = 0;
    // Drops one reference; the object is destroyed at zero. Returns what is left.
    virtual uint32_t Release() = 0;

protected:
    SoundObject() = default;
    virtual ~SoundObject() = default;
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;
};

class SoundBuffer : public SoundObject {
public:
    // Plays from the current position: once (stopping and rewinding at the
    // end) or looping. Playing a buffer that plays already only changes the
    // looping flag. `reserved` must be 0.
    virtual Result Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Stops where the buffer is; the position stays.
    virtual Result Stop() = 0;
    // Position in bytes (rounded down to a whole frame); at most the size.
    virtual Result SetCurrentPosition(uint32_t bytes) = 0;
    virtual Result GetCurrentPosition(uint32_t* playBytes, uint32_t* writeBytes) = 0;
    // SOUND_VOLUME_MIN to SOUND_VOLUME_MAX; needs SOUNDBUF_CTRLVOLUME.
    virtual Result SetVolume(int32_t centibels) = 0;
    virtual Result GetVolume(int32_t* centibels) = 0;
    // SOUND_PAN_LEFT to SOUND_PAN_RIGHT; needs SOUNDBUF_CTRLPAN.
    virtual Result SetPan(int32_t pan) = 0;
    virtual Result GetPan(int32_t* pan) = 0;
    // SOUNDSTATUS_ bits.
    virtual Result GetStatus(uint32_t* status) = 0;
    // Hands out `bytes` bytes from `offset` to write: the first part, and the
    // part that wraps to the start of the buffer (null, 0 when none).
    // SOUNDLOCK_ENTIREBUFFER locks all of it, SOUNDLOCK_FROMWRITECURSOR
    // starts at the position. One lock at a time; the primary buffer has no
    // samples to lock.
    virtual Result Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                        uint32_t* bytes2, uint32_t flags) = 0;
    virtual Result Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
    // Primary buffer only: the output format asked for (needs the priority
    // level). The mixer keeps its own 44.1 kHz 16-bit stereo and converts.
    virtual Result SetFormat(const WaveFormat* format) = 0;
    virtual Result GetFormat(WaveFormat* format) = 0;
};

class SoundDevice : public SoundObject {
public:
    // The device object, not yet initialised.
    static Result Create(SoundDevice** device);

    // The device's older interface: the same object with one more reference.
    virtual Result QuerySoundInterface(SoundDevice** device) = 0;
    // Opens the mixer on the default output (`deviceId` must be null).
    virtual Result Initialize(const void* deviceId) = 0;
    // Any window, or none: the mixer sounds whatever window has the focus.
    virtual Result SetCooperativeLevel(Window* window, uint32_t level) = 0;
    virtual Result Compact() = 0;
    virtual Result GetCaps(SoundCaps* caps) = 0;
    // The primary buffer (one per device, handed out again with one more
    // reference) or a secondary buffer of a playable PCM format
    // (IsPlayablePcm) and 4 bytes to 256 MiB; the samples start as silence.
    virtual Result CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer) = 0;
    // A new secondary buffer on the samples of `original`, with its flags,
    // volume and pan, stopped at position 0.
    virtual Result DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** duplicate) = 0;
};

}  // namespace plat
