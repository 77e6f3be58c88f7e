#include "platform/OggDecoder.h"

#include "platform/AudioWave.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace plat {
namespace {

// Holes (recoverable gaps) in a row before a stream counts as damaged.
constexpr int kMaxHolesInARow = 64;
// Bytes asked of one ov_read call.
constexpr size_t kReadBytes = 1 << 16;

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    size_t Read(void* buffer, size_t bytes) override
    {
        const size_t n = std::min(bytes, m_bytes.size() - m_pos);
        std::copy_n(m_bytes.data() + m_pos, n, static_cast<uint8_t*>(buffer));
        m_pos += n;
        return n;
    }
    bool Seek(int64_t offset, int whence) override
    {
        const int64_t size = static_cast<int64_t>(m_bytes.size());
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m_pos) : size;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
            return false;
        if (offset < -base || offset > size - base)
            return false;
        m_pos = static_cast<size_t>(base + offset);
        return true;
    }
    int64_t Tell() override { return static_cast<int64_t>(m_pos); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

size_t ReadSource(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0 || count > std::numeric_limits<size_t>::max() / size)
        return 0;
    return static_cast<ByteSource*>(source)->Read(buffer, size * count) / size;
}

int SeekSource(void* source, ogg_int64_t offset, int whence)
{
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}

long TellSource(void* source) { return static_cast<long>(static_cast<ByteSource*>(source)->Tell()); }

bool HostIsBigEndian()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 0;
}

}  // namespace

struct OggDecoder::File {
    std::unique_ptr<ByteSource> source;
    OggVorbis_File vf{};
    bool open = false;

    ~File() { Close(); }

    // Opens the stream and stands at the first frame of its first link.
    bool Open()
    {
        Close();
        if (!source->Seek(0, SEEK_SET))
            return false;
        const ov_callbacks callbacks{&ReadSource, &SeekSource, nullptr, &TellSource};
        // A failed open leaves nothing to clear.
        open = ov_open_callbacks(source.get(), &vf, nullptr, 0, callbacks) == 0;
        // Scanning a chained or damaged stream can leave the decoder in its
        // last link or at its end; back to the first byte, where the first
        // link starts.
        if (open && ov_pcm_tell(&vf) != 0 && ov_raw_seek(&vf, 0) != 0)
            Close();
        return open;
    }

    void Close()
    {
        if (open)
            ov_clear(&vf);
        open = false;
    }
};

std::unique_ptr<ByteSource> MemoryByteSource(std::vector<uint8_t> bytes)
{
    return std::make_unique<MemorySource>(std::move(bytes));
}

OggDecoder::OggDecoder() : m_file(std::make_unique<File>()) {}
OggDecoder::~OggDecoder() = default;

std::unique_ptr<OggDecoder> OggDecoder::Open(std::unique_ptr<ByteSource> source, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!source)
        return fail("no file");
    std::unique_ptr<OggDecoder> decoder(new OggDecoder());
    File& f = *decoder->m_file;
    f.source = std::move(source);
    if (!f.Open())
        return fail("not an Ogg Vorbis stream");
    const vorbis_info* vi = ov_info(&f.vf, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < static_cast<long>(kMinSampleRate) ||
        vi->rate > static_cast<long>(kMaxSampleRate))
        return fail("a channel count or rate the mixer cannot play");
    decoder->m_info.channels = static_cast<uint32_t>(vi->channels);
    decoder->m_info.rate = static_cast<uint32_t>(vi->rate);
    const ogg_int64_t total = ov_pcm_total(&f.vf, -1);
    decoder->m_info.frames = total >= 0 ? total : -1;
    return decoder;
}

int64_t OggDecoder::Read(int16_t* out, uint32_t frames)
{
    if (m_broken)
        return -1;
    if (m_ended)
        return 0;
    const size_t frameBytes = size_t{m_info.channels} * 2;
    const size_t want = size_t{frames} * frameBytes;
    auto* bytes = reinterpret_cast<char*>(out);
    size_t got = 0;
    int holes = 0;
    while (got < want) {
        int link = 0;
        const long n = ov_read(&m_file->vf, bytes + got, static_cast<int>(std::min(want - got, kReadBytes)),
                               HostIsBigEndian() ? 1 : 0, 2, 1, &link);
        if (n == 0) {
            m_ended = true;
            break;
        }
        if (n == OV_HOLE && ++holes <= kMaxHolesInARow)
            continue;
        if (n < 0) {
            m_broken = true;
            if (got == 0)
                return -1;
            break;
        }
        // A chained stream that changes its format ends here.
        const vorbis_info* vi = ov_info(&m_file->vf, link);
        if (!vi || static_cast<uint32_t>(vi->channels) != m_info.channels ||
            static_cast<uint32_t>(vi->rate) != m_info.rate) {
            m_ended = true;
            break;
        }
        holes = 0;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got / frameBytes);
}

// Rewinding opens the stream again rather than seeking in it: the system's
// Vorbis seek, on some damaged chained streams, leaves its Ogg framing in a
// state whose next page corrupts memory, while a fresh open is as safe as the
// first one and costs about the same for the game's single-link music.
bool OggDecoder::Rewind()
{
    if (!m_file->Open()) {
        m_broken = true;
        return false;
    }
    m_ended = m_broken = false;
    return true;
}

bool DecodeOgg(const void* data, size_t size, OggInfo* info, int64_t* decodedFrames, std::vector<int16_t>* samples)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::unique_ptr<OggDecoder> decoder =
        OggDecoder::Open(MemoryByteSource(bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>()));
    if (!decoder)
        return false;
    if (info)
        *info = decoder->Info();
    std::vector<int16_t> chunk(size_t{4096} * decoder->Info().channels);
    int64_t total = 0;
    for (;;) {
        const int64_t n = decoder->Read(chunk.data(), 4096);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        if (samples)
            samples->insert(samples->end(), chunk.begin(), chunk.begin() + n * decoder->Info().channels);
    }
    if (decodedFrames)
        *decodedFrames = total;
    return true;
}

}  // namespace plat
