// The fixture of the sound tests: the mixer opened on the capture sink, so
// every mix is synchronous and repeats byte for byte.
#pragma once

#include "platform/AudioMixer.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace audiotest {

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::AudioMixer::Open()); }
    void TearDown() override { plat::AudioMixer::Close(); }

    // The next `frames` frames of the mix (left, right, ...).
    std::vector<int16_t> Mix(uint32_t frames) { return m_sink.Mix(frames); }
    const std::vector<int16_t>& Captured() const { return m_sink.All(); }

    CaptureSink m_sink;
};

}  // namespace audiotest
