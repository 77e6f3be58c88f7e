// PNG through libpng, read from memory. libpng reports errors by longjmp, so
// every libpng call sits in a function that sets the jump point and owns no
// object with a destructor; the structures belong to PngDecoder.
//
// The commonest kind of file, 8-bit RGBA in plain order with nothing but its
// pixels, takes a direct path first: the whole compressed stream is inflated
// at once by libdeflate (zlib's stream decoder copies long runs of repeated
// pixels a byte at a time, and was most of the decoding time), and the rows
// are unfiltered in place. The direct path takes a file only when every
// check libpng makes is sure to pass; anything else, damage included, goes
// to libpng as before, so libpng's results and failures stay the only ones.
#include "platform/GfxImageCodec.h"

#include <emmintrin.h>
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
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


// ---- The direct path -----------------------------------------------------------

// The chunks of a file the direct path can take: IHDR of 8-bit RGBA, plain
// order, then one run of non-empty IDAT chunks, then IEND; every CRC right.
struct DirectFile {
    uint32_t width = 0, height = 0;
    std::vector<const uint8_t*> idat;  // data of each IDAT chunk
    std::vector<uint32_t> idatLength;
    uint64_t compressed = 0;
};

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckCrc = false;  // as libpng is told there (see ReadHeader)
#else
constexpr bool kCheckCrc = true;
#endif

bool IsChunkLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// libpng refuses any chunk longer than this unless it is IDAT within the
// image's own bound; IDAT chunks up to it (or the raw rows' size) always pass.
constexpr uint32_t kChunkLimit = 8000000;

bool ScanDirectFile(const uint8_t* data, size_t size, DirectFile* file)
{
    bool header = true;  // the first chunk, IHDR
    size_t at = 8;
    for (;;) {
        if (size - at < 12)
            return false;
        const uint32_t length = LoadBe32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > PNG_UINT_31_MAX || length > size - at - 12)
            return false;
        for (int i = 0; i < 4; ++i)
            if (!IsChunkLetter(type[i]))
                return false;
        const uint8_t* body = type + 4;
        if (kCheckCrc && libdeflate_crc32(0, type, size_t{length} + 4) != LoadBe32(body + length))
            return false;
        at += size_t{length} + 12;
        if (header) {
            // IHDR: 8-bit RGBA, deflate, standard filters, not interlaced.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13 || body[8] != 8 ||
                body[9] != PNG_COLOR_TYPE_RGB_ALPHA || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            file->width = LoadBe32(body);
            file->height = LoadBe32(body + 4);
            if (!IsValidSize(file->width, file->height))
                return false;
            header = false;
            continue;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) {
            const uint64_t rows = uint64_t{file->height} * (uint64_t{file->width} * 4 + 1);
            if (length == 0 || (length > kChunkLimit && length > rows))
                return false;
            file->idat.push_back(body);
            file->idatLength.push_back(length);
            file->compressed += length;
            continue;
        }
        // IEND straight after the pixels ends the file; any other chunk
        // (palette, transparency, text...) is left to libpng, and so is a
        // second run of IDAT chunks after one.
        return std::memcmp(type, "IEND", 4) == 0 && length == 0 && !file->idat.empty();
    }
}

// The zlib stream of the IDAT chunks inflated into exactly `out_size` bytes,
// the stream ending exactly at the end of the data. The stream must declare
// the full 32 KiB window: with a smaller one zlib refuses distances beyond
// it, which libdeflate would take.
bool InflateRows(const DirectFile& file, uint8_t* out, size_t outSize)
{
    const uint8_t* stream = file.idat[0];
    std::vector<uint8_t> joined;
    if (file.idat.size() > 1) {
        joined.reserve(static_cast<size_t>(file.compressed));
        for (size_t i = 0; i < file.idat.size(); ++i)
            joined.insert(joined.end(), file.idat[i], file.idat[i] + file.idatLength[i]);
        stream = joined.data();
    }
    const size_t inSize = static_cast<size_t>(file.compressed);
    if (inSize < 2 || (stream[0] & 0x0F) != 8 || (stream[0] >> 4) != 7)
        return false;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        return false;
    size_t in = 0, produced = 0;
    return libdeflate_zlib_decompress_ex(inflater.get(), stream, inSize, out, outSize, &in, &produced) ==
               LIBDEFLATE_SUCCESS &&
           in == inSize && produced == outSize;
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// R, G, B, A bytes as B, G, R, A (one ARGB word): red and blue change places.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | ((v >> 16) & 0xFFu); }

__m128i SwapRedBlue(__m128i v)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i red = _mm_slli_epi32(_mm_and_si128(v, low), 16);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
    return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(low, _mm_slli_epi32(low, 16)), v), _mm_or_si128(red, blue));
}

