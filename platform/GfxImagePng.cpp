// PNG through libpng, read from memory. libpng reports errors by longjmp, so
// every libpng call sits in a function that sets the jump point and owns no
// object with a destructor; the structures belong to PngDecoder.
#include "platform/GfxImageCodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace plat::img {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "B, G, R, A bytes are read as one ARGB word");

// The most a deflate stream can expand: 258 bytes from one 2-bit code.
constexpr uint64_t kMaxDeflateRatio = 1032;

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
    if (count > stream->size - stream->position)
        png_error(png, "truncated");
    std::memcpy(out, stream->data + stream->position, count);
    stream->position += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct PngHeader {
    uint32_t width, height;
    int bitDepth, colorType;
    bool alpha;       // an alpha channel or a transparent colour
    size_t rowBytes;  // after the transformations to B, G, R, A bytes
};

// libpng's read structures for one image in memory.
class PngDecoder {
public:
    PngDecoder(const uint8_t* data, size_t size) : stream_{data, size, 0}
    {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        if (png_)
            info_ = png_create_info_struct(png_);
        if (info_)
            png_set_read_fn(png_, &stream_, ReadFromMemory);
    }
    ~PngDecoder() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Reads the chunks up to the pixels and sets up the transformations
    // to 8-bit B, G, R, A. False on damage or an image beyond the limits.
    bool ReadHeader(PngHeader* header)
    {
        if (!info_ || setjmp(png_jmpbuf(png_)))
            return false;
        png_set_user_limits(png_, kMaxImageSize, kMaxImageSize);
        // Every compressed byte is already checked by its chunk's CRC-32;
        // zlib's Adler-32 over the same pixels, a tenth of the decoding
        // time, would find nothing more.
        png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Mutated files seldom keep their checksums; let the fuzzer past them.
        png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
        png_read_info(png_, info_);
        header->width = png_get_image_width(png_, info_);
        header->height = png_get_image_height(png_, info_);
        header->bitDepth = png_get_bit_depth(png_, info_);
        header->colorType = png_get_color_type(png_, info_);
        const bool transparentColor = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        header->alpha = (header->colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColor;

        png_set_expand(png_);  // palette to RGB, grey to 8 bits, tRNS to alpha
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        if (!header->alpha)
            png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png_);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        header->rowBytes = png_get_rowbytes(png_, info_);
        return true;
    }

    // Decodes every row into the given row pointers, then reads on to the
    // end of the file, so a file cut short after its pixels fails too.
    bool ReadRows(png_bytepp rows)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_image(png_, rows);
        png_read_end(png_, nullptr);
        return true;
    }

private:
    MemoryStream stream_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

uint32_t LoadBe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// The bytes of compressed pixel data (IDAT chunks) present in the file.
uint64_t CompressedBytes(const uint8_t* data, size_t size)
{
    uint64_t total = 0;
    size_t at = 8;
    while (size - at >= 8) {
        const uint64_t length = LoadBe32(data + at);
        const size_t body = at + 8;
        const uint64_t present = std::min<uint64_t>(length, size - body);
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            total += present;
        if (present < length || size - body - present < 4)
            break;
        at = body + static_cast<size_t>(length) + 4;
    }
    return total;
}

// Whether the compressed data could possibly hold the header's rows; checked
// before the pixels are allocated, so a small file cannot ask for a huge
// buffer.
bool CanHoldPixels(const uint8_t* data, size_t size, const PngHeader& h)
{
    int channels = 1;
    if (h.colorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    else if (h.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    const uint64_t rowBits = uint64_t{h.width} * static_cast<uint64_t>(channels * h.bitDepth);
    const uint64_t raw = (rowBits + 7) / 8 * h.height;
    return CompressedBytes(data, size) * kMaxDeflateRatio >= raw;
}

Result ReadHeader(PngDecoder& decoder, PngHeader* header, ImageInfo* info)
{
    if (!decoder.ReadHeader(header) || !IsValidSize(header->width, header->height) ||
        header->rowBytes != size_t{header->width} * 4)
        return GFXXERR_INVALIDDATA;
    *info = MakeInfo(header->width, header->height, header->alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8, IFF_PNG);
    return RESULT_OK;
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

Result ReadPngInfo(const uint8_t* data, size_t size, ImageInfo* info)
{
    if (!IsPng(data, size))
        return GFXXERR_INVALIDDATA;
    PngDecoder decoder(data, size);
    PngHeader header{};
    return ReadHeader(decoder, &header, info);
}

Result DecodePng(const uint8_t* data, size_t size, DecodedImage* image)
{
    if (!IsPng(data, size))
        return GFXXERR_INVALIDDATA;
    PngDecoder decoder(data, size);
    PngHeader header{};
    ImageInfo info{};
    Result r = ReadHeader(decoder, &header, &info);
    if (Failed(r))
        return r;
    if (!CanHoldPixels(data, size, header))
        return GFXXERR_INVALIDDATA;
    r = AllocatePixels(image, info);
    if (Failed(r))
        return r;
    // B, G, R, A bytes are one little-endian ARGB word per pixel.
    std::vector<png_bytep> rows(header.height);
    for (uint32_t y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&image->argb[size_t{y} * header.width]);
    return decoder.ReadRows(rows.data()) ? RESULT_OK : GFXXERR_INVALIDDATA;
}

}  // namespace plat::img
