// ZIM image archives: many named images in one file, each stored as raw
// pixels of one of four layouts, optionally LZSS-compressed. CZimLoader finds
// one image by name, unpacks it, converts it to 32-bit pixels and wraps it as
// a complete DDS file in memory, which the texture and sheet classes load as
// an image file held in memory. Used as a local object for one load.
//
// File layout (little-endian): "ZIM" in any letter case and a 0 byte, 4 bytes
// not read (the writer stores the entry count), then entries one after
// another: a 32-byte header (name of at most 15 bytes, 0-terminated, in a
// 16-byte field; width; height; pixel type; stored size, the distance to the
// next header) followed by the stored data.
#pragma once

#include "engine/core/KestaMemory.h"
#include "platform/GfxTypes.h"

#include <cstddef>
#include <cstdint>

class CZimLoader {
public:
    // Pixel types. Channels in the order blue, green, red, alpha:
    //   0: one 16-bit word of 4-bit channels (alpha in bits 0-3, red 4-7,
    //      green 8-11, blue 12-15); 1: four bytes; 2: four 16-bit values;
    //   3: four 32-bit floats (0.0 to 1.0).
    // Types 4 to 7 are types 0 to 3 stored as a bare LZSS stream.
    enum PixelType : uint32_t {
        PIXEL_4BIT = 0,
        PIXEL_8BIT = 1,
        PIXEL_16BIT = 2,
        PIXEL_FLOAT = 3,
        PIXEL_LZSS = 4,  // added to one of the above
        PIXEL_TYPE_COUNT = 8,
    };

    static constexpr size_t kFileHeaderSize = 8;
    static constexpr size_t kEntryHeaderSize = 32;
    static constexpr size_t kNameSize = 16;
    static constexpr size_t kMaxNameLength = 259;  // of a name asked for

    CZimLoader() = default;
    ~CZimLoader() = default;  // frees the DDS image
    CZimLoader(const CZimLoader&) = delete;
    CZimLoader& operator=(const CZimLoader&) = delete;

    // Finds `image` (ASCII letters in any case) in the archive, found through
    // the file system, and builds its DDS image, replacing any held before.
    // Returns null on success, else the reason: "Can't Load ZIM File" when
    // the archive cannot be opened, has the wrong signature or holds no such
    // image (or it is empty, too large, or its data are cut short), or the
    // Japanese out-of-memory text.
    const char* Load(const char* archive, const char* image);
    void Free();

    // The DDS image (a 128-byte header, then width x height ARGB pixels,
    // rows top to bottom) and its size; null and 0 when none is held.
    const void* GetDDSData() const { return m_dds.get(); }
    uint32_t GetDDSSize() const;
    // Either output may be null.
    void GetSize(uint32_t* width, uint32_t* height) const;
    void GetData(const void** ddsImage, uint32_t* pitch) const;

    // Convert the held image into a locked surface of `format` (A8R8G8B8 and
    // X8R8G8B8 as they are, the 16-bit formats dithered), the whole of it or
    // the source rectangle (x, y, width, height) to (dstX, dstY). False for a
    // format outside 21 to 30, without an image, or for a rectangle outside
    // the image; true without writing for other formats of that range.
    bool CopyRectToSurface(int32_t dstX, int32_t dstY, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                           void* bits, int32_t pitch, plat::Format format) const;
    bool CopyToSurface(void* bits, int32_t pitch, plat::Format format) const;

    // ---- The steps of a load, usable alone ----

    // Ordered dither before cutting an 8-bit channel to 5 or 6 bits (Dither5)
    // or to 4 bits (Dither4), at (x, y) of the copied rectangle. 0 to 255.
    static uint32_t Dither5(uint32_t value, uint32_t x, uint32_t y);
    static uint32_t Dither4(uint32_t value, uint32_t x, uint32_t y);

    // Converts width x height pixels between two pixel types, rescaling every
    // channel (integer channels truncated; floats clamped to 0 to 1, NaN as
    // 0). A type above 7 on either side writes nothing.
    static void Convert(uint32_t width, uint32_t height, uint32_t sourceType, const void* source,
                        uint32_t destType, void* dest);

    // Unpacked size of an image: width x height x bytes per pixel of its type;
    // 0 for a type above 7 or a width or height of 0 or above the image limit
    // (plat::kMaxImageSize).
    static size_t GetDataSize(uint32_t width, uint32_t height, uint32_t type);
    static bool IsCompressed(uint32_t type) { return type >= PIXEL_LZSS && type < PIXEL_TYPE_COUNT; }

    // Unpacks a bare LZSS stream into exactly `size` bytes; false when the
    // stream ends first.
    static bool Decompress(const void* stored, size_t storedSize, void* out, size_t size);

    // Finds the entry named `image` and reports its width, height and type.
    // Returns its unpacked size, or 0 when the archive or the entry is
    // missing, the size is 0, or the archive cannot hold the entry's data.
    // With a buffer of at least that size it also reads (and unpacks) the
    // pixels into it; a smaller buffer, or data that cannot be read or
    // unpacked, gives 0.
    static size_t ReadEntry(const char* archive, const char* image, uint32_t* width, uint32_t* height,
                            void* buffer, size_t capacity, uint32_t* type);

private:
    Kesta::MemPtr<uint8_t> m_dds;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_pitch = 0;
};
