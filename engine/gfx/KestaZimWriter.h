// Writing ZIM image archives: used by the ZIM tool (tools/mvzim) and by tests
// that need fixtures. The game itself only reads them (CZimLoader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KestaZim {

// One image to store: its name, size, pixel type (CZimLoader::PixelType) and
// its unpacked pixels in the layout of that type (types 4 to 7: of type - 4),
// width x height of them, rows top to bottom.
struct ZimImage {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t type = 1;
    std::vector<uint8_t> pixels;
};

// Lays out an archive: "ZIM", a 0 byte, the image count, then every image's
// 32-byte header and data (a bare LZSS stream for types 4 to 7). Fails,
// saying why in `error`, when a name is empty, longer than 15 bytes or holds
// a 0 byte, two names are equal without regard to ASCII case (the second
// could never be found), a type is above 7, a width or height is 0 or above
// the image limit, the pixels do not match the size and type, or stored data
// would reach 4 GiB.
bool BuildZim(const std::vector<ZimImage>& images, std::vector<uint8_t>* archive, std::string* error);

// 32-bit ARGB pixels as type 1 pixels (bytes blue, green, red, alpha).
std::vector<uint8_t> BgraFromArgb(const std::vector<uint32_t>& argb);

}  // namespace KestaZim
