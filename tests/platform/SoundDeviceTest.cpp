/*
 * Drives the sound device and its buffers through the mixer and compares the mixed samples with
 * exact expected values. The fixture opens a device at priority level, and its helpers fill
 * buffers through Lock and Unlock and release them at the end. A typical test plays a buffer,
 * calls Mix for a number of frames and compares the interleaved left and right values. Playback
 * moves on as frames are mixed, so positions and states depend on the order of Play, Mix and Stop.
 */
#include "platform/SoundDevice.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using audiotest::BothSides;
using audiotest::CaptureTest;
using audiotest::Channel;
using namespace plat;

// Derives the dependent fields so that they agree: 2 channels of 16 bits make a 4-byte frame, and
// at 44,100 Hz that is 176,400 bytes a second.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// Gives neighbouring samples different values, so that sound taken from the wrong position shows.
// With the defaults, index 326 holds 32700; index 327 comes to 32800, which wraps to -32736 in 16
// bits. Longer ramps therefore jump between signs, and the tests compare against the same wrapped
// values.
std::vector<int16_t> Ramp(size_t n, int16_t from = 100, int16_t step = 100)
{
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(from + step * static_cast<int16_t>(i));
    return s;
}

class SoundDeviceTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        ASSERT_EQ(SoundDevice::Create(&m_device), RESULT_OK);
        // Initialize has to come before the cooperative level, which an uninitialized device
        // refuses. Priority level is what SetFormat on the primary buffer needs.
        ASSERT_EQ(m_device->Initialize(nullptr), RESULT_OK);
        ASSERT_EQ(m_device->SetCooperativeLevel(nullptr, SOUND_COOP_PRIORITY), RESULT_OK);
    }
    void TearDown() override
    {
        // A buffer holds a reference to its device, so the buffers go first. The device's own
        // release is then the last one, and it comes before the capture fixture is taken down.
        for (SoundBuffer* b : m_buffers)
            b->Release();
        m_device->Release();
        CaptureTest::TearDown();
    }

    // A secondary buffer holding `bytes`, released by the fixture.
    SoundBuffer* Buffer(const WaveFormat& format, const std::vector<uint8_t>& bytes,
                        uint32_t flags = SOUNDBUF_CTRLVOLUME | SOUNDBUF_CTRLPAN)
    {
        const SoundBufferDesc desc{flags, static_cast<uint32_t>(bytes.size()), &format};
        SoundBuffer* b = nullptr;
        // The description only points at the format, which must stay alive during this call;
        // Mono16 passes a temporary, which lives long enough.
        EXPECT_EQ(m_device->CreateSoundBuffer(&desc, &b), RESULT_OK);
        // ASSERT macros work only in functions returning void, so the failure is recorded by the
        // EXPECT above and the caller gets null.
        if (!b)
            return nullptr;
        m_buffers.push_back(b);
        Write(b, bytes);
        return b;
    }
    SoundBuffer* Mono16(const std::vector<int16_t>& samples) { return Buffer(Pcm(1, 44100, 16), audiotest::Pcm16(samples)); }

    static void Write(SoundBuffer* b, const std::vector<uint8_t>& bytes)
    {
        void* part = nullptr;
        uint32_t n = 0;
        // With SOUNDLOCK_ENTIREBUFFER the zero offset and size are not used. The whole buffer
        // comes as one part, so no second part is asked for.
        ASSERT_EQ(b->Lock(0, 0, &part, &n, nullptr, nullptr, SOUNDLOCK_ENTIREBUFFER), RESULT_OK);
        ASSERT_EQ(n, bytes.size());
        std::memcpy(part, bytes.data(), n);
        ASSERT_EQ(b->Unlock(part, n, nullptr, 0), RESULT_OK);
    }
    static uint32_t Status(SoundBuffer* b)
    {
        // Starts from a value that is not a valid answer here, so a call that wrote nothing could
        // not pass for a stopped buffer, which is 0.
        uint32_t s = 0xFFFF;
        EXPECT_EQ(b->GetStatus(&s), RESULT_OK);
        return s;
    }
    // The play position in bytes, not frames: a 16-bit mono buffer moves on by 2 for each frame
    // mixed at its own rate.
    static uint32_t Position(SoundBuffer* b)
    {
        uint32_t play = 0xFFFF, write = 0;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), RESULT_OK);
        return play;
    }

    SoundDevice* m_device = nullptr;
    // One reference for each entry, released in TearDown. A test that releases such a buffer
    // itself must also take it out of this list, or it would be released twice.
    std::vector<SoundBuffer*> m_buffers;
};

