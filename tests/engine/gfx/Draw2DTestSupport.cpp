/*
 * Starts the four 2D drawing modules on top of the texture fixture and gives tests a way to make
 * input and inspect output. A test fills textures texel by texel, draws through one of the
 * managers inside Frame, and then compares either the returned back buffer pixels or the vertices
 * read from an object's buffer by Uploaded.
 */
#include "tests/engine/gfx/Draw2DTestSupport.h"

#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaLine2D.h"
#include "engine/gfx/KestaPoint2D.h"
#include "engine/gfx/KestaPrimitive2D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"

#include <cstring>

using namespace plat;

namespace enginetest {

Vertex2D V(float x, float y, float z, uint32_t color)
{
    // Value-initialisation leaves the fields that are not assigned below at zero.
    Vertex2D v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.rhw = 1.0f;
    v.diffuse = color;
    return v;
}

void Draw2DTest::SetUp()
{
    TextureTest::SetUp();
    ASSERT_TRUE(KestaPoint2D::Initialize());
    ASSERT_TRUE(KestaLine2D::Initialize());
    ASSERT_TRUE(KestaPrimitive2D::Initialize());
    ASSERT_TRUE(KestaSprite::Initialize());
}

void Draw2DTest::TearDown()
{
    // The modules were started on top of the texture fixture, so they end before it does.
    KestaLine2D::Finalize();
    KestaPoint2D::Finalize();
    KestaSprite::Finalize();
    KestaPrimitive2D::Finalize();
    TextureTest::TearDown();
}

// These accessors dereference the manager pointers unchecked, so they belong between SetUp and
// TearDown.
CSprite2DMgr& Draw2DTest::Sprites() { return *KestaSprite::GetManager(); }
CPrimitive2DMgr& Draw2DTest::Primitives() { return *KestaPrimitive2D::GetManager(); }
CLine2DMgr& Draw2DTest::Lines() { return *KestaLine2D::GetManager(); }
CPoint2DMgr& Draw2DTest::Points() { return *KestaPoint2D::GetManager(); }

CTexture* Draw2DTest::MakeTexture(uint32_t width, uint32_t height, uint32_t argb)
{
    return MakeTexture(width, height, [argb](uint32_t, uint32_t) { return argb; });
}

CTexture* Draw2DTest::MakeTexture(uint32_t width, uint32_t height,
                                  const std::function<uint32_t(uint32_t, uint32_t)>& pixel)
{
    CTexture* texture = KestaTexture::Create(width, height, FORMAT_TEXTURE32);
    if (!texture)
        return nullptr;
    void* bits = nullptr;
    int32_t pitch = 0;
    uint32_t w = 0, h = 0;
    if (!texture->Lock(nullptr, &bits, &pitch, &w, &h, nullptr)) {
        texture->Release();
        return nullptr;
    }
    // The image fills the power-of-two texture, scaled as a loaded image is.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Nearest-texel scaling with integer division: a 3-wide image in a 4-wide texture
            // reads image columns 0, 0, 1, 2, so x stays below width.
            const uint32_t value = pixel(x * width / w, y * height / h);
            std::memcpy(static_cast<uint8_t*>(bits) + ptrdiff_t{pitch} * y + x * 4, &value, 4);
        }
    texture->Unlock();
    texture->Update();
    return texture;
}

std::vector<uint32_t> Draw2DTest::Frame(const std::function<void()>& draw, uint32_t clear)
{
    GfxRef<GfxSurface> depth;
    const bool hasDepth = Succeeded(Inner().GetDepthStencilSurface(depth.Put()));
    // The depth flag is added only when a depth surface is bound.
    Kesta3D::Clear(CLEAR_TARGET | (hasDepth ? CLEAR_ZBUFFER : 0), clear, 1.0f, 0, nullptr);
    EXPECT_TRUE(Kesta3D::BeginScene());
    draw();
    Kesta3D::EndScene();
    return BackBufferPixels();
}

std::vector<Vertex2D> Draw2DTest::Uploaded(CPrimitive2DBase* object, uint32_t count)
{
    std::vector<Vertex2D> out;
    GfxVertexBuffer* buffer = object->GetVertexBuffer();
    void* data = nullptr;
    if (!buffer || Failed(buffer->Lock(0, 0, &data, LOCK_READONLY)))
        return out;
    const uint32_t size = object->GetVertexSize();
    // Stops at the last whole vertex: with 24-byte vertices in a 60-byte buffer, a count of 5
    // yields 2.
    for (uint32_t i = 0; i < count && (i + 1) * size <= object->GetBufferLength(); ++i) {
        Vertex2D v{};
        // Copies one stride, which must not exceed sizeof(Vertex2D); with a shorter stride the
        // remaining fields stay zero.
        std::memcpy(&v, static_cast<const uint8_t*>(data) + size_t{i} * size, size);
        out.push_back(v);
    }
    buffer->Unlock();
    return out;
}

}  // namespace enginetest
