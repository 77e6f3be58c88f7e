// Ogg Vorbis streams decoded with libvorbisfile, read through a byte source
// that the caller hands in (the engine hands in one that reads through its
// file system, so this platform module never opens archives itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Bytes read from somewhere: a file, an archive member, memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `bytes` bytes; how many were read, 0 at the end.
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; false (and the position
    // unchanged) when the target lies outside the bytes.
    virtual bool Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() = 0;
};

std::unique_ptr<ByteSource> MemoryByteSource(std::vector<uint8_t> bytes);

struct OggInfo {
    uint32_t channels;
    uint32_t rate;
    int64_t frames;  // as the stream declares them; -1 when it cannot tell
};

class OggDecoder {
public:
    // A decoder of the Vorbis stream in `source`; null, with the reason in
    // `error`, when it is none or has a format the mixer cannot play (1 or 2
    // channels, 100 to 200,000 frames a second).
    static std::unique_ptr<OggDecoder> Open(std::unique_ptr<ByteSource> source, std::string* error = nullptr);
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    const OggInfo& Info() const { return m_info; }
    // Decodes up to `frames` frames (interleaved 16-bit samples) into `out`.
    // Returns the frames decoded: 0 at the end of the stream (also where a
    // chained stream changes its format), -1 when the stream is damaged
    // beyond going on.
    int64_t Read(int16_t* out, uint32_t frames);
    // Back to the first frame; false when the stream cannot seek.
    bool Rewind();

private:
    struct File;
    OggDecoder();

    std::unique_ptr<File> m_file;
    OggInfo m_info{};
    bool m_ended = false;
    bool m_broken = false;
};

// Decodes a whole stream held in memory: its format, the number of frames
// it decoded to and, optionally, every sample. False when it cannot be
// opened or breaks off before its end.
bool DecodeOgg(const void* data, size_t size, OggInfo* info, int64_t* decodedFrames,
               std::vector<int16_t>* samples = nullptr);

}  // namespace plat