TEST(SoundVolume, CentibelsFromPercent)
{
    // The expected values follow minus the square of the distance from 100, with the volume first
    // held to 0 through 100: 95 gives -25, 50 gives -2500 and 1 gives -9801. For 99.5 the result
    // of -0.25 becomes 0. Not-a-number counts as silence.
    const struct {
        float volume;
        int32_t centibels;
    } cases[] = {{100, 0},     {95, -25},   {50, -2500},  {0, -10000}, {-5, -10000}, {150, 0},
                 {99.5f, 0},   {1, -9801},  {std::numeric_limits<float>::quiet_NaN(), -10000},
                 {std::numeric_limits<float>::infinity(), 0}, {-std::numeric_limits<float>::infinity(), -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(CentibelsFromPercent(c.volume), c.centibels) << c.volume;
}

TEST(SoundDeviceLife, CallsBeforeInitializeAndAfter)
{
    SoundDevice* device = nullptr;
    ASSERT_EQ(SoundDevice::Create(&device), RESULT_OK);
    SoundCaps caps{};
    const WaveFormat f = Pcm(1, 44100, 16);
    const SoundBufferDesc desc{0, 64, &f};
    SoundBuffer* b = nullptr;
    EXPECT_EQ(device->GetCaps(&caps), SNDERR_UNINITIALIZED);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, SOUND_COOP_NORMAL), SNDERR_UNINITIALIZED);
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &b), SNDERR_UNINITIALIZED);
    int dummy = 0;
    // The refused call leaves the device uninitialized, which is why the next Initialize can
    // succeed.
    EXPECT_EQ(device->Initialize(&dummy), SNDERR_NODRIVER) << "only the default device";

    std::vector<int16_t> sink;
    // The capture target is set before Initialize opens the mixer and taken away after the last
    // release has closed it, because it is a local vector.
    SetAudioCapture(&sink);
    ASSERT_EQ(device->Initialize(nullptr), RESULT_OK);
    EXPECT_TRUE(AudioMixer::IsOpen());
    EXPECT_EQ(device->Initialize(nullptr), SNDERR_ALREADYINITIALIZED);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, 5), SNDERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, SOUND_COOP_NORMAL), RESULT_OK);
    // Compact depends on the level: it is refused at normal level and accepted once priority is
    // set.
    EXPECT_EQ(device->Compact(), SNDERR_PRIOLEVELNEEDED);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, SOUND_COOP_PRIORITY), RESULT_OK);
    EXPECT_EQ(device->Compact(), RESULT_OK);
    ASSERT_EQ(device->GetCaps(&caps), RESULT_OK);
    // The mask includes SOUNDCAPS_CERTIFIED but the expected value does not, so that flag has to
    // be clear.
    EXPECT_EQ(caps.flags & (SOUNDCAPS_PRIMARY16BIT | SOUNDCAPS_PRIMARYSTEREO | SOUNDCAPS_CERTIFIED),
              SOUNDCAPS_PRIMARY16BIT | SOUNDCAPS_PRIMARYSTEREO);
    EXPECT_EQ(caps.minSecondarySampleRate, 100u);
    EXPECT_EQ(caps.maxSecondarySampleRate, 200000u);

    // The older interface is the same device; a buffer keeps the device.
    SoundDevice* older = nullptr;
    ASSERT_EQ(device->QuerySoundInterface(&older), RESULT_OK);
    EXPECT_EQ(older, device);
    // Release returns the references that remain. The query added a second one, so 1 is left.
    EXPECT_EQ(older->Release(), 1u);
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &b), RESULT_OK);
    // The 1 that remains is the buffer's own reference. The device and the mixer stay open until
    // the buffer goes.
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_TRUE(AudioMixer::IsOpen());
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_FALSE(AudioMixer::IsOpen()) << "the last reference closes the mixer";
    SetAudioCapture(nullptr);
}

