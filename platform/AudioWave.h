// RIFF/WAVE images: the chunk walk that finds the format record and the
// sample data, and the check that a PCM format can be played by the mixer.
// Used by the DirectSound-shaped buffers, the sound library's stand-in, the
// engine's sound module and the sample-data tools alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The format record of a "fmt " chunk (the first 18 bytes of it; a chunk of
// 16 bytes leaves extraSize 0).
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

// A parsed image: its format and where its sample data lie in it.
struct WaveImage {
    WaveFormat format;
    uint32_t dataOffset;  // from the start of the image
    uint32_t dataSize;    // bytes
};

enum class WaveStatus {
    Ok,
    NotRiffWave,   // no "RIFF" at 0 or no "WAVE" at 8
    ChunkOutside,  // a chunk's size reaches past the end of the image
    ShortFormat,   // a "fmt " chunk under 16 bytes
    NotPcm,        // a format tag other than 1
    NoFormat,      // no "fmt " chunk at all
    NoData,        // no "data" chunk
    EmptyData,     // a "data" chunk of 0 bytes
};

// Walks the chunks from byte 12: a "fmt " chunk is copied into the format
// (its tag must be PCM), a "data" chunk gives the samples and ends the walk
// once the format is known (a "data" chunk before the "fmt " chunk is kept
// and the walk goes on for the format), every other chunk is passed over,
// together with the pad byte that follows a chunk of odd size. No chunk may
// reach past the end of the image. On failure `out` is left as it was.
WaveStatus ParseWave(const void* image, size_t size, WaveImage* out);

// A short English description of a status, for error texts.
const char* WaveStatusText(WaveStatus status);

// Limits of a PCM format the mixer plays: 1 or 2 channels, 8 or 16 bits,
// 100 to 200,000 samples per second, a block of channels x bits / 8 bytes.
constexpr uint32_t kMinSampleRate = 100;
constexpr uint32_t kMaxSampleRate = 200000;
bool IsPlayablePcm(const WaveFormat& format);

}  // namespace plat
