// The DDS file layout: the 4-byte magic and the 124-byte header that precede
// the pixels, with the flags this program reads and writes.
#pragma once

#include "platform/GfxTypes.h"

#include <cstddef>
#include <cstdint>

namespace plat::dds {

constexpr size_t kFileHeaderSize = 128;  // magic + header
constexpr uint32_t kMagic = MakeFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Byte offsets from the start of the file.
constexpr size_t kOffMagic = 0;
constexpr size_t kOffSize = 4;
constexpr size_t kOffFlags = 8;
constexpr size_t kOffHeight = 12;
constexpr size_t kOffWidth = 16;
constexpr size_t kOffMipCount = 28;
constexpr size_t kOffPfSize = 76;
constexpr size_t kOffPfFlags = 80;
constexpr size_t kOffPfBitCount = 88;
constexpr size_t kOffPfRedMask = 92;
constexpr size_t kOffPfGreenMask = 96;
constexpr size_t kOffPfBlueMask = 100;
constexpr size_t kOffPfAlphaMask = 104;
constexpr size_t kOffCaps2 = 112;

// Header flags.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;

// Pixel-format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;

// caps2 flags of images that are not plain 2D textures.
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Writes the 128 bytes that precede width x height uncompressed 32-bit ARGB
// pixels (bytes B, G, R, A; rows top to bottom, no padding): all zero except
// the magic, the header size, flags caps | height | width | pixel format, the
// size (each taken as 16 bits), and a pixel format of RGB with alpha, 32 bits,
// masks 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000.
void WriteArgbHeader(uint8_t* out, uint32_t width, uint32_t height);

}  // namespace plat::dds