TEST_F(SoundDeviceTest, BufferCreationChecks)
{
    const WaveFormat ok = Pcm(2, 44100, 16);
    // The sizes agree with each other, 2 channels of 32 bits being 8 bytes a frame and 352,800 a
    // second, so inconsistent sizes cannot be the reason for the refusal.
    const WaveFormat flt{3, 2, 44100, 352800, 8, 32, 0};
    // 50 Hz is below the lowest secondary rate of 100 Hz that GetCaps reports.
    const WaveFormat odd = Pcm(1, 50, 16);
    // A stereo 16-bit frame takes 4 bytes, so 4 is accepted and 3 cannot hold even one frame. A
    // primary buffer must come with size 0 and no format.
    const struct {
        const char* name;
        SoundBufferDesc desc;
        Result result;
    } cases[] = {
        {"ok", {SOUNDBUF_CTRLVOLUME, 4, &ok}, RESULT_OK},
        {"float", {0, 64, &flt}, SNDERR_BADFORMAT},
        {"rate too low", {0, 64, &odd}, SNDERR_BADFORMAT},
        {"no format", {0, 64, nullptr}, SNDERR_INVALIDPARAM},
        {"too small", {0, 3, &ok}, SNDERR_INVALIDPARAM},
        {"too large", {0, 0x10000000, &ok}, SNDERR_INVALIDPARAM},
        {"primary with a size", {SOUNDBUF_PRIMARY, 64, nullptr}, SNDERR_INVALIDPARAM},
        {"primary with a format", {SOUNDBUF_PRIMARY, 0, &ok}, SNDERR_INVALIDPARAM},
    };
    for (const auto& c : cases) {
        SoundBuffer* b = nullptr;
        EXPECT_EQ(m_device->CreateSoundBuffer(&c.desc, &b), c.result) << c.name;
        // A refused creation must leave the pointer null, so the caller has nothing to release.
        EXPECT_EQ(b != nullptr, c.result == RESULT_OK) << c.name;
        if (b)
            b->Release();
    }
    EXPECT_EQ(m_device->CreateSoundBuffer(nullptr, nullptr), SNDERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, PrimaryBufferHoldsTheFormatAtPriorityLevel)
{
    const SoundBufferDesc desc{SOUNDBUF_PRIMARY, 0, nullptr};
    SoundBuffer *a = nullptr, *b = nullptr;
    ASSERT_EQ(m_device->CreateSoundBuffer(&desc, &a), RESULT_OK);
    ASSERT_EQ(m_device->CreateSoundBuffer(&desc, &b), RESULT_OK);
    EXPECT_EQ(a, b) << "one primary buffer per device";
    const WaveFormat cd = Pcm(2, 44100, 16);
    EXPECT_EQ(a->SetFormat(&cd), RESULT_OK);
    WaveFormat got{};
    EXPECT_EQ(a->GetFormat(&got), RESULT_OK);
    EXPECT_EQ(std::memcmp(&got, &cd, sizeof got), 0);
    const WaveFormat bad = Pcm(6, 44100, 16);
    EXPECT_EQ(a->SetFormat(&bad), SNDERR_BADFORMAT);
    // Lowering the level affects the primary buffer that already exists: the format it accepted
    // above is now refused.
    EXPECT_EQ(m_device->SetCooperativeLevel(nullptr, SOUND_COOP_NORMAL), RESULT_OK);
    EXPECT_EQ(a->SetFormat(&cd), SNDERR_PRIOLEVELNEEDED);
    void* part = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(a->Lock(0, 4, &part, &n, nullptr, nullptr, 0), SNDERR_INVALIDCALL) << "no samples to lock";
    SoundBuffer* dup = nullptr;
    EXPECT_EQ(m_device->DuplicateSoundBuffer(a, &dup), SNDERR_INVALIDCALL);
    // Both creations returned the same buffer with a reference each, so it is released twice.
    b->Release();
    a->Release();
}

TEST_F(SoundDeviceTest, PlaysOnceThenStopsRewound)
{
    const std::vector<int16_t> samples = Ramp(1000);
    SoundBuffer* b = Mono16(samples);
    EXPECT_EQ(b->Play(1, 0, 0), SNDERR_INVALIDPARAM) << "reserved must be 0";
    EXPECT_EQ(Status(b), 0u);
    ASSERT_EQ(b->Play(0, 0, 0), RESULT_OK);
    EXPECT_EQ(Status(b), SOUNDSTATUS_PLAYING);
    const std::vector<int16_t> first = Mix(735);
    EXPECT_EQ(first, BothSides(std::vector<int16_t>(samples.begin(), samples.begin() + 735)));
    // 735 frames of 2 bytes each put the play position at byte 1470.
    EXPECT_EQ(Position(b), 735u * 2);
    const std::vector<int16_t> second = Mix(735);
    // Of the 1000 samples 265 are left, which fill 530 interleaved values; the other 470 frames
    // must be silent.
    EXPECT_EQ(std::vector<int16_t>(second.begin(), second.begin() + 2 * 265),
              BothSides(std::vector<int16_t>(samples.begin() + 735, samples.end())));
    EXPECT_EQ(audiotest::PeakOf(std::vector<int16_t>(second.begin() + 2 * 265, second.end())), 0);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(Position(b), 0u) << "a buffer played to its end is rewound, so it can be played again";
    ASSERT_EQ(b->Play(0, 0, 0), RESULT_OK);
    EXPECT_EQ(Mix(10), BothSides(std::vector<int16_t>(samples.begin(), samples.begin() + 10)));
}

TEST_F(SoundDeviceTest, LoopsStopsWhereItIsAndRewinds)
{
    const std::vector<int16_t> samples = Ramp(300);
    SoundBuffer* b = Mono16(samples);
    ASSERT_EQ(b->Play(0, 0, SOUNDPLAY_LOOPING), RESULT_OK);
    EXPECT_EQ(Status(b), SOUNDSTATUS_PLAYING | SOUNDSTATUS_LOOPING);
    const std::vector<int16_t> left = Channel(Mix(735), 0);
    // 735 frames go through the 300 samples twice and then 135 further, so the buffer stops at
    // byte 270 and later goes on with sample 135.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], samples[i % 300]) << i;
    ASSERT_EQ(b->Stop(), RESULT_OK);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(Position(b), (735u % 300) * 2) << "stop keeps the position";
    EXPECT_EQ(audiotest::PeakOf(Mix(100)), 0);
    ASSERT_EQ(b->Play(0, 0, 0), RESULT_OK);
    EXPECT_EQ(Channel(Mix(1), 0)[0], samples[135]) << "play goes on from where it stopped";
    ASSERT_EQ(b->Stop(), RESULT_OK);
    ASSERT_EQ(b->SetCurrentPosition(0), RESULT_OK);
    ASSERT_EQ(b->Play(0, 0, 0), RESULT_OK);
    EXPECT_EQ(Channel(Mix(1), 0)[0], samples[0]);
    // The buffer is 600 bytes long, so 601 lies beyond its end. 599 is accepted, but falls inside
    // the last 2-byte frame and becomes 598.
    EXPECT_EQ(b->SetCurrentPosition(601), SNDERR_INVALIDPARAM);
    EXPECT_EQ(b->SetCurrentPosition(599), RESULT_OK);
    EXPECT_EQ(Position(b), 598u) << "rounded down to a whole frame";
}

TEST_F(SoundDeviceTest, VolumeAndPan)
{
    const std::vector<int16_t> samples(2000, 20000);
    SoundBuffer* b = Mono16(samples);
    int32_t v = 1;
    EXPECT_EQ(b->GetVolume(&v), RESULT_OK);
    EXPECT_EQ(v, 0) << "full volume at first";
    EXPECT_EQ(b->SetVolume(1), SNDERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), SNDERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), SNDERR_INVALIDPARAM);
    ASSERT_EQ(b->Play(0, 0, 0), RESULT_OK);
    // Volume and pan are in hundredths of a decibel, and the result is cut to a whole number: -600
    // is a factor of about 0.5012, so 20000 becomes 10023. Positive pan lowers the left side and
    // negative pan the right. The two add up: volume -600 with pan 600 lowers the left by 1200, a
    // factor of about 0.2512, which gives 5023.
    const struct {
        int32_t volume, pan, left, right;
    } cases[] = {
        {0, 0, 20000, 20000},           {-600, 0, 10023, 10023},    {-10000, 0, 0, 0},
        {0, 10000, 0, 20000},           {0, -600, 20000, 10023},    {-600, 600, 5023, 10023},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), RESULT_OK);
        ASSERT_EQ(b->SetPan(c.pan), RESULT_OK);
        const std::vector<int16_t> out = Mix(1);  // takes effect at once
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
    }
    // A buffer made without the control flags refuses both settings, even a pan of 0 that would
    // change nothing.
    SoundBuffer* plain = Buffer(Pcm(1, 44100, 16), audiotest::Pcm16(samples), 0);
    EXPECT_EQ(plain->SetVolume(-100), SNDERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), SNDERR_CONTROLUNAVAIL);
}

