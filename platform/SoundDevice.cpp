/*
 * Plays sound buffers through AudioMixer behind a reference-counted device interface. A device
 * must be initialised before it creates or duplicates buffers. A buffer's bytes live in a
 * SampleStore: Lock hands out pointers into it, Unlock prepares the samples, and the mixer calls
 * Render, which reads them and moves the buffer's position. Duplicates share the store but have
 * their own position, levels and looping. Buffers keep their device alive.
 */
#include "platform/SoundDevice.h"

#include "platform/AudioMixer.h"
#include "platform/PlatCounted.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace plat {
namespace {

constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// The samples a buffer and its duplicates share. `raw` holds the buffer's
// bytes as written (kept in 16-bit units so 16-bit samples are read as they
// are); 8-bit samples are widened into `wide` when the buffer is unlocked.
struct SampleStore {
    WaveFormat format{};
    uint32_t bytes = 0;
    uint32_t frames = 0;
    std::vector<int16_t> raw;
    std::vector<int16_t> wide;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(raw.data()); }

    void Widen()
    {
        if (format.bitsPerSample != 8)
            return;
        const uint8_t* b = Bytes();
        const size_t n = size_t{frames} * format.channels;
        // Moves unsigned samples around 128 to signed 16 bits: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (size_t i = 0; i < n; ++i)
            wide[i] = static_cast<int16_t>((b[i] - 128) * 256);
    }

    PcmView View() const
    {
        return {format.bitsPerSample == 8 ? wide.data() : raw.data(), frames, format.channels};
    }
};

std::shared_ptr<SampleStore> MakeStore(const WaveFormat& format, uint32_t bytes)
{
    auto store = std::make_shared<SampleStore>();
    store->format = format;
    store->bytes = bytes;
    // Divides by blockAlign, so the format must have been checked first, as CreateSoundBuffer
    // does. Bytes beyond the last whole frame are stored but not played: 10 bytes at 4 per frame
    // make 2 frames.
    store->frames = bytes / format.blockAlign;
    store->raw.assign((size_t{bytes} + 1) / 2, 0);
    if (format.bitsPerSample == 8) {
        store->wide.assign(size_t{store->frames} * format.channels, 0);
        std::fill(store->Bytes(), store->Bytes() + bytes, uint8_t{128});  // 8-bit silence
    }
    return store;
}

class DeviceImpl;

// One sound buffer and, privately, the voice the mixer renders. It holds a reference on its device
// from constructor to destructor. A primary buffer has no samples and is not started in the mixer,
// so members that use m_store must turn it away first.
class BufferImpl final : public Counted<SoundBuffer>, private AudioVoice {
public:
    // A primary buffer has no store.
    BufferImpl(DeviceImpl* device, uint32_t flags, std::shared_ptr<SampleStore> store);
    ~BufferImpl() override;

    Result Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    Result Stop() override;
    Result SetCurrentPosition(uint32_t bytes) override;
    Result GetCurrentPosition(uint32_t* playBytes, uint32_t* writeBytes) override;
    Result SetVolume(int32_t centibels) override;
    Result GetVolume(int32_t* centibels) override;
    Result SetPan(int32_t pan) override;
    Result GetPan(int32_t* pan) override;
    Result GetStatus(uint32_t* status) override;
    Result Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                uint32_t flags) override;
    Result Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override;
    Result SetFormat(const WaveFormat* format) override;
    Result GetFormat(WaveFormat* format) override;

    bool IsPrimary() const { return !m_store; }
    uint32_t Flags() const { return m_flags; }
    const std::shared_ptr<SampleStore>& Store() const { return m_store; }
    // Volume and pan of the original, for a duplicate.
    void CopyLevels(const BufferImpl& from);

private:
    bool Render(int32_t* mix, uint32_t frames) override;
    void UpdateGains();
    // Drops the fraction of a frame: position 100.5 at 4 bytes per frame reads 400. Needs a store
    // and the mixer's lock.
    uint32_t PositionBytes() const { return static_cast<uint32_t>(m_position >> 32) * m_store->format.blockAlign; }

    DeviceImpl* m_device;
    uint32_t m_flags;
    std::shared_ptr<SampleStore> m_store;
    WaveFormat m_primaryFormat{WAVE_FORMAT_PCM, 2, kMixRate, kMixRate * 4, 4, 16, 0};
    // Read by the mixer: changed only under its lock.
    uint64_t m_position = 0;  // 32.32 frames
    uint64_t m_step = 0;
    bool m_looping = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    int32_t m_gainLeft = kUnityGain;
    int32_t m_gainRight = kUnityGain;
    // Start of the first locked part, or null when unlocked. Duplicates have their own, so locking
    // one does not lock the other, though the bytes are shared.
    uint8_t* m_locked = nullptr;
};

