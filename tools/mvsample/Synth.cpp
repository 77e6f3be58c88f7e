/*
 * Renders notes into 16-bit tracks and packs samples into a WAVE file. MixNote adds one note at a
 * time to a mono track, Interleave joins two such tracks, and WaveFile puts the header in front of
 * the samples. Pitch runs from semitone through CentiHertz to a phase step, and the track is the
 * only state carried from note to note.
 */
#include "tools/mvsample/Synth.h"

#include <algorithm>

namespace mvsample {
namespace {

// C4 to B4 in hundredths of a hertz (equal temperament, A4 = 440 Hz).
constexpr int kOctave4[12] = {26163, 27718, 29366, 31113, 32963, 34923, 36999, 39200, 41530, 44000, 46616, 49388};

// The full 32-bit range is one period of the wave, so the phase wraps by itself. 44000 (440 Hz)
// gives a step of 42852281.
uint32_t PhaseStep(int centiHertz)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(centiHertz) << 32) / (static_cast<uint64_t>(kSampleRate) * 100));
}

int WaveAt(Wave wave, uint32_t phase)
{
    const int square = phase < 0x80000000u ? 32767 : -32767;
    const int t = static_cast<int>(phase >> 16);
    // Climbs from -32768 at t = 0 to 32766 at the middle of the period, then falls back the same
    // way.
    const int triangle = t < 32768 ? (t - 16384) * 2 : (49151 - t) * 2;
    switch (wave) {
    case Wave::Square: return square;
    case Wave::Triangle: return triangle;
    default: return (square + 3 * triangle) / 4;
    }
}

void Put16(Bytes* out, int v)
{
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes* out, uint32_t v)
{
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
}

}  // namespace

int CentiHertz(int semitone)
{
    // Rounds down for negative semitones too, keeping the table index within 0 to 11: 81 gives
    // octave 1 and index 9, so 88000; -1 gives octave -6 and index 11.
    const int octave = (semitone >= 0 ? semitone / 12 : (semitone - 11) / 12) - 5;
    const int base = kOctave4[semitone - (octave + 5) * 12];
    return octave >= 0 ? base << octave : base >> -octave;
}

int Milliseconds(int ms) { return static_cast<int>(static_cast<int64_t>(ms) * kSampleRate / 1000); }

void MixNote(std::vector<int16_t>* track, size_t at, const Note& note)
{
    if (note.samples <= 0)
        return;
    if (track->size() < at + note.samples)
        track->resize(at + note.samples, 0);
    const int64_t from = PhaseStep(CentiHertz(note.semitone));
    const int64_t to = PhaseStep(CentiHertz(note.semitone + note.glide));
    const int n = note.samples;
    // Notes shorter than two full fades split their length between them: 100 samples fade over 50,
    // so sample 25 is scaled by 16383 / 32767.
    const int fade = std::min(kFadeSamples, n / 2);
    uint32_t phase = 0;
    for (int i = 0; i < n; ++i) {
        const int edge = std::min(i, n - 1 - i);
        const int64_t envelope = edge >= fade ? 32767 : fade == 0 ? 0 : int64_t(edge) * 32767 / fade;
        const int64_t v = int64_t(WaveAt(note.wave, phase)) * note.amplitude / 32767 * envelope / 32767;
        int16_t& s = (*track)[at + i];
        s = static_cast<int16_t>(std::clamp<int64_t>(s + v, -32767, 32767));
        // The step moves evenly in frequency, not in semitones. Adding it to a running phase keeps
        // the wave unbroken while the pitch slides.
        phase += static_cast<uint32_t>(from + (to - from) * i / n);
    }
}

std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right)
{
    const size_t n = std::max(left.size(), right.size());
    std::vector<int16_t> out(2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = i < left.size() ? left[i] : 0;
        out[2 * i + 1] = i < right.size() ? right[i] : 0;
    }
    return out;
}

Bytes WaveFile(const std::vector<int16_t>& samples, int channels)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    Bytes out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: the 44-byte header minus 8, plus the data.
    Put32(&out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(&out, 16);
    Put16(&out, 1);  // PCM
    Put16(&out, channels);
    Put32(&out, kSampleRate);
    Put32(&out, static_cast<uint32_t>(kSampleRate * channels * 2));
    Put16(&out, channels * 2);
    Put16(&out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(&out, dataBytes);
    for (int16_t s : samples)
        Put16(&out, s);
    return out;
}

}  // namespace mvsample
