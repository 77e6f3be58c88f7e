/*
 * Turns one named archive entry into an in-memory DDS image and copies that image to surfaces.
 * Load runs ReadEntry twice, first for the size and then for the pixels, converts them to 8-bit
 * channels behind a DDS header, and only then replaces the held image. ReadEntry walks the entry
 * headers, checks that the file can hold the data and unpacks it if compressed. The surface copies
 * work from the held image and reduce its channels to the target format, with ordered dither for
 * 4, 5 and 6 bits.
 */
#include "engine/gfx/CZimLoader.h"

#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"
#include "platform/GfxDds.h"
#include "platform/GfxFormat.h"
#include "platform/GfxImage.h"

#include <cstring>
#include <vector>

namespace {

// Load returns these texts by pointer. They have static lifetime, so the caller never frees them.
const char kCannotLoad[] = "Can't Load ZIM File";
const char kOutOfMemory[] = "メモリ確保に失敗 空きメモリが不足している可能性があります";

// ---- Pixel layouts ----------------------------------------------------------------

// Index by type & 3: bytes per pixel and the largest channel value.
constexpr uint32_t kBytesPerPixel[4] = {2, 4, 8, 16};
// Only the integer layouts have entries here and in kChannelScale, so neither table may be indexed
// with PIXEL_FLOAT.
constexpr uint32_t kChannelMax[3] = {15, 255, 65535};
constexpr float kChannelScale[3] = {1.0f / 15.0f, 1.0f / 255.0f, 1.0f / 65535.0f};

// Built byte by byte, so the pointer needs no alignment and the host's byte order does not matter.
uint32_t LoadLe16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t LoadLe32(const uint8_t* p) { return LoadLe16(p) | LoadLe16(p + 2) << 16; }
void StoreLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of an integer pixel.
uint32_t LoadChannel(uint32_t layout, const uint8_t* p, int c)
{
    switch (layout) {
    // Blue sits in the top four bits and alpha in the lowest: 0xF84C gives blue 15, green 8, red
    // 4, alpha 12.
    case CZimLoader::PIXEL_4BIT: return (LoadLe16(p) >> (12 - 4 * c)) & 0xF;
    case CZimLoader::PIXEL_8BIT: return p[c];
    default: return LoadLe16(p + 2 * c);
    }
}

void StoreChannel(uint32_t layout, uint8_t* p, int c, uint32_t v)
{
    switch (layout) {
    // The four bits are ORed into the word, so the pixel must be zeroed before its first channel
    // is stored, and v must not exceed 15.
    case CZimLoader::PIXEL_4BIT: StoreLe16(p, LoadLe16(p) | v << (12 - 4 * c)); break;
    case CZimLoader::PIXEL_8BIT: p[c] = static_cast<uint8_t>(v); break;
    default: StoreLe16(p + 2 * c, v); break;
    }
}

float LoadFloat(const uint8_t* p, int c)
{
    float f;
    // A copy rather than a pointer cast, because pixel data may not be aligned for a float.
    std::memcpy(&f, p + 4 * c, 4);
    return f;
}

void StoreFloat(uint8_t* p, int c, float f) { std::memcpy(p + 4 * c, &f, 4); }

// A float channel as an integer of 0 to `max`: truncated toward zero after
// scaling, clamped, NaN as 0.
uint32_t FloatToChannel(float f, uint32_t max)
{
    const float scaled = f * static_cast<float>(max);
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // here as well.
    if (!(scaled > 0.0f))
        return 0;
    // The upper bound is tested before the cast, since converting an out-of-range float to an
    // integer is undefined. With max 255, 0.5 scales to 127.5 and gives 127.
    return scaled >= static_cast<float>(max) ? max : static_cast<uint32_t>(scaled);
}

void ConvertPixel(uint32_t from, const uint8_t* s, uint32_t to, uint8_t* d)
{
    // Equal layouts are copied bit for bit, so floats outside 0 to 1 survive. This also means that
    // past this point at most one side is PIXEL_FLOAT, which keeps the lookups in the three-entry
    // tables in range.
    if (from == to) {
        std::memcpy(d, s, kBytesPerPixel[from]);
        return;
    }
    std::memset(d, 0, kBytesPerPixel[to]);
    for (int c = 0; c < 4; ++c) {
        if (from == CZimLoader::PIXEL_FLOAT) {
            StoreChannel(to, d, c, FloatToChannel(LoadFloat(s, c), kChannelMax[to]));
            continue;
        }
        // Between integer layouts the product comes before the division, so truncation happens
        // once: 4-bit 8 becomes 8 * 255 / 15 = 136, and 16-bit 32768 becomes 127. The largest
        // product, 65535 * 255, fits in 32 bits.
        const uint32_t v = LoadChannel(from, s, c);
        if (to == CZimLoader::PIXEL_FLOAT)
            StoreFloat(d, c, static_cast<float>(v) * kChannelScale[from]);
        else
            StoreChannel(to, d, c, v * kChannelMax[to] / kChannelMax[from]);
    }
}

// ---- Archive reading --------------------------------------------------------------

struct FileCloser {
    // unique_ptr calls this only for a non-null handle, so a failed open never reaches Close.
    void operator()(KestaFileHandle* h) const { KestaFile::Close(h); }
};
using File = std::unique_ptr<KestaFileHandle, FileCloser>;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The entry's name field (16 bytes, terminated unless all 16 are used)
// against the name asked for, without regard to the case of ASCII letters.
bool NameMatches(const uint8_t* field, const char* wanted)
{
    // A shorter wanted name ends the loop at its terminator, by mismatch or by match, so it is
    // never read past its end.
    for (size_t i = 0; i < CZimLoader::kNameSize; ++i) {
        const char a = LowerAscii(static_cast<char>(field[i]));
        if (a != LowerAscii(wanted[i]))
            return false;
        if (a == '\0')
            return true;
    }
    // All 16 bytes matched without a terminator, so the wanted name must end here too; a
    // 17-character name does not match.
    return wanted[CZimLoader::kNameSize] == '\0';
}

bool ReadExactly(KestaFileHandle* file, void* buffer, size_t size)
{
    // Read takes a 32-bit count, so a larger size is refused instead of being cut. A short read
    // counts as failure.
    return size <= UINT32_MAX && KestaFile::Read(file, static_cast<uint32_t>(size), buffer) == size;
}

struct EntryHeader {
    uint32_t width, height, type, storedSize;
};

// Walks the entries from the archive's start up to the one named `image`;
// the file is then at its stored data. Entries are skipped by their stored
// size, so a wrong size makes every later entry unreachable.
bool FindEntry(KestaFileHandle* file, const char* image, EntryHeader* entry)
{
    uint8_t header[CZimLoader::kEntryHeaderSize];
    // The entry buffer also serves for the smaller file header, and reading that leaves the file
    // at the first entry.
    if (!ReadExactly(file, header, CZimLoader::kFileHeaderSize) || LowerAscii(static_cast<char>(header[0])) != 'z' ||
        LowerAscii(static_cast<char>(header[1])) != 'i' || LowerAscii(static_cast<char>(header[2])) != 'm' ||
        header[3] != 0)
        return false;
    // The stored entry count is not used: the walk ends at a match or when a whole header can no
    // longer be read. With duplicate names the first entry wins. Even a stored size of 0 moves on
    // by one header.
    for (;;) {
        if (!ReadExactly(file, header, sizeof header))
            return false;
        *entry = {LoadLe32(header + 16), LoadLe32(header + 20), LoadLe32(header + 24), LoadLe32(header + 28)};
        if (NameMatches(header, image))
            return true;
        if (!KestaFile::Seek(file, entry->storedSize, KestaFile::SEEK_FROM_CURRENT))
            return false;
    }
}

// Whether what is left of the archive can hold the entry's data: the pixels
// themselves, or a stream that could unpack to them.
bool DataFits(KestaFileHandle* file, const EntryHeader& entry, size_t size)
{
    // FindEntry left the position at the start of the stored data, so this must run before any
    // pixels are read.
    const uint64_t left = KestaFile::GetSize(file) - KestaFile::GetPosition(file);
    // Raw entries are measured by the size their dimensions give, not by storedSize, because
    // ReadPixels reads that many bytes.
    if (!CZimLoader::IsCompressed(entry.type))
        return size <= left;
    // Checked before the pixel buffers are allocated, so a damaged header cannot ask for far more
    // memory than its stream could fill.
    return entry.storedSize <= left && size <= KestaLzss::MaxDecodedSize(entry.storedSize);
}

bool ReadPixels(KestaFileHandle* file, const EntryHeader& entry, void* buffer, size_t size)
{
    if (!CZimLoader::IsCompressed(entry.type))
        return ReadExactly(file, buffer, size);
    // DataFits has already held storedSize against the rest of the file, which bounds this buffer.
    std::vector<uint8_t> stored(entry.storedSize);
    return ReadExactly(file, stored.data(), stored.size()) &&
           CZimLoader::Decompress(stored.data(), stored.size(), buffer, size);
}

// ---- Surface copies ---------------------------------------------------------------

constexpr uint8_t kDither5[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};
constexpr uint8_t kDither4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {2, 10, 0, 8}, {14, 6, 12, 4}};