// Holds one use of the mixer from Initialize to its destructor, and the cooperative level that
// Compact and a primary's SetFormat test. m_primary is a plain pointer, since a counted one would
// form a cycle with the buffer's reference on the device.
class DeviceImpl final : public Counted<SoundDevice> {
public:
    ~DeviceImpl() override
    {
        if (m_initialized)
            AudioMixer::Close();
    }

    Result QuerySoundInterface(SoundDevice** device) override
    {
        if (!device)
            return SNDERR_INVALIDPARAM;
        AddRef();
        *device = this;
        return RESULT_OK;
    }

    Result Initialize(const void* deviceId) override
    {
        if (m_initialized)
            return SNDERR_ALREADYINITIALIZED;
        // Only a null id, the default device, is accepted. A failed open leaves m_initialized
        // false, so the destructor does not close a mixer it never opened.
        if (deviceId || !AudioMixer::Open())
            return SNDERR_NODRIVER;
        m_initialized = true;
        return RESULT_OK;
    }

    Result SetCooperativeLevel(Window*, uint32_t level) override
    {
        if (!m_initialized)
            return SNDERR_UNINITIALIZED;
        if (level < SOUND_COOP_NORMAL || level > SOUND_COOP_WRITEPRIMARY)
            return SNDERR_INVALIDPARAM;
        m_level = level;
        return RESULT_OK;
    }

    Result Compact() override
    {
        if (!m_initialized)
            return SNDERR_UNINITIALIZED;
        return m_level >= SOUND_COOP_PRIORITY ? RESULT_OK : SNDERR_PRIOLEVELNEEDED;
    }

    Result GetCaps(SoundCaps* caps) override
    {
        if (!m_initialized)
            return SNDERR_UNINITIALIZED;
        if (!caps)
            return SNDERR_INVALIDPARAM;
        *caps = SoundCaps{};
        caps->flags = SOUNDCAPS_PRIMARYMONO | SOUNDCAPS_PRIMARYSTEREO | SOUNDCAPS_PRIMARY8BIT |
                      SOUNDCAPS_PRIMARY16BIT | SOUNDCAPS_CONTINUOUSRATE;
        caps->minSecondarySampleRate = kMinSampleRate;
        caps->maxSecondarySampleRate = kMaxSampleRate;
        caps->primaryBuffers = 1;
        return RESULT_OK;
    }

    Result CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** buffer) override
    {
        if (!m_initialized)
            return SNDERR_UNINITIALIZED;
        if (!desc || !buffer)
            return SNDERR_INVALIDPARAM;
        if (desc->flags & SOUNDBUF_PRIMARY)
            return PrimaryBuffer(*desc, buffer);
        if (!desc->format || desc->bufferBytes < kMinBufferBytes || desc->bufferBytes > kMaxBufferBytes)
            return SNDERR_INVALIDPARAM;
        if (!IsPlayablePcm(*desc->format))
            return SNDERR_BADFORMAT;
        try {
            *buffer = new BufferImpl(this, desc->flags, MakeStore(*desc->format, desc->bufferBytes));
        } catch (const std::bad_alloc&) {
            return SNDERR_OUTOFMEMORY;
        }
        return RESULT_OK;
    }

    Result DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** duplicate) override
    {
        if (!m_initialized)
            return SNDERR_UNINITIALIZED;
        auto* from = dynamic_cast<BufferImpl*>(original);
        if (!from || !duplicate)
            return SNDERR_INVALIDPARAM;
        if (from->IsPrimary())
            return SNDERR_INVALIDCALL;
        // Shares the samples without a copy, so bytes written through one buffer are heard from
        // both. The duplicate starts stopped at position 0.
        auto* copy = new (std::nothrow) BufferImpl(this, from->Flags(), from->Store());
        if (!copy)
            return SNDERR_OUTOFMEMORY;
        copy->CopyLevels(*from);
        *duplicate = copy;
        return RESULT_OK;
    }

    uint32_t Level() const { return m_level; }
    void PrimaryGone() { m_primary = nullptr; }

private:
    Result PrimaryBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer)
    {
        if (desc.bufferBytes != 0 || desc.format)
            return SNDERR_INVALIDPARAM;
        // One primary exists at a time; later requests get the same object with one more
        // reference, and their flags are not used.
        if (m_primary) {
            m_primary->AddRef();
        } else {
            m_primary = new (std::nothrow) BufferImpl(this, desc.flags, nullptr);
            if (!m_primary)
                return SNDERR_OUTOFMEMORY;
        }
        *buffer = m_primary;
        return RESULT_OK;
    }

    bool m_initialized = false;
    uint32_t m_level = 0;
    BufferImpl* m_primary = nullptr;
};