TEST_F(SoundDeviceTest, DuplicatesShareSamplesNotPositions)
{
    // The samples start as zeros, so whatever the duplicate plays later must come from the write
    // made after it was created.
    SoundBuffer* original = Mono16(std::vector<int16_t>(1000, 0));
    ASSERT_EQ(original->SetVolume(-600), RESULT_OK);
    SoundBuffer* dup = nullptr;
    ASSERT_EQ(m_device->DuplicateSoundBuffer(original, &dup), RESULT_OK);
    int32_t v = 0;
    EXPECT_EQ(dup->GetVolume(&v), RESULT_OK);
    EXPECT_EQ(v, -600) << "a duplicate starts with the original's volume";
    // Written after the duplicate was made, heard through the duplicate.
    Write(original, audiotest::Pcm16(Ramp(1000)));
    // The volume is separate after the copy: the original stays at -600 while the duplicate must
    // play at full level.
    ASSERT_EQ(dup->SetVolume(0), RESULT_OK);
    ASSERT_EQ(original->Play(0, 0, 0), RESULT_OK);
    // Moves only the original on by 500 frames; the duplicate's position must still be 0.
    Mix(500);
    ASSERT_EQ(original->Stop(), RESULT_OK);
    EXPECT_EQ(Position(dup), 0u);
    ASSERT_EQ(dup->Play(0, 0, 0), RESULT_OK);
    original->Release();  // the samples stay with the duplicate
    // The original is the only entry in the list and was released just above, so TearDown must not
    // see it again.
    m_buffers.erase(m_buffers.begin());
    EXPECT_EQ(Mix(3), BothSides({100, 200, 300}));
    dup->Release();
}