// An 8-bit channel cut to the width of `c`: 8 bits as it is, 5 and 6 bits
// through Dither5, 4 bits through Dither4, 1 bit from the top half.
uint32_t CutChannel(uint32_t v, plat::gfx::Channel c, uint32_t x, uint32_t y)
{
    switch (c.bits) {
    case 0: return 0;
    case 1: return (v >= 128 ? 1u : 0u) << c.shift;
    case 4: return (CZimLoader::Dither4(v, x, y) >> 4) << c.shift;
    case 8: return v << c.shift;
    // The shift keeps the top bits: 255 becomes 31 for a 5-bit channel (shift 3) and 63 for a
    // 6-bit one (shift 2).
    default: return (CZimLoader::Dither5(v, x, y) >> (8 - c.bits)) << c.shift;
    }
}

// The pixel for a surface layout; formats without alpha carry it in their
// unused bits.
uint32_t SurfacePixel(const plat::gfx::FormatLayout& l, uint32_t argb, uint32_t x, uint32_t y)
{
    // The word is read little-endian from blue, green, red, alpha bytes, so alpha is in the top
    // byte and blue in the lowest.
    return CutChannel(argb >> 24, l.a.bits ? l.a : l.x, x, y) | CutChannel((argb >> 16) & 0xFF, l.r, x, y) |
           CutChannel((argb >> 8) & 0xFF, l.g, x, y) | CutChannel(argb & 0xFF, l.b, x, y);
}

}  // namespace

