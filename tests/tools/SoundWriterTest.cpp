// The sound writers: integer tones with silent ends, WAVE files, and Ogg
// Vorbis streams that libvorbisfile decodes to exactly the samples given.
#include "tools/mvsample/OggWriter.h"
#include "tools/mvsample/Synth.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

using namespace mvsample;

namespace {

// Reads four bytes, lowest first. The top byte is widened before its shift because 0x80 or more
// moved up by 24 bits does not fit a signed int. There is no bounds check here, so callers check
// the size first.
uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Pitches are in hundredths of a hertz, so 44000 is 440 Hz. Twelve steps up double the value and
// twelve down halve it; 261.626 Hz and 130.813 Hz pin the rounding to 26163 and 13081.
TEST(Synth, Pitches)
{
    EXPECT_EQ(CentiHertz(69), 44000);
    EXPECT_EQ(CentiHertz(81), 88000);
    EXPECT_EQ(CentiHertz(57), 22000);
    EXPECT_EQ(CentiHertz(60), 26163);
    EXPECT_EQ(CentiHertz(48), 13081);
    EXPECT_EQ(Milliseconds(1000), 44100);
}

TEST(Synth, NotesFadeInAndOutAndMix)
{
    std::vector<int16_t> track;
    for (Wave w : {Wave::Square, Wave::Triangle, Wave::Mix}) {
        track.clear();
        // The note starts at sample 10 and lasts 4410, so the empty track must grow to 4420.
        MixNote(&track, 10, {69, 4410, 20000, w});
        ASSERT_EQ(track.size(), 4420u);
        EXPECT_EQ(track[10], 0);
        EXPECT_EQ(track.back(), 0);
        int peak = 0;
        for (size_t i = 10; i < 10 + kFadeSamples / 2; ++i)
            peak = std::max(peak, std::abs(int{track[i]}));
        EXPECT_LT(peak, 12000) << "the fade-in keeps the first 2.5 ms quiet";
        // The peak carries on from the fade-in, which stayed under 12000, so reaching 19000 has to
        // come from the rest of the note.
        for (int16_t s : track)
            peak = std::max(peak, std::abs(int{s}));
        EXPECT_GE(peak, 19000);
        EXPECT_LE(peak, 20000);
    }
    // A second note adds to the first and saturates instead of wrapping.
    track.assign(1000, 32000);
    // Sums past 32767 must stick there. If they wrapped, 32768 would turn into -32768, far below
    // the lowest honest sum, 32000 - 32767 = -767.
    MixNote(&track, 0, {69, 1000, 32767, Wave::Square});
    EXPECT_EQ(*std::max_element(track.begin(), track.end()), 32767);
    EXPECT_GE(*std::min_element(track.begin(), track.end()), 32000 - 32767);
}

TEST(Synth, WaveFileIsPcm)
{
    // Eight samples make 16 data bytes for either channel count: eight mono frames or four stereo
    // ones. The extremes of both signs check the byte order and the sign.
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32767, 5, 6, 7};
    for (int channels : {1, 2}) {
        const Bytes f = WaveFile(samples, channels);
        ASSERT_EQ(f.size(), 44u + 16u);
        EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
        // The RIFF size leaves out its own 8-byte header, so this 60-byte file states 52.
        EXPECT_EQ(Le32(f, 4), f.size() - 8);
        EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le32(f, 16), 16u);
        EXPECT_EQ(Le16(f, 20), 1);  // PCM
        EXPECT_EQ(Le16(f, 22), channels);
        EXPECT_EQ(Le32(f, 24), 44100u);
        EXPECT_EQ(Le32(f, 28), 44100u * 2 * channels);
        EXPECT_EQ(Le16(f, 32), 2 * channels);
        EXPECT_EQ(Le16(f, 34), 16);
        EXPECT_EQ(std::memcmp(f.data() + 36, "data", 4), 0);
        EXPECT_EQ(Le32(f, 40), 16u);
        EXPECT_EQ(static_cast<int16_t>(Le16(f, 44 + 6)), 32767);
        EXPECT_EQ(static_cast<int16_t>(Le16(f, 44 + 8)), -32767);
    }
}

// libvorbisfile reading from memory.
struct MemoryStream {
    // Borrowed, so the bytes must outlive the decoder that reads them.
    const Bytes* data;
    // Stays within 0 to the data's size, since ReadMem clips and SeekMem refuses; the subtraction
    // in ReadMem relies on it.
    size_t at = 0;
};

// Follows fread: the result counts whole items, not bytes, and 0 tells the decoder that the data
// has ended.
size_t ReadMem(void* out, size_t size, size_t count, void* source)
{
    auto* s = static_cast<MemoryStream*>(source);
    const size_t n = std::min(size * count, s->data->size() - s->at);
    std::memcpy(out, s->data->data() + s->at, n);
    s->at += n;
    return size ? n / size : 0;
}

// Follows fseek: a target outside the data returns -1 and leaves the position alone. The very end
// is allowed, which lets the decoder find the stream's length.
int SeekMem(void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<MemoryStream*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->at) : int64_t(s->data->size());
    if (base + offset < 0 || base + offset > int64_t(s->data->size()))
        return -1;
    s->at = static_cast<size_t>(base + offset);
    return 0;
}

long TellMem(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->at); }

TEST(OggWriter, DecodesToTheSamplesGiven)
{
    std::vector<int16_t> left, right;
    MixNote(&left, 0, {69, 30000, 12000, Wave::Square});
    // One sample longer than the left channel, so the interleaved result must run to the longer
    // one, 30001 frames.
    MixNote(&right, 0, {57, 30001, 12000, Wave::Triangle});
    const std::vector<int16_t> samples = Interleave(left, right);
    Bytes ogg;
    std::string error;
    ASSERT_TRUE(EncodeOgg(samples, 2, 0.0f, 0x1234, {{"SAMPLES", "30001"}}, &ogg, &error)) << error;
    // The same input and serial number must give the same bytes on a second run.
    Bytes again;
    ASSERT_TRUE(EncodeOgg(samples, 2, 0.0f, 0x1234, {{"SAMPLES", "30001"}}, &again, &error));
    EXPECT_EQ(ogg, again);

    MemoryStream stream{&ogg};
    OggVorbis_File vf;
    // The null entry is the close callback: the test keeps ownership of the memory.
    ASSERT_EQ(ov_open_callbacks(&stream, &vf, nullptr, 0, {ReadMem, SeekMem, nullptr, TellMem}), 0);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 2);
    EXPECT_EQ(ov_info(&vf, -1)->rate, 44100);
    EXPECT_EQ(ov_serialnumber(&vf, -1), 0x1234);
    EXPECT_EQ(ov_pcm_total(&vf, -1), 30001);
    EXPECT_STREQ(vorbis_comment_query(ov_comment(&vf, -1), "SAMPLES", 0), "30001");
    long total = 0;
    char buffer[8192];
    int section = 0;
    // One call may return less than the buffer holds, hence the loop. Zero is the end and a
    // negative value an error; both stop it, and an early stop shows up as a short total.
    for (long n; (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
        total += n;
    // Two channels of two bytes make 4 bytes a frame, 120004 in all.
    EXPECT_EQ(total, 30001 * 4);
    ov_clear(&vf);
}

}  // namespace
