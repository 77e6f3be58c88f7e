/*
 * Finds the format and the sample data of a RIFF/WAVE image in memory and reports the data by
 * offset and size, without copying it. ParseWave walks the chunks from byte 12 and returns a
 * status at the first fault. IsPlayablePcm is a separate, narrower test of the format's values,
 * which ParseWave does not apply itself.
 */
#include "platform/AudioWave.h"

#include <cstring>

namespace plat {
namespace {

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The array of five holds four characters and the terminator, which is not compared.
bool IdIs(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

WaveFormat ReadFormat(const uint8_t* body, uint32_t size)
{
    WaveFormat f{};
    f.formatTag = Le16(body);
    f.channels = Le16(body + 2);
    f.samplesPerSec = Le32(body + 4);
    f.avgBytesPerSec = Le32(body + 8);
    f.blockAlign = Le16(body + 12);
    f.bitsPerSample = Le16(body + 14);
    // A 16-byte format chunk ends before this field, so it counts as 0.
    f.extraSize = size >= 18 ? Le16(body + 16) : 0;
    return f;
}

}  // namespace

WaveStatus ParseWave(const void* image, size_t size, WaveImage* out)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || size < 12 || !IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE"))
        return WaveStatus::NotRiffWave;
    // Offsets stay below 2^32 so that they fit the image record; anything
    // further is never reached.
    const size_t end = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size;

    WaveImage found{};
    bool haveFormat = false;
    bool haveData = false;
    size_t pos = 12;
    // The position never exceeds the end here, so the subtraction cannot wrap. A tail shorter than
    // a chunk header is ignored.
    while (end - pos >= 8) {
        const uint8_t* header = bytes + pos;
        const uint32_t chunkSize = Le32(header + 4);
        const size_t body = pos + 8;
        // Compared with the room left rather than by adding to body, which could overflow where
        // size_t has 32 bits.
        if (chunkSize > end - body)
            return WaveStatus::ChunkOutside;
        if (IdIs(header, "fmt ")) {
            if (chunkSize < 16)
                return WaveStatus::ShortFormat;
            found.format = ReadFormat(bytes + body, chunkSize);
            if (found.format.formatTag != WAVE_FORMAT_PCM)
                return WaveStatus::NotPcm;
            haveFormat = true;
        } else if (IdIs(header, "data") && !haveData) {
            // Only the first data chunk counts. It may come before the format chunk, in which case
            // the walk goes on.
            found.dataOffset = static_cast<uint32_t>(body);
            found.dataSize = chunkSize;
            haveData = true;
        }
        if (haveFormat && haveData)
            break;
        // A chunk of odd size is followed by one pad byte.
        pos = body + chunkSize + (chunkSize & 1u);
        // The last chunk's pad byte may be missing, which puts the position one past the end;
        // without this check the loop's subtraction would wrap.
        if (pos > end)
            break;
    }
    if (!haveData)
        return haveFormat ? WaveStatus::NoData : WaveStatus::NoFormat;
    if (!haveFormat)
        return WaveStatus::NoFormat;
    if (found.dataSize == 0)
        return WaveStatus::EmptyData;
    // Written only on success, so a failed parse leaves the caller's record as it was. Null just
    // checks the image.
    if (out)
        *out = found;
    return WaveStatus::Ok;
}

const char* WaveStatusText(WaveStatus status)
{
    switch (status) {
    case WaveStatus::Ok: return "ok";
    case WaveStatus::NotRiffWave: return "not a RIFF/WAVE file";
    case WaveStatus::ChunkOutside: return "a chunk reaches past the end of the file";
    case WaveStatus::ShortFormat: return "the format chunk is too short";
    case WaveStatus::NotPcm: return "the format is not PCM";
    case WaveStatus::NoFormat: return "no format chunk";
    case WaveStatus::NoData: return "no data chunk";
    case WaveStatus::EmptyData: return "the data chunk is empty";
    }
    return "unknown";
}

bool IsPlayablePcm(const WaveFormat& f)
{
    // The block size must match the frame exactly: 2 channels of 16 bits need 4 bytes.
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= kMinSampleRate &&
           f.samplesPerSec <= kMaxSampleRate && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

}  // namespace plat