// ---- Steps ------------------------------------------------------------------------

uint32_t CZimLoader::Dither5(uint32_t value, uint32_t x, uint32_t y)
{
    // Scaling first leaves room for the largest offset, 7: 255 becomes 248, at most 255 after
    // adding. For 128 the scaled value is 124, so the result runs from 124 to 131; cut to 5 bits,
    // half the cells of the pattern give 15 and half give 16.
    return ((value * 249) >> 8) + kDither5[y % 4][x % 4];
}

uint32_t CZimLoader::Dither4(uint32_t value, uint32_t x, uint32_t y)
{
    // The same scheme with offsets up to 14: 255 scales to 241, so the sum again stops at 255.
    return ((value * 242) >> 8) + kDither4[y % 4][x % 4];
}

void CZimLoader::Convert(uint32_t width, uint32_t height, uint32_t sourceType, const void* source,
                         uint32_t destType, void* dest)
{
    if (sourceType >= PIXEL_TYPE_COUNT || destType >= PIXEL_TYPE_COUNT)
        return;
    // The remainder drops the LZSS part, so type 5 is handled as type 1. The source must therefore
    // be unpacked already.
    const uint32_t from = sourceType % PIXEL_LZSS, to = destType % PIXEL_LZSS;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(dest);
    // Widened before multiplying, so the count is not limited to 32 bits where size_t is larger.
    const size_t count = size_t{width} * height;
    for (size_t i = 0; i < count; ++i, s += kBytesPerPixel[from], d += kBytesPerPixel[to])
        ConvertPixel(from, s, to, d);
}

size_t CZimLoader::GetDataSize(uint32_t width, uint32_t height, uint32_t type)
{
    if (type >= PIXEL_TYPE_COUNT || width == 0 || height == 0 || width > plat::kMaxImageSize ||
        height > plat::kMaxImageSize)
        return 0;
    // A compressed type counts as its base layout: 100 x 60 of type 4 takes 100 * 60 * 2 = 12000
    // bytes. A valid image never gives 0, which lets ReadEntry use 0 for failure.
    return size_t{width} * height * kBytesPerPixel[type % PIXEL_LZSS];
}

bool CZimLoader::Decompress(const void* stored, size_t storedSize, void* out, size_t size)
{
    return KestaLzss::DecodeStream(stored, storedSize, out, size);
}

size_t CZimLoader::ReadEntry(const char* archive, const char* image, uint32_t* width, uint32_t* height,
                             void* buffer, size_t capacity, uint32_t* type)
{
    // The handle closes itself on each return below.
    const File file(KestaFile::Open(archive, true));
    EntryHeader entry{};
    if (!file || !FindEntry(file.get(), image, &entry))
        return 0;
    *width = entry.width;
    *height = entry.height;
    *type = entry.type;
    // Width, height and type are already written at this point, so they can be set even when the
    // result is 0.
    const size_t size = GetDataSize(entry.width, entry.height, entry.type);
    if (size == 0 || !DataFits(file.get(), entry, size))
        return 0;
    // A null buffer asks for the size alone and skips reading the pixels.
    if (buffer && (capacity < size || !ReadPixels(file.get(), entry, buffer, size)))
        return 0;
    return size;
}

// ---- Loading ----------------------------------------------------------------------

