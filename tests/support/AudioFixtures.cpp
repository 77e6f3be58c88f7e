/*
 * Builds sound data in memory for tests and reads back what the mixer produces. WAVE images grow
 * from little-endian writers: chunk bodies are made first, then wrapped with their sizes. The Ogg
 * Vorbis path feeds interleaved samples to the encoder in blocks and collects finished pages until
 * the one marked as the last. The capture sink lends its own buffer to the mixer while it lives,
 * and the remaining helpers split, measure or double the samples.
 */
#include "tests/support/AudioFixtures.h"

#include "platform/AudioMixer.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace audiotest {
namespace {

// Low byte first, and bits above 16 are dropped: 0x1234 becomes 34 12.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

// Copies exactly four characters, so the id needs at least four; "fmt " keeps its space.
void PutId(Bytes& b, const std::string& id) { b.insert(b.end(), id.begin(), id.begin() + 4); }

// The page points into libogg's own buffers, which later calls on the stream may reuse, so its
// bytes are copied at once.
void AppendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// A chunk's size field leaves out the pad byte, but the RIFF size counts it. One chunk with a
// 3-byte body takes 8 + 3 + 1 bytes, so with "WAVE" the RIFF size is 16 and the image 24 bytes
// long.
Bytes RiffWave(const std::vector<Chunk>& chunks, bool pad)
{
    Bytes body;
    PutId(body, "WAVE");
    for (const Chunk& c : chunks) {
        PutId(body, c.id);
        Put32(body, static_cast<uint32_t>(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (pad && (c.body.size() & 1u))
            body.push_back(0);
    }
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool withExtraSize)
{
    // Bytes in one frame across all channels: 16-bit stereo gives 4, and at 44100 Hz the byte rate
    // below is 176400.
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * block);
    Put16(b, block);
    Put16(b, bits);
    if (withExtraSize)
        Put16(b, 0);
    return b;
}

Bytes Pcm16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

Bytes Pcm8(const std::vector<int16_t>& samples)
{
    Bytes b;
    // Shifting first and then adding 128 maps -32768 to 0, 0 to 128 and 32767 to 255.
    for (int16_t s : samples)
        b.push_back(static_cast<uint8_t>((s >> 8) + 128));
    return b;
}

Bytes PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<int16_t>& samples)
{
    return RiffWave({{"fmt ", FormatBody(1, channels, rate, bits)}, {"data", bits == 8 ? Pcm8(samples) : Pcm16(samples)}});
}

// With period 4 and amplitude 100 a channel reads 100, 100, -100, -100. An odd period has the
// longer half low: 5 gives two high and three low. The period must not be 0.
std::vector<int16_t> Square(uint32_t frames, uint16_t channels, uint32_t period, int16_t amplitude, bool invertRight)
{
    std::vector<int16_t> s;
    s.reserve(size_t{frames} * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = (i % period) < period / 2 ? amplitude : static_cast<int16_t>(-amplitude);
        for (uint16_t c = 0; c < channels; ++c)
            s.push_back(c == 1 && invertRight ? static_cast<int16_t>(-v) : v);
    }
    return s;
}

Bytes OggVorbis(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples, int serial)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), 0.0f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr refused the format");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    Bytes out;
    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing forces the three header packets out even if a page is not full, so the audio starts
    // on a new page as Vorbis requires.
    while (ogg_stream_flush(&os, &page))
        AppendPage(out, page);

    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool ended = false;
    bool endWritten = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; after that n is 0 and the end is signalled.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // The encoder wants one float array per channel, so the interleaved samples are spread
            // out and scaled to -1 up to just below 1.
            for (size_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buf[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else if (!endWritten) {
            // Writing zero frames tells the encoder that the input is over, so it releases what it
            // still holds and marks the last packet. It is done once.
            vorbis_analysis_wrote(&vd, 0);
            endWritten = true;
        } else {
            break;  // everything is out
        }
        // A block may yield no packet yet, or several, so the encoder is drained after each write.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    AppendPage(out, page);
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
    }
    // Cleared in reverse order of setup; the info goes last because the encoder state refers to
    // it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The mixer keeps the address of m_samples, so the buffer must stay in place until the destructor
// takes it back.
CaptureSink::CaptureSink() { plat::SetAudioCapture(&m_samples); }
CaptureSink::~CaptureSink() { plat::SetAudioCapture(nullptr); }

std::vector<int16_t> CaptureSink::Mix(uint32_t frames)
{
    // An index and not an iterator, because the buffer may move as the mixer adds to it.
    const size_t at = m_samples.size();
    plat::MixAudioCapture(frames);
    return std::vector<int16_t>(m_samples.begin() + static_cast<std::ptrdiff_t>(at), m_samples.end());
}

std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, int channel)
{
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

int PeakOf(const std::vector<int16_t>& samples)
{
    int peak = 0;
    // Widened to int first, so -32768 gives 32768, which 16 bits cannot hold. No samples give 0.
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

std::vector<int16_t> BothSides(const std::vector<int16_t>& mono)
{
    std::vector<int16_t> out;
    for (int16_t s : mono) {
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

}  // namespace audiotest
