/*
 * These tests pin the mixer's arithmetic and its handling of voices. The first two call the gain
 * and PCM helpers directly with tables of exact results. The capture tests start small constant
 * voices and pull frames by hand, so sums, clipping and the dropping of ended voices can be
 * compared sample by sample. The last two open the mixer themselves: one counts opens against
 * closes, the other lets SDL's device thread do the pulling. Voices live on the test's stack while
 * the mixer holds their addresses, so each must have ended or been halted before its test returns.
 */
#include "platform/AudioMixer.h"
#include "tests/platform/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using audiotest::CaptureTest;
using plat::PcmView;

// A voice that adds a constant for a number of frames, then ends.
class ConstantVoice final : public plat::AudioVoice {
public:
    ConstantVoice(int32_t value, uint32_t frames) : m_value(value), m_left(frames) {}
    // Adds to the mix instead of overwriting it, so voices sum. The result is already false on the
    // call that uses up the last frame, even if that call filled the whole request.
    bool Render(int32_t* mix, uint32_t frames) override
    {
        ++renders;
        const uint32_t n = std::min(frames, m_left);
        // A frame is a left and a right value, so n frames are 2 * n entries.
        for (uint32_t i = 0; i < 2 * n; ++i)
            mix[i] += m_value;
        m_left -= n;
        return m_left > 0;
    }
    // Atomic because the device test reads it while SDL's thread is rendering.
    std::atomic<int> renders{0};

private:
    int32_t m_value;
    uint32_t m_left;
};

TEST(AudioMixer, GainFromCentibels)
{
    // The gain is 32768 * 10^(centibels / 2000): -600 gives 0.5012 * 32768 = 16423. Values above 0
    // stay at full gain, and -10000 or less is silence.
    const struct {
        int32_t centibels, gain;
    } cases[] = {{0, 32768}, {100, 32768}, {-600, 16423}, {-2000, 3277}, {-10000, 0}, {-20000, 0}, {-1, 32730}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::GainFromCentibels(c.centibels), c.gain) << c.centibels;
}

TEST(AudioMixer, MixPcmSteps)
{
    const int16_t mono[] = {100, 200, 300, 400};
    const int16_t stereo[] = {10, -10, 20, -20, 30, -30};
    // At double rate the source position goes 0, 2 and then 4, the end, so only two of the eight
    // frames are made. At half rate it moves by 0.5, and position 3.5 has no next sample to blend
    // with, so 400 is repeated.
    const struct {
        const char* name;
        PcmView src;
        uint32_t rate;
        int32_t gainLeft, gainRight;
        uint32_t frames;
        std::vector<int32_t> mixed;
    } cases[] = {
        {"mono to both sides", {mono, 4, 1}, 44100, 32768, 32768, 8, {100, 100, 200, 200, 300, 300, 400, 400}},
        {"stereo with gains", {stereo, 3, 2}, 44100, 16384, 32768, 3, {5, -10, 10, -20, 15, -30}},
        {"double rate skips", {mono, 4, 1}, 88200, 32768, 32768, 8, {100, 100, 300, 300}},
        {"half rate interpolates", {mono, 4, 1}, 22050, 32768, 32768, 3, {100, 100, 150, 150, 200, 200}},
        {"ends with the source", {mono, 4, 1}, 22050, 32768, 32768, 20,
         {100, 100, 150, 150, 200, 200, 250, 250, 300, 300, 350, 350, 400, 400, 400, 400}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> mix(2 * c.frames, 0);
        uint64_t position = 0;
        const uint32_t made =
            plat::MixPcm(mix.data(), c.frames, c.src, position, plat::StepForRate(c.rate), c.gainLeft, c.gainRight);
        ASSERT_EQ(made * 2, c.mixed.size()) << c.name;
        EXPECT_EQ(std::vector<int32_t>(mix.begin(), mix.begin() + made * 2), c.mixed) << c.name;
        // The position is carried over from the first call, so it already stands at the end of the
        // source.
        if (made < c.frames) {
            EXPECT_EQ(plat::MixPcm(mix.data(), 1, c.src, position, plat::StepForRate(c.rate), 1, 1), 0u)
                << c.name << ": a finished source adds nothing";
        }
    }
}

TEST_F(CaptureTest, MixesExactlyTheFramesAskedAndSaturates)
{
    EXPECT_EQ(Mix(plat::kCaptureFramesPerFrame), std::vector<int16_t>(2 * 735, 0));
    // The first two frames sum to 60000 and clip to 32767, while the third holds only the first
    // voice's 30000. The value -40000 clips at the other end, to -32768.
    ConstantVoice a(30000, 3), b(30000, 2), c(-40000, 1);
    plat::AudioMixer::Start(&a);
    plat::AudioMixer::Start(&b);
    plat::AudioMixer::Start(&b);  // once only
    EXPECT_EQ(plat::AudioMixer::StartedCount(), 2u);
    // The first voice runs out exactly at the third frame, so this one mix is enough to drop it.
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{32767, 32767, 32767, 32767, 30000, 30000}));
    EXPECT_FALSE(plat::AudioMixer::IsStarted(&a)) << "an ended voice is dropped";
    plat::AudioMixer::Start(&c);
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{-32768, -32768, 0, 0}));
    EXPECT_EQ(plat::AudioMixer::StartedCount(), 0u);
}

TEST_F(CaptureTest, HaltedVoiceIsNotTouched)
{
    ConstantVoice v(5, 1000);
    plat::AudioMixer::Start(&v);
    Mix(1);
    plat::AudioMixer::Halt(&v);
    Mix(1);
    EXPECT_EQ(v.renders, 1);
}

// Opens are counted: the sink still receives frames after one of two closes, and nothing is
// appended once the count is back to zero.
TEST(AudioCapture, NothingWhileTheMixerIsClosed)
{
    std::vector<int16_t> sink;
    plat::SetAudioCapture(&sink);
    plat::MixAudioCapture(735);
    EXPECT_TRUE(sink.empty());
    ASSERT_TRUE(plat::AudioMixer::Open());
    ASSERT_TRUE(plat::AudioMixer::Open());
    plat::AudioMixer::Close();
    plat::MixAudioCapture(10);
    EXPECT_EQ(sink.size(), 20u) << "still open after one of two closes";
    plat::AudioMixer::Close();
    EXPECT_FALSE(plat::AudioMixer::IsOpen());
    plat::SetAudioCapture(nullptr);
}

// Without a capture sink the mixer plays on SDL's audio device (the dummy
// driver here, headless), whose thread calls back for samples.
TEST(AudioMixerDevice, DeviceThreadPullsTheMix)
{
    ASSERT_TRUE(plat::AudioMixer::Open());
    // 2^30 frames last more than six hours at 44,100 Hz, so the voice cannot end during the wait.
    ConstantVoice v(1, 1u << 30);
    plat::AudioMixer::Start(&v);
    // The deadline turns a device that never calls back into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (v.renders == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plat::AudioMixer::Halt(&v);
    plat::AudioMixer::Close();
    EXPECT_GT(v.renders, 0);
    std::vector<int16_t> sink;
    plat::SetAudioCapture(&sink);
    plat::MixAudioCapture(4);
    EXPECT_TRUE(sink.empty()) << "the device is closed";
    plat::SetAudioCapture(nullptr);
}

}  // namespace
