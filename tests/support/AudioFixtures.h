// Sound fixtures made by the tests themselves: RIFF/WAVE images chunk by
// chunk, PCM tones in integer arithmetic, Ogg Vorbis streams encoded with
// libvorbisenc under a fixed stream serial number; and the mixer's capture
// sink with helpers to read what it caught.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string id;  // four characters
    Bytes body;
};

// "RIFF", the size, "WAVE" and the chunks, each followed by a pad byte when
// its body has an odd size (unless `pad` is false).
Bytes RiffWave(const std::vector<Chunk>& chunks, bool pad = true);

// The body of a "fmt " chunk: 16 bytes, or 18 with a zero extra size.
Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool withExtraSize = false);

// Little-endian 16-bit samples, or 8-bit unsigned ones (sample / 256 + 128).
Bytes Pcm16(const std::vector<int16_t>& samples);
Bytes Pcm8(const std::vector<int16_t>& samples);

// A PCM WAVE image ("fmt " then "data") of interleaved samples.
Bytes PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<int16_t>& samples);

// `frames` frames of a square wave of `period` frames and the given
// amplitude, the same in every channel (the right channel inverted when
// `invertRight`).
std::vector<int16_t> Square(uint32_t frames, uint16_t channels, uint32_t period, int16_t amplitude,
                            bool invertRight = false);

// An Ogg Vorbis stream (quality 0, stream serial `serial`) of interleaved
// 16-bit samples.
Bytes OggVorbis(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples, int serial = 1);

// The mixer's capture sink for the life of the object (set it before the
// mixer opens).
class CaptureSink {
public:
    CaptureSink();
    ~CaptureSink();
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    // Mixes the next `frames` frames and returns them (left, right, ...).
    std::vector<int16_t> Mix(uint32_t frames);
    // Everything mixed so far.
    const std::vector<int16_t>& All() const { return m_samples; }

private:
    std::vector<int16_t> m_samples;
};

// One channel (0 left, 1 right) of interleaved stereo.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int channel);
// The largest magnitude.
int PeakOf(const std::vector<int16_t>& samples);
// Each mono sample twice, as the mixer spreads a mono source at full volume.
std::vector<int16_t> BothSides(const std::vector<int16_t>& mono);

}  // namespace audiotest