TEST_F(SoundDeviceTest, EightBitStereoAndOtherRates)
{
    // 8-bit samples are unsigned around 128.
    SoundBuffer* eight = Buffer(Pcm(2, 44100, 8), {0x80, 0xFF, 0x00, 0x90});
    ASSERT_EQ(eight->Play(0, 0, 0), RESULT_OK);
    // A byte becomes its distance from 128 times 256: 0xFF gives 32512, 0x00 gives -32768 and 0x90
    // gives 4096. Four bytes make two stereo frames, so the third frame is silent.
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{0, 32512, -32768, 4096, 0, 0}));

    // A 22,050 Hz sound lasts twice as many mixed frames.
    SoundBuffer* half = Buffer(Pcm(1, 22050, 16), audiotest::Pcm16(std::vector<int16_t>(100, 1000)));
    ASSERT_EQ(half->Play(0, 0, 0), RESULT_OK);
    const std::vector<int16_t> left = Channel(Mix(300), 0);
    // 100 samples at half the mixing rate give exactly 200 frames at the full value, with no
    // in-between values counted.
    EXPECT_EQ(std::count(left.begin(), left.end(), 1000), 200);
}

TEST_F(SoundDeviceTest, LockParts)
{
    SoundBuffer* b = Mono16(std::vector<int16_t>(8, 0));  // 16 bytes
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Eight bytes from offset 12 pass the end of the 16-byte buffer, so they come in two parts:
    // bytes 12 to 15 and bytes 0 to 3.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), RESULT_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u) << "the rest wraps to the start";
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), SNDERR_INVALIDCALL) << "one lock at a time";
    // An Unlock with the wrong pointer must not end the lock, since the right one on the next line
    // still has to succeed.
    EXPECT_EQ(b->Unlock(p2, n2, nullptr, 0), SNDERR_INVALIDPARAM);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), RESULT_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), SNDERR_INVALIDCALL);
    // Offset 16 is already past the last byte, 17 bytes are more than the buffer holds, and a
    // length of 0 is accepted only together with SOUNDLOCK_ENTIREBUFFER.
    EXPECT_EQ(b->Lock(16, 1, &p1, &n1, &p2, &n2, 0), SNDERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2, 0), SNDERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), SNDERR_INVALIDPARAM);
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, SOUNDLOCK_ENTIREBUFFER), RESULT_OK);
    // Keeps the address of byte 0, to measure the next lock against.
    uint8_t* const start = static_cast<uint8_t*>(p1);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), RESULT_OK);
    ASSERT_EQ(b->SetCurrentPosition(6), RESULT_OK);
    // The offset argument of 0 is not used with this flag; the lock starts at the write cursor,
    // which is at byte 6 while the buffer is stopped. Two bytes fit before the end, so there is no
    // second part.
    ASSERT_EQ(b->Lock(0, 2, &p1, &n1, &p2, &n2, SOUNDLOCK_FROMWRITECURSOR), RESULT_OK);
    EXPECT_EQ(static_cast<uint8_t*>(p1), start + 6);
    EXPECT_EQ(n1, 2u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), RESULT_OK);
}

}  // namespace
