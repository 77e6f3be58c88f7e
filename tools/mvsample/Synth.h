// Tones for the sample sounds, in integer arithmetic so the same notes give
// the same samples everywhere: square and triangle waves from a 32-bit phase
// accumulator, a 5 ms fade at both ends of every note (so no note starts or
// stops with a click), 16-bit samples at 44,100 Hz.
#pragma once

#include "tools/mvsample/Member.h"

#include <cstdint>
#include <vector>

namespace mvsample {

constexpr int kSampleRate = 44100;
constexpr int kFadeSamples = kSampleRate * 5 / 1000;

enum class Wave : uint8_t { Square, Triangle, Mix };

struct Note {
    int semitone;        // 69 is A4 (440 Hz); 12 a step of an octave
    int samples;         // length
    int amplitude;       // peak, up to 32767
    Wave wave = Wave::Triangle;
    int glide = 0;       // semitones the pitch slides by over the note
};

// The frequency of a semitone in hundredths of a hertz.
int CentiHertz(int semitone);
int Milliseconds(int ms);

// Mixes the note into `track` from sample `at` on, growing the track as
// needed; samples are added (with saturation) to what is there.
void MixNote(std::vector<int16_t>* track, size_t at, const Note& note);

// Mono tracks interleaved into one stereo stream (the shorter one padded).
std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right);

// A RIFF/WAVE file: PCM (format tag 1), 16-bit, 44,100 Hz, `channels`
// interleaved channels.
Bytes WaveFile(const std::vector<int16_t>& samples, int channels);

}  // namespace mvsample
