// The harness's sound: the mixer's capture sink, one frame's worth of
// samples mixed at each frame pump, and the record of sound calls.
#include "tests/harness/Harness.h"

#include "platform/AudioMixer.h"

namespace harness {

void Harness::StartAudio()
{
    ClearAudio();
    plat::SetAudioCapture(&m_audio);
    plat::SetAudioRecorder(&m_audioRecord);
}

void Harness::MixFrameAudio() { plat::MixAudioCapture(plat::kCaptureFramesPerFrame); }

void Harness::StopAudio()
{
    plat::SetAudioCapture(nullptr);
    plat::SetAudioRecorder(nullptr);
}

void Harness::ClearAudio()
{
    m_audio.clear();
    m_audioRecord = plat::AudioRecord();
}

}  // namespace harness
