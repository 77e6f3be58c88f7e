// Arbitrary bytes as an image file of one kind (MV_FUZZ_PNG, MV_FUZZ_TGA or
// MV_FUZZ_DDS picks the reader): the header and the decoder never crash,
// read outside the data or allocate beyond what the data could describe; the
// information agrees with what is decoded; whatever decodes loads into
// surfaces through every filter; and a PNG file the direct path takes
// decodes as libpng decodes it.
#include "platform/GfxDevice.h"
#include "platform/GfxImage.h"
#include "platform/GfxImageCodec.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace plat;

#if defined(MV_FUZZ_PNG)
constexpr auto ReadInfo = img::ReadPngInfo;
constexpr auto Decode = img::DecodePng;
#elif defined(MV_FUZZ_TGA)
constexpr auto ReadInfo = img::ReadTgaInfo;
constexpr auto Decode = img::DecodeTga;
#else
constexpr auto ReadInfo = img::ReadDdsInfo;
constexpr auto Decode = img::DecodeDds;
#endif

// Two small lockable levels of different formats on one device, made once.
struct Targets {
    GfxRef<GfxSystem> system{CreateGfxSystem()};
    GfxRef<GfxDevice> device;
    GfxRef<GfxTexture> wide, small;
    GfxRef<GfxSurface> wideLevel, smallLevel;

    Targets()
    {
        PresentParameters pp;
        pp.backBufferWidth = pp.backBufferHeight = 4;
        pp.backBufferFormat = FMT_A8R8G8B8;
        if (Failed(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        device.Put())) ||
            Failed(device->CreateTexture(16, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, wide.Put())) ||
            Failed(device->CreateTexture(3, 5, 1, 0, FMT_R5G6B5, POOL_MANAGED, small.Put())) ||
            Failed(wide->GetSurfaceLevel(0, wideLevel.Put())) || Failed(small->GetSurfaceLevel(0, smallLevel.Put())))
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Targets targets;

#if defined(MV_FUZZ_PNG)
    // A file the direct path takes decodes exactly as libpng decodes it.
    DecodedImage direct, byLibpng;
    if (img::DecodePngDirectly(data, size, &direct) &&
        (Failed(img::DecodePngWithLibpng(data, size, &byLibpng)) || direct.argb != byLibpng.argb ||
         direct.info.width != byLibpng.info.width || direct.info.height != byLibpng.info.height ||
         direct.info.format != byLibpng.info.format))
        std::abort();
#endif

    ImageInfo info{};
    const bool haveInfo = Succeeded(ReadInfo(data, size, &info));
    DecodedImage image;
    if (Failed(Decode(data, size, &image)))
        return 0;
    const ImageInfo& got = image.info;
    if (!haveInfo || got.width != info.width || got.height != info.height || got.format != info.format ||
        got.width == 0 || got.height == 0 || got.width > kMaxImageSize || got.height > kMaxImageSize ||
        image.argb.size() != size_t{got.width} * got.height)
        std::abort();

    // The whole image over a level, and its centre one to one into a corner.
    for (uint32_t filter : {IMAGE_FILTER_NONE, IMAGE_FILTER_POINT, IMAGE_FILTER_LINEAR, IMAGE_FILTER_TRIANGLE}) {
        if (Failed(LoadSurfaceFromFileInMemory(targets.wideLevel.Get(), nullptr, data, size, nullptr, filter,
                                               0xFF000000, nullptr)))
            std::abort();
    }
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(got.width, 3));
    const int32_t h = static_cast<int32_t>(std::min<uint32_t>(got.height, 5));
    const int32_t x = static_cast<int32_t>(got.width) / 2 - w / 2, y = static_cast<int32_t>(got.height) / 2 - h / 2;
    const Rect from{x, y, x + w, y + h}, to{0, 0, w, h};
    if (Failed(LoadSurfaceFromFileInMemory(targets.smallLevel.Get(), &to, data, size, &from, IMAGE_FILTER_TRIANGLE,
                                           0, nullptr)))
        std::abort();
    return 0;
}