BufferImpl::BufferImpl(DeviceImpl* device, uint32_t flags, std::shared_ptr<SampleStore> store)
    : m_device(device), m_flags(flags), m_store(std::move(store))
{
    m_device->AddRef();
    if (m_store)
        m_step = StepForRate(m_store->format.samplesPerSec);
}

BufferImpl::~BufferImpl()
{
    // The mixer must let go first, or it could call Render on a buffer being destroyed. Release
    // comes last because it may destroy the device, which PrimaryGone still needs.
    AudioMixer::Halt(this);
    if (IsPrimary())
        m_device->PrimaryGone();
    m_device->Release();
}

void BufferImpl::CopyLevels(const BufferImpl& from)
{
    auto lock = AudioMixer::Lock();
    m_volume = from.m_volume;
    m_pan = from.m_pan;
    UpdateGains();
}

// Callers hold the mixer's lock. With volume -600 and pan 400 the left gain comes from -1000 and
// the right from -600; a pan of -400 swaps them.
void BufferImpl::UpdateGains()
{
    // The pan takes its hundredths of a decibel off the other side.
    m_gainLeft = GainFromCentibels(m_volume - std::max(m_pan, 0));
    m_gainRight = GainFromCentibels(m_volume + std::min(m_pan, 0));
}

// Works in pieces, since a short looping buffer may come round several times in one call. False
// tells the mixer that the sound has ended.
bool BufferImpl::Render(int32_t* mix, uint32_t frames)
{
    const PcmView view = m_store->View();
    const uint64_t end = uint64_t{view.frames} << 32;
    while (frames > 0) {
        const uint32_t made = MixPcm(mix, frames, view, m_position, m_step, m_gainLeft, m_gainRight);
        mix += size_t{made} * kMixChannels;
        frames -= made;
        if (m_position < end)
            continue;
        if (!m_looping) {
            m_position = 0;  // a buffer played once ends rewound
            return false;
        }
        // Keeps the part beyond the end, so the loop stays in time: in a buffer of 100 frames,
        // position 100.5 becomes 0.5, not 0.
        m_position -= end;
    }
    return true;
}

Result BufferImpl::Play(uint32_t reserved, uint32_t, uint32_t flags)
{
    if (reserved != 0)
        return SNDERR_INVALIDPARAM;
    if (IsPrimary())
        return RESULT_OK;  // the mixer always runs
    // One lock covers the flag and the start, so the mixer cannot see one without the other. The
    // position is left alone, so Play goes on from where Stop left it.
    auto lock = AudioMixer::Lock();
    m_looping = (flags & SOUNDPLAY_LOOPING) != 0;
    AudioMixer::Start(this);
    return RESULT_OK;
}

Result BufferImpl::Stop()
{
    AudioMixer::Halt(this);
    return RESULT_OK;
}

Result BufferImpl::SetCurrentPosition(uint32_t bytes)
{
    if (IsPrimary())
        return SNDERR_INVALIDCALL;
    if (bytes > m_store->bytes)
        return SNDERR_INVALIDPARAM;
    auto lock = AudioMixer::Lock();
    // Rounds down to a whole frame: byte 10 at 4 bytes per frame is frame 2, stored in the upper
    // 32 bits. The size itself is accepted and stands for the end.
    m_position = uint64_t{bytes / m_store->format.blockAlign} << 32;
    return RESULT_OK;
}

Result BufferImpl::GetCurrentPosition(uint32_t* playBytes, uint32_t* writeBytes)
{
    if (IsPrimary())
        return SNDERR_INVALIDCALL;
    auto lock = AudioMixer::Lock();
    if (playBytes)
        *playBytes = PositionBytes();
    if (writeBytes)
        *writeBytes = PositionBytes();
    return RESULT_OK;
}

Result BufferImpl::SetVolume(int32_t centibels)
{
    if (!(m_flags & SOUNDBUF_CTRLVOLUME))
        return SNDERR_CONTROLUNAVAIL;
    if (centibels < SOUND_VOLUME_MIN || centibels > SOUND_VOLUME_MAX)
        return SNDERR_INVALIDPARAM;
    auto lock = AudioMixer::Lock();
    m_volume = centibels;
    UpdateGains();
    return RESULT_OK;
}

Result BufferImpl::GetVolume(int32_t* centibels)
{
    if (!(m_flags & SOUNDBUF_CTRLVOLUME))
        return SNDERR_CONTROLUNAVAIL;
    if (!centibels)
        return SNDERR_INVALIDPARAM;
    *centibels = m_volume;
    return RESULT_OK;
}

