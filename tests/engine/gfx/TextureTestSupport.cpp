/*
 * Brings up the engine state that texture and surface tests run on and turns locked images into
 * flat pixel vectors for comparison. SetUp puts its scratch folder in m_dir, and the Write helpers
 * place files below it, so tests name them by relative path. Both Pixels overloads lock the image,
 * copy it through ReadRows and unlock it before returning the copy.
 */
#include "tests/engine/gfx/TextureTestSupport.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/KestaSurface.h"
#include "engine/gfx/KestaTexture.h"

#include "tests/engine/file/FileTestUtil.h"
#include "tests/platform/ImageFixtures.h"

#include <unistd.h>

#include <climits>
#include <cstring>

using namespace plat;

namespace enginetest {

namespace {

uint32_t BytesPerPixel(Format format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 ? 4 : 2; }

std::vector<uint32_t> ReadRows(const void* bits, int32_t pitch, uint32_t width, uint32_t height, Format format)
{
    const uint32_t bpp = BytesPerPixel(format);
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = 0;
            // Rows are stepped by pitch, which may exceed width * bpp: with pitch 256 and 4-byte
            // pixels, x 3 of row 2 starts at byte 524. A 2-byte pixel fills only part of v, so v
            // must start at zero.
            std::memcpy(&v, static_cast<const uint8_t*>(bits) + ptrdiff_t{pitch} * y + x * bpp, bpp);
            out.push_back(v);
        }
    return out;
}

}  // namespace

std::vector<uint32_t> Solid(size_t count, uint32_t argb) { return std::vector<uint32_t>(count, argb); }

void TextureTest::SetUp()
{
    EngineDeviceTest::SetUp();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept so that TearDown can go back there.
    m_oldCwd = cwd;
    m_dir = filetest::MakeTempDir();
    Kesta::SetProgramFolder(m_dir);
    ASSERT_TRUE(KestaFile::Initialize());
    ASSERT_TRUE(StartDevice());
    ASSERT_TRUE(KestaSurface::Initialize());
    ASSERT_TRUE(KestaTexture::Initialize());
}

void TextureTest::TearDown()
{
    // The modules end in the reverse of their start order, with the base fixture last.
    KestaTexture::Finalize();
    KestaSurface::Finalize();
    KestaFile::Finalize();
    EngineDeviceTest::TearDown();
    // Leave the scratch folder before deleting it. A failed assertion returns here, and the folder
    // then stays on disk.
    ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
    filetest::RemoveTree(m_dir);
}

void TextureTest::Write(const std::string& relativePath, const Bytes& data)
{
    filetest::WriteFile(m_dir + "/" + relativePath, data);
}

void TextureTest::WritePng(const std::string& relativePath, uint32_t width, uint32_t height,
                           const std::vector<uint32_t>& argb)
{
    Write(relativePath, imagetest::PngFromArgb(width, height, argb));
}

CTextureMgr& TextureTest::Textures() { return *KestaTexture::GetManager(); }

CSurfaceMgr& TextureTest::Surfaces() { return *KestaSurface::GetManager(); }

std::vector<uint32_t> TextureTest::Pixels(CTexture* texture)
{
    void* bits = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    // A null or unlockable texture records a failure and gives an empty vector, so the calling
    // test carries on.
    if (!texture || !texture->Lock(nullptr, &bits, &pitch, &width, &height, &format)) {
        ADD_FAILURE() << "the texture does not lock";
        return {};
    }
    std::vector<uint32_t> out = ReadRows(bits, pitch, width, height, format);
    texture->Unlock();
    return out;
}

std::vector<uint32_t> TextureTest::Pixels(GfxSurface* surface)
{
    SurfaceDesc desc{};
    LockedRect locked{};
    // The lock gives only bits and pitch; size and format have to come from GetDesc.
    if (!surface || Failed(surface->GetDesc(&desc)) || Failed(surface->LockRect(&locked, nullptr, LOCK_READONLY))) {
        ADD_FAILURE() << "the surface does not lock";
        return {};
    }
    std::vector<uint32_t> out = ReadRows(locked.bits, locked.pitch, desc.width, desc.height, desc.format);
    surface->UnlockRect();
    return out;
}

}  // namespace enginetest