const char* CZimLoader::Load(const char* archive, const char* image)
{
    if (!archive || !image)
        return kCannotLoad;
    // One byte longer than the copy limit and zero-filled, so the name stays terminated even when
    // cut. A cut name is far longer than an entry's field and cannot match by accident.
    char name[kMaxNameLength + 1] = {};
    for (size_t i = 0; i < kMaxNameLength && image[i] != '\0'; ++i)
        name[i] = LowerAscii(image[i]);

    uint32_t width = 0, height = 0, type = 0;
    // First pass without a buffer, only to learn how much to allocate.
    const size_t size = ReadEntry(archive, name, &width, &height, nullptr, 0, &type);
    if (size == 0)
        return kCannotLoad;
    const Kesta::MemPtr<uint8_t> pixels(static_cast<uint8_t*>(Kesta::MemAlloc(size)));
    if (!pixels)
        return kOutOfMemory;
    // The archive is read again; it must still hold the same entry.
    uint32_t width2 = 0, height2 = 0, type2 = 0;
    // Equal sizes alone would not do: 100 x 60 and 60 x 100 need the same number of bytes but have
    // different rows.
    if (ReadEntry(archive, name, &width2, &height2, pixels.get(), size, &type2) != size || width2 != width ||
        height2 != height || type2 != type)
        return kCannotLoad;

    // Four bytes per pixel whatever the stored type: 100 x 60 needs 24000 bytes after the header.
    const size_t ddsSize = plat::dds::kFileHeaderSize + size_t{width} * height * 4;
    Kesta::MemPtr<uint8_t> dds(static_cast<uint8_t*>(Kesta::MemAlloc(ddsSize)));
    if (!dds)
        return kOutOfMemory;
    // ReadEntry has unpacked the data, so a compressed type can be passed on as it is. The 8-bit
    // layout's byte order, blue first, is that of a little-endian ARGB word.
    Convert(width, height, type, pixels.get(), PIXEL_8BIT, dds.get() + plat::dds::kFileHeaderSize);
    plat::dds::WriteArgbHeader(dds.get(), width, height);
    // The members change only from here on, so a load that failed earlier leaves the previous
    // image held. The move frees that image.
    m_dds = std::move(dds);
    m_width = width;
    m_height = height;
    m_pitch = width * 4;
    return nullptr;
}

void CZimLoader::Free()
{
    m_dds.reset();
    m_width = m_height = m_pitch = 0;
}

uint32_t CZimLoader::GetDDSSize() const
{
    return m_dds ? static_cast<uint32_t>(plat::dds::kFileHeaderSize) + m_height * m_pitch : 0;
}

void CZimLoader::GetSize(uint32_t* width, uint32_t* height) const
{
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
}

void CZimLoader::GetData(const void** ddsImage, uint32_t* pitch) const
{
    // The loader keeps ownership: the pointer is good until the next successful Load, Free or
    // destruction.
    if (ddsImage)
        *ddsImage = m_dds.get();
    if (pitch)
        *pitch = m_pitch;
}

// ---- Surface copies ---------------------------------------------------------------

bool CZimLoader::CopyRectToSurface(int32_t dstX, int32_t dstY, int32_t srcX, int32_t srcY, int32_t width,
                                   int32_t height, void* bits, int32_t pitch, plat::Format format) const
{
    // The sums are made in 64 bits so that a large offset plus width cannot wrap past the test. A
    // width or height of 0 passes and copies nothing. Only the source rectangle is checked; the
    // caller must make sure the destination fits the locked surface.
    if (format < plat::FMT_A8R8G8B8 || format > plat::FMT_X4R4G4B4 || !m_dds || !bits || srcX < 0 || srcY < 0 ||
        width < 0 || height < 0 || int64_t{srcX} + width > m_width || int64_t{srcY} + height > m_height)
        return false;
    const plat::gfx::FormatLayout* layout = plat::gfx::FindLayout(format);
    if (!layout)
        return true;
    const uint8_t* pixels = m_dds.get() + plat::dds::kFileHeaderSize;
    for (int32_t y = 0; y < height; ++y) {
        // The row offset is computed in signed arithmetic, so a negative pitch works too.
        uint8_t* row = static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(dstY + y) * pitch +
                       static_cast<ptrdiff_t>(dstX) * layout->bytesPerPixel;
        const uint8_t* src = pixels + static_cast<size_t>(srcY + y) * m_pitch + static_cast<size_t>(srcX) * 4;
        // The dither position counts from the copied rectangle's corner, so an image copied in
        // pieces keeps one continuous pattern only if the pieces start at multiples of 4 from each
        // other.
        for (int32_t x = 0; x < width; ++x, src += 4, row += layout->bytesPerPixel)
            plat::gfx::StorePixel(*layout, row,
                                  SurfacePixel(*layout, LoadLe32(src), static_cast<uint32_t>(x),
                                               static_cast<uint32_t>(y)));
    }
    return true;
}

bool CZimLoader::CopyToSurface(void* bits, int32_t pitch, plat::Format format) const
{
    // Without a held image the size is 0 x 0 and the call returns false through the null check.
    return CopyRectToSurface(0, 0, 0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height), bits, pitch,
                             format);
}
