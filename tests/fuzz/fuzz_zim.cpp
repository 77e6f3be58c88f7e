// Arbitrary bytes as a ZIM archive found through the file system: the entry
// search, the unpacker and the conversion never crash, read outside the file
// or allocate beyond what it could hold; a loaded image is a DDS file of the
// promised size that the DDS reader accepts, and its surface copies stay
// inside their target.
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CZimLoader.h"
#include "platform/GfxImage.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdlib>
#include <vector>

namespace {

// Names the seeds (built with the ZIM writer) use.
const char* const kNames[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "img", "IMG"};

void CheckCopies(const CZimLoader& loader)
{
    uint32_t width = 0, height = 0;
    loader.GetSize(&width, &height);
    std::vector<uint32_t> target(size_t{width} * height);
    for (plat::Format format : {plat::FMT_A8R8G8B8, plat::FMT_R5G6B5, plat::FMT_A4R4G4B4})
        if (!loader.CopyToSurface(target.data(), static_cast<int32_t>(width * 4), format))
            std::abort();
    if (width > 1 && height > 1 &&
        !loader.CopyRectToSurface(0, 0, 1, 1, static_cast<int32_t>(width - 1), static_cast<int32_t>(height - 1),
                                  target.data(), static_cast<int32_t>(width * 4), plat::FMT_X1R5G5B5))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteFuzzMemFile(data, size).path;
    KestaFile::Initialize();

    for (const char* name : kNames) {
        CZimLoader loader;
        if (loader.Load(path, name))
            continue;
        uint32_t width = 0, height = 0;
        loader.GetSize(&width, &height);
        plat::DecodedImage image;
        if (loader.GetDDSSize() != 128 + uint64_t{width} * height * 4 ||
            plat::Failed(plat::DecodeImageFromFileInMemory(loader.GetDDSData(), loader.GetDDSSize(), &image)) ||
            image.info.width != width || image.info.height != height)
            std::abort();
        CheckCopies(loader);
    }
    KestaFile::Finalize();
    return 0;
}