Result BufferImpl::SetPan(int32_t pan)
{
    if (!(m_flags & SOUNDBUF_CTRLPAN))
        return SNDERR_CONTROLUNAVAIL;
    if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT)
        return SNDERR_INVALIDPARAM;
    auto lock = AudioMixer::Lock();
    m_pan = pan;
    UpdateGains();
    return RESULT_OK;
}

Result BufferImpl::GetPan(int32_t* pan)
{
    if (!(m_flags & SOUNDBUF_CTRLPAN))
        return SNDERR_CONTROLUNAVAIL;
    if (!pan)
        return SNDERR_INVALIDPARAM;
    *pan = m_pan;
    return RESULT_OK;
}

Result BufferImpl::GetStatus(uint32_t* status)
{
    if (!status)
        return SNDERR_INVALIDPARAM;
    auto lock = AudioMixer::Lock();
    *status = 0;
    // A primary buffer reads as stopped even after Play, which does not start it.
    if (!IsPrimary() && AudioMixer::IsStarted(this))
        *status = SOUNDSTATUS_PLAYING | (m_looping ? SOUNDSTATUS_LOOPING : 0);
    return RESULT_OK;
}

Result BufferImpl::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                        uint32_t* bytes2, uint32_t flags)
{
    if (IsPrimary() || m_locked)
        return SNDERR_INVALIDCALL;
    if (!part1 || !bytes1)
        return SNDERR_INVALIDPARAM;
    const uint32_t size = m_store->bytes;
    if (flags & SOUNDLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    } else if (flags & SOUNDLOCK_FROMWRITECURSOR) {
        auto lock = AudioMixer::Lock();
        // The remainder turns a position at the very end into offset 0, which the range test below
        // would otherwise refuse.
        offset = PositionBytes() % size;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return SNDERR_INVALIDPARAM;
    m_locked = m_store->Bytes() + offset;
    *part1 = m_locked;
    *bytes1 = std::min(bytes, size - offset);
    // The part past the end wraps to the start: with size 1000, offset 900 and 300 bytes, part1
    // has 100 and part2 the first 200. Without part2 the caller gets only the first piece.
    const uint32_t rest = bytes - *bytes1;
    if (part2)
        *part2 = rest ? m_store->Bytes() : nullptr;
    if (bytes2)
        *bytes2 = part2 ? rest : 0;
    return RESULT_OK;
}

Result BufferImpl::Unlock(void* part1, uint32_t, void*, uint32_t)
{
    if (IsPrimary() || !m_locked)
        return SNDERR_INVALIDCALL;
    // A wrong pointer leaves the buffer locked, so Unlock can be tried again with the right one.
    if (part1 != m_locked)
        return SNDERR_INVALIDPARAM;
    m_locked = nullptr;
    auto lock = AudioMixer::Lock();
    // The byte counts are ignored and all 8-bit samples are widened again, under the lock so the
    // mixer does not read them half done. Until now it played the old ones.
    m_store->Widen();
    return RESULT_OK;
}

Result BufferImpl::SetFormat(const WaveFormat* format)
{
    if (!IsPrimary())
        return SNDERR_INVALIDCALL;
    if (m_device->Level() < SOUND_COOP_PRIORITY)
        return SNDERR_PRIOLEVELNEEDED;
    if (!format)
        return SNDERR_INVALIDPARAM;
    if (!IsPlayablePcm(*format))
        return SNDERR_BADFORMAT;
    m_primaryFormat = *format;
    return RESULT_OK;
}

Result BufferImpl::GetFormat(WaveFormat* format)
{
    if (!format)
        return SNDERR_INVALIDPARAM;
    *format = IsPrimary() ? m_primaryFormat : m_store->format;
    return RESULT_OK;
}

}  // namespace

int32_t CentibelsFromPercent(float volume)
{
    if (volume > 100.0f)
        return SOUND_VOLUME_MAX;
    // Written as a negated test so that NaN also falls to the minimum.
    if (!(volume >= 0.0f))
        return SOUND_VOLUME_MIN;
    // A square curve in hundredths of a decibel: 100 gives 0, 90 gives -100, which is 1 dB down,
    // and 50 gives -2500, or 25 dB down.
    const float off = 100.0f - volume;
    return static_cast<int32_t>(-(off * off));
}

Result SoundDevice::Create(SoundDevice** device)
{
    if (!device)
        return SNDERR_INVALIDPARAM;
    *device = new (std::nothrow) DeviceImpl();
    return *device ? RESULT_OK : SNDERR_OUTOFMEMORY;
}

}  // namespace plat
