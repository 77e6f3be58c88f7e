/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis stream in memory. EncodeOgg sets up
 * the library state held in Encoder, writes the three header packets, then feeds the samples in
 * chunks and calls Drain after each, which carries finished blocks through packets to pages in
 * `out`. An empty write marks the end of the input, and a flush pushes out what is left. The setup
 * must keep its order, since each step builds on the state made before it.
 */
#include "tools/mvsample/OggWriter.h"

#include "tools/mvsample/Synth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace mvsample {
namespace {

// The encoder's state, released whatever happens.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once both dsp and block are initialised. An early return leaves them as raw memory,
    // which the destructor must not clear.
    bool dspReady = false;
    bool streamReady = false;

    Encoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder()
    {
        if (streamReady)
            ogg_stream_clear(&stream);
        // Undoes the setup backwards: the block refers to the dsp state and the dsp state to info,
        // so info goes last.
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

void AppendPage(const ogg_page& page, Bytes* out)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Analyses every block the encoder has ready and writes the pages it fills.
void Drain(Encoder* e, Bytes* out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&e->dsp, &e->block) == 1) {
        vorbis_analysis(&e->block, nullptr);
        vorbis_bitrate_addblock(&e->block);
        while (vorbis_bitrate_flushpacket(&e->dsp, &packet)) {
            ogg_stream_packetin(&e->stream, &packet);
            // A page comes out only when enough data has gathered, so this often writes nothing
            // and the packets wait in the stream.
            while (ogg_stream_pageout(&e->stream, &page))
                AppendPage(page, out);
        }
    }
}

}  // namespace

bool EncodeOgg(const std::vector<int16_t>& interleaved, int channels, float quality, int serial,
               const std::vector<std::pair<std::string, std::string>>& tags, Bytes* out, std::string* error)
{
    out->clear();
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, channels, kSampleRate, quality) != 0) {
        *error = "libvorbisenc refused the encoding settings";
        return false;
    }
    for (const auto& [key, value] : tags)
        vorbis_comment_add_tag(&e.comment, key.c_str(), value.c_str());
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    e.dspReady = true;
    ogg_stream_init(&e.stream, serial);
    e.streamReady = true;

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page;
    // The headers end a page of their own, as the format asks.
    while (ogg_stream_flush(&e.stream, &page))
        AppendPage(page, out);

    const size_t frames = interleaved.size() / channels;
    constexpr size_t kChunk = 4096;
    // 10,000 frames go in as 4096, 4096 and 1808; empty input skips the loop and still gets
    // headers and an end.
    for (size_t start = 0; start < frames; start += kChunk) {
        const size_t n = std::min(kChunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[(start + i) * channels + c] / 32768.0f;
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        Drain(&e, out);
    }
    // Zero frames tells libvorbis that the input has ended; without it the last blocks would stay
    // inside and no packet would be marked as the final one.
    vorbis_analysis_wrote(&e.dsp, 0);
    Drain(&e, out);
    while (ogg_stream_flush(&e.stream, &page))
        AppendPage(page, out);
    return true;
}

}  // namespace mvsample
