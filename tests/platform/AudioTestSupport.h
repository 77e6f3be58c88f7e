// The fixture of the sound tests: the mixer opened on the capture sink, so
// every mix is synchronous and repeats byte for byte.
#pragma once

#include "platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace audiotest {

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetAudioCapture(&m_captured);
        ASSERT_TRUE(plat::AudioMixer::Open());
    }
    void TearDown() override
    {
        plat::AudioMixer::Close();
        plat::SetAudioCapture(nullptr);
    }

    // The next `frames` frames of the mix (left, right, ...).
    std::vector<int16_t> Mix(uint32_t frames)
    {
        const size_t at = m_captured.size();
        plat::MixAudioCapture(frames);
        return std::vector<int16_t>(m_captured.begin() + static_cast<std::ptrdiff_t>(at), m_captured.end());
    }

    std::vector<int16_t> m_captured;
};

// One channel (0 left, 1 right) of interleaved stereo.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int channel)
{
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

inline int PeakOf(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Each mono sample twice, as the mixer spreads a mono source at full volume.
inline std::vector<int16_t> BothSides(const std::vector<int16_t>& mono)
{
    std::vector<int16_t> out;
    for (int16_t s : mono) {
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

}  // namespace audiotest