// One row of R, G, B, A pixels unfiltered from `src` to `out` as ARGB words.
// The filters work byte by byte on the same byte of neighbouring pixels, so
// swapping red and blue in every pixel first gives the same bytes swapped:
// the row above, `prior` (null for the first row), is read already swapped.
// `out` may lie before `src` in the same buffer: every byte is read before
// anything is stored over it.
bool UnfilterRow(uint8_t filter, const uint8_t* src, const uint8_t* prior, size_t bytes, uint8_t* out)
{
    if (filter > 4)
        return false;
    if (filter == 0 || filter == 2) {
        const bool up = filter == 2 && prior;
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            __m128i v = SwapRedBlue(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            if (up)
                v = _mm_add_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
        for (; i < bytes; i += 4) {
            uint32_t v = 0;
            std::memcpy(&v, src + i, 4);
            v = SwapRedBlue(v);
            uint8_t pixel[4];
            std::memcpy(pixel, &v, 4);
            for (int k = 0; k < 4; ++k)
                out[i + k] = static_cast<uint8_t>(pixel[k] + (up ? prior[i + k] : 0));
        }
        return true;
    }
    for (size_t i = 0; i < bytes; i += 4) {
        uint32_t v = 0;
        std::memcpy(&v, src + i, 4);
        v = SwapRedBlue(v);
        uint8_t pixel[4];
        std::memcpy(pixel, &v, 4);
        for (size_t k = i; k < i + 4; ++k) {
            const uint8_t left = k >= 4 ? out[k - 4] : 0, up = prior ? prior[k] : 0;
            const uint8_t upLeft = k >= 4 && prior ? prior[k - 4] : 0;
            uint8_t predicted = left;  // filter 1
            if (filter == 3)
                predicted = static_cast<uint8_t>((unsigned{left} + up) >> 1);
            else if (filter == 4)
                predicted = Paeth(left, up, upLeft);
            out[k] = static_cast<uint8_t>(pixel[k - i] + predicted);
        }
    }
    return true;
}

}  // namespace

bool DecodePngDirectly(const uint8_t* data, size_t size, DecodedImage* image)
{
    DirectFile file;
    if (!IsPng(data, size) || !ScanDirectFile(data, size, &file))
        return false;
    const PngHeader header{file.width, file.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, size_t{file.width} * 4};
    if (!CanHoldPixels(data, size, header))
        return false;
    const size_t pixels = size_t{file.width} * file.height;
    const size_t rowBytes = size_t{file.width} * 4;
    const size_t stride = rowBytes + 1;  // the filter byte first
    // The filtered rows are inflated into the pixels' own buffer, with room
    // for their filter bytes, and unfiltered in place.
    if (!SizeWords(&image->argb, pixels + (file.height + 3) / 4))
        return false;
    auto* bytes = reinterpret_cast<uint8_t*>(image->argb.data());
    if (!InflateRows(file, bytes, stride * file.height))
        return false;
    for (uint32_t y = 0; y < file.height; ++y) {
        const uint8_t* src = bytes + y * stride;
        uint8_t* out = bytes + y * rowBytes;
        if (!UnfilterRow(src[0], src + 1, y ? out - rowBytes : nullptr, rowBytes, out))
            return false;
    }
    image->argb.resize(pixels);
    image->info = MakeInfo(file.width, file.height, FMT_A8R8G8B8, IFF_PNG);
    return true;
}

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
    if (DecodePngDirectly(data, size, image))
        return RESULT_OK;
    return DecodePngWithLibpng(data, size, image);
}

Result DecodePngWithLibpng(const uint8_t* data, size_t size, DecodedImage* image)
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
