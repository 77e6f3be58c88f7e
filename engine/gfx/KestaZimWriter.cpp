/*
 * Packs images into one archive in memory and converts ARGB pixels to the byte order it stores.
 * BuildZim first checks each image and then the names against each other, and only afterwards
 * writes, so a refused list leaves the output untouched. In the writing pass, compressed types go
 * through the LZSS encoder and the others are copied as they are.
 */
#include "engine/gfx/KestaZimWriter.h"

#include "engine/file/KestaLzss.h"
#include "engine/gfx/CZimLoader.h"

#include <algorithm>
#include <cstring>

namespace KestaZim {

namespace {

void PutLe32(std::vector<uint8_t>* out, uint32_t v)
{
    // Lowest byte first whatever the machine's own order: 0x00000102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Lowered(std::string s)
{
    // Changes only the bytes A to Z, so the result does not depend on the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Why the image cannot be stored, or empty.
std::string Check(const ZimImage& image)
{
    // One byte of the name field is kept for the terminating 0, hence the test with >= rather than
    // >.
    if (image.name.empty() || image.name.size() >= CZimLoader::kNameSize ||
        image.name.find('\0') != std::string::npos)
        return "name must be 1 to 15 bytes without a NUL: \"" + image.name + "\"";
    // The type must be known to be in range before it is used to work out the data size.
    if (image.type >= CZimLoader::PIXEL_TYPE_COUNT)
        return image.name + ": pixel type " + std::to_string(image.type) + " is not 0 to 7";
    const size_t size = CZimLoader::GetDataSize(image.width, image.height, image.type);
    if (size == 0)
        return image.name + ": size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " is empty or too large";
    // The size is that of the unpacked pixels, for compressed types too, since packing happens
    // later.
    if (image.pixels.size() != size)
        return image.name + ": " + std::to_string(image.pixels.size()) + " bytes of pixels, " +
               std::to_string(size) + " expected";
    return {};
}

}  // namespace

bool BuildZim(const std::vector<ZimImage>& images, std::vector<uint8_t>* archive, std::string* error)
{
    std::vector<std::string> names;
    for (const ZimImage& image : images) {
        *error = Check(image);
        if (!error->empty())
            return false;
        names.push_back(Lowered(image.name));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // The search covers only the names before i, so a name never matches itself; reaching the
        // end of that range means it is new.
        if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i) {
            *error = "two images are named \"" + names[i] + "\" (letter case aside)";
            return false;
        }
    }

    // From here the output is overwritten. A failure below leaves it incomplete, so it may be used
    // only when the result is true.
    std::vector<uint8_t>& out = *archive;
    out.assign({'Z', 'I', 'M', 0});
    PutLe32(&out, static_cast<uint32_t>(images.size()));
    std::vector<uint8_t> stream;
    for (const ZimImage& image : images) {
        const bool compressed = CZimLoader::IsCompressed(image.type);
        const std::vector<uint8_t>* data = compressed ? &stream : &image.pixels;
        // The size field has 32 bits, so the limit applies to the bytes stored, after packing.
        if ((compressed && !KestaLzss::EncodeStream(image.pixels.data(), image.pixels.size(), &stream)) ||
            data->size() > UINT32_MAX) {
            *error = image.name + ": stored data of 4 GiB or more";
            return false;
        }
        // Starting from zeros pads short names and terminates them.
        char name[CZimLoader::kNameSize] = {};
        std::memcpy(name, image.name.data(), image.name.size());
        out.insert(out.end(), name, name + sizeof name);
        PutLe32(&out, image.width);
        PutLe32(&out, image.height);
        PutLe32(&out, image.type);
        // The stored size tells a reader where the next header begins. A single 2 x 2 image of
        // type 1 makes 8 + 32 + 16 = 56 bytes.
        PutLe32(&out, static_cast<uint32_t>(data->size()));
        out.insert(out.end(), data->begin(), data->end());
    }
    error->clear();
    return true;
}

std::vector<uint8_t> BgraFromArgb(const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> out;
    out.reserve(argb.size() * 4);
    // Taking the low byte first turns 0xFF112233 into 33 22 11 FF.
    for (uint32_t p : argb)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(p >> (8 * i)));
    return out;
}

}  // namespace KestaZim
