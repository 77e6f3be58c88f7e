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

std::vector<std::string> Harness::SoundsPlayedSince(size_t mark) const
{
    std::vector<std::string> files;
    const std::vector<plat::SoundCall>& calls = m_audioRecord.sounds;
    for (size_t i = mark; i < calls.size(); ++i)
        if (calls[i].op == plat::SoundCall::Play)
            files.push_back(calls[i].file);
    return files;
}

void Harness::ClearAudio()
{
    m_audio.clear();
    m_audioRecord = plat::AudioRecord();
}

}  // namespace harness
