// The graphics device's calls: what the adapter reports, what creation
// accepts, locks, reference counts, states, copies, scenes and device loss.
#include "tests/platform/GfxTestSupport.h"

#include "platform/GfxScreenshot.h"

#include <cstring>
#include <filesystem>
#include <limits>

using namespace plat;
using namespace gfxtest;

namespace {

// ---- The adapter --------------------------------------------------------------------

class SystemTest : public ::testing::Test {
protected:
    GfxRef<GfxSystem> system{CreateGfxSystem()};
};

// Only adapter 0 exists, so index 1 is refused. The mode list is read as the game would do it:
// first the count for a format, then each index below it.
TEST_F(SystemTest, DescribesOneAdapterWithDesktopModes)
{
    EXPECT_EQ(system->GetAdapterCount(), 1u);
    AdapterIdentifier id;
    ASSERT_EQ(system->GetAdapterIdentifier(0, 0, &id), RESULT_OK);
    EXPECT_FALSE(id.description.empty());
    EXPECT_EQ(system->GetAdapterIdentifier(1, 0, &id), GFXERR_INVALIDCALL);

    DisplayMode desktop{};
    ASSERT_EQ(system->GetAdapterDisplayMode(0, &desktop), RESULT_OK);
    // The desktop is 32-bit, which is also what a windowed device of unknown format receives.
    EXPECT_EQ(desktop.format, FMT_X8R8G8B8);

    // The game looks for 1280 x 720 in 32 and 16 bits.
    for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5}) {
        const uint32_t count = system->GetAdapterModeCount(0, f);
        ASSERT_GT(count, 0u);
        bool found = false;
        for (uint32_t i = 0; i < count; ++i) {
            DisplayMode m{};
            ASSERT_EQ(system->EnumAdapterModes(0, f, i, &m), RESULT_OK);
            EXPECT_EQ(m.format, f);
            found |= m.width == 1280 && m.height == 720;
        }
        EXPECT_TRUE(found);
        DisplayMode m{};
        // Valid indices end at count - 1; asking for count itself is an error and not an empty
        // mode.
        EXPECT_EQ(system->EnumAdapterModes(0, f, count, &m), GFXERR_INVALIDCALL);
    }
    // Formats that are no display modes have a count of zero instead of an error. The variant with
    // alpha is among them, although textures may use it.
    EXPECT_EQ(system->GetAdapterModeCount(0, FMT_X1R5G5B5), 0u);
    EXPECT_EQ(system->GetAdapterModeCount(0, FMT_A8R8G8B8), 0u);
}

// One question to the format check and its answer. The display format is not part of it, since
// every row uses the same one.
struct FormatCase {
    uint32_t usage;
    ResourceType type;
    Format format;
    Result expected;
};

// Colour formats of 16 and 32 bits work as textures, and D16 works only as a depth surface.
// Unsupported combinations answer "not available"; "invalid call" is kept for a question that is
// itself wrong, such as a display format with alpha.
TEST_F(SystemTest, CheckDeviceFormatAnswersForTheSupportedFormats)
{
    const FormatCase cases[] = {
        {0, RTYPE_TEXTURE, FMT_A8R8G8B8, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_X8R8G8B8, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_R5G6B5, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_X1R5G5B5, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_A1R5G5B5, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_A4R4G4B4, RESULT_OK},
        {0, RTYPE_TEXTURE, FMT_X4R4G4B4, RESULT_OK},
        {USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_A8R8G8B8, RESULT_OK},
        {USAGE_RENDERTARGET, RTYPE_TEXTURE, FMT_A4R4G4B4, RESULT_OK},
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16, RESULT_OK},
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16_LOCKABLE, GFXERR_NOTAVAILABLE},
        {USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24S8, GFXERR_NOTAVAILABLE},
        {USAGE_DEPTHSTENCIL, RTYPE_TEXTURE, FMT_D16, GFXERR_NOTAVAILABLE},
        {0, RTYPE_TEXTURE, FMT_D16, GFXERR_NOTAVAILABLE},
        {0, RTYPE_TEXTURE, FMT_DXT5, GFXERR_NOTAVAILABLE},
        {0, RTYPE_TEXTURE, FMT_A8, GFXERR_NOTAVAILABLE},
        {USAGE_AUTOGENMIPMAP, RTYPE_TEXTURE, FMT_A8R8G8B8, GFXERR_NOTAVAILABLE},
        {0, RTYPE_VERTEXBUFFER, FMT_A8R8G8B8, GFXERR_NOTAVAILABLE},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << "usage " << c.usage << " type " << c.type << " format " << c.format;
    EXPECT_EQ(system->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_A8R8G8B8, 0, RTYPE_TEXTURE, FMT_A8R8G8B8),
              GFXERR_INVALIDCALL);  // not a display format
}

// The reported limits have to agree with what the device accepts elsewhere: textures up to 4096
// pixels a side, sizes that are no powers of two, and four texture stages.
TEST_F(SystemTest, CapsStateWhatTheDeviceDoes)
{
    DeviceCaps caps;
    ASSERT_EQ(system->GetDeviceCaps(0, DEVTYPE_HAL, &caps), RESULT_OK);
    EXPECT_TRUE(caps.devCaps & DEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.devCaps & DEVCAPS_HWRASTERIZATION);
    EXPECT_FALSE(caps.textureCaps & PTEXTURECAPS_POW2);
    EXPECT_EQ(caps.maxTextureWidth, 4096u);
    EXPECT_EQ(caps.maxTextureHeight, 4096u);
    EXPECT_EQ(caps.maxSimultaneousTextures, 4u);
    // The low eight bits are all set, so no comparison may be missing from the list.
    EXPECT_EQ(caps.zCmpCaps, 0xFFu);
    EXPECT_EQ(caps.srcBlendCaps, 0x3FFu);  // ZERO to INVDESTCOLOR
    EXPECT_TRUE(caps.primitiveMiscCaps & PMISCCAPS_SEPARATEALPHABLEND);
    EXPECT_EQ(caps.textureAddressCaps & (PTADDRESSCAPS_WRAP | PTADDRESSCAPS_CLAMP),
              PTADDRESSCAPS_WRAP | PTADDRESSCAPS_CLAMP);
    // The software device type is refused here just as it is when a device is created.
    EXPECT_EQ(system->GetDeviceCaps(0, DEVTYPE_SW, &caps), GFXERR_INVALIDCALL);
}

struct CreateCase {
    const char* what;
    DeviceType type;
    uint32_t behavior;
    PresentParameters params;
    Result expected;
};

// Sets only the size and the format of the back buffer; all other fields keep the defaults of the
// structure.
PresentParameters Windowed(uint32_t w, uint32_t h, Format f)
{
    PresentParameters p;
    p.backBufferWidth = w;
    p.backBufferHeight = h;
    p.backBufferFormat = f;
    return p;
}

// Works on a copy, so one base set of parameters can serve many cases. The change is a plain
// function pointer, which means the lambdas passed in cannot capture anything.
PresentParameters With(PresentParameters p, void (*change)(PresentParameters&))
{
    change(p);
    return p;
}

// Exactly one kind of vertex processing must be chosen: none and two are both refused. A size of 0
// x 0 fails because there is no window to take a size from. A full-screen size must be one of the
// adapter's modes, which 1000 x 700 is not, while a window may be 320 x 200.
TEST_F(SystemTest, CreateDeviceChecksTypeFlagsAndParameters)
{
    const PresentParameters ok = Windowed(320, 200, FMT_X8R8G8B8);
    const CreateCase cases[] = {
        {"hal, mixed", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING | CREATE_MULTITHREADED, ok, RESULT_OK},
        {"hal, software", DEVTYPE_HAL, CREATE_SOFTWARE_VERTEXPROCESSING, ok, RESULT_OK},
        {"reference", DEVTYPE_REF, CREATE_SOFTWARE_VERTEXPROCESSING, ok, RESULT_OK},
        {"software type", DEVTYPE_SW, CREATE_SOFTWARE_VERTEXPROCESSING, ok, GFXERR_INVALIDCALL},
        {"no processing", DEVTYPE_HAL, CREATE_MULTITHREADED, ok, GFXERR_INVALIDCALL},
        {"two processings", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING | CREATE_SOFTWARE_VERTEXPROCESSING, ok,
         GFXERR_INVALIDCALL},
        {"no size, no window", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING, Windowed(0, 0, FMT_X8R8G8B8),
         GFXERR_INVALIDCALL},
        {"too large", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING, Windowed(8192, 200, FMT_X8R8G8B8),
         GFXERR_INVALIDCALL},
        {"16-bit 4444 back buffer", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING, Windowed(32, 32, FMT_A4R4G4B4),
         GFXERR_INVALIDCALL},
        {"multisampled", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING,
         With(ok, [](PresentParameters& p) { p.multiSampleType = static_cast<MultiSampleType>(2); }),
         GFXERR_INVALIDCALL},
        {"automatic depth", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING,
         With(ok, [](PresentParameters& p) { p.enableAutoDepthStencil = true, p.autoDepthStencilFormat = FMT_D16; }),
         GFXERR_INVALIDCALL},
        {"full screen 1280 x 720", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING,
         With(Windowed(1280, 720, FMT_R5G6B5), [](PresentParameters& p) { p.windowed = false; }), RESULT_OK},
        {"full screen, no such mode", DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING,
         With(Windowed(1000, 700, FMT_X8R8G8B8), [](PresentParameters& p) { p.windowed = false; }),
         GFXERR_INVALIDCALL},
    };
    for (const CreateCase& c : cases) {
        // The device may write into the parameters, so each case hands over its own copy.
        PresentParameters p = c.params;
        GfxRef<GfxDevice> device;
        EXPECT_EQ(system->CreateDevice(0, c.type, nullptr, c.behavior, &p, device.Put()), c.expected) << c.what;
        // A failed creation must leave the pointer empty, so callers can test either the result or
        // the pointer.
        EXPECT_EQ(static_cast<bool>(device), c.expected == RESULT_OK) << c.what;
    }
}

// Creation fills in what was left open: an unknown format becomes the desktop's and a back buffer
// count of 0 becomes 1. The caller's structure is updated, not just the device.
TEST_F(SystemTest, WindowedUnknownFormatTakesTheDesktopFormat)
{
    PresentParameters p = Windowed(64, 48, FMT_UNKNOWN);
    p.backBufferCount = 0;
    GfxRef<GfxDevice> device;
    ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &p, device.Put()),
              RESULT_OK);
    EXPECT_EQ(p.backBufferFormat, FMT_X8R8G8B8);
    EXPECT_EQ(p.backBufferCount, 1u);
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put()), RESULT_OK);
    SurfaceDesc desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 48u);
    EXPECT_EQ(desc.format, FMT_X8R8G8B8);
    // The implicit back buffer counts as a render target, which is why it can be bound again by
    // hand after another target.
    EXPECT_EQ(desc.usage, USAGE_RENDERTARGET);
}

// ---- Resources ----------------------------------------------------------------------

class ResourceTest : public DeviceTest {};

// The arguments of one texture creation in the order of the call, with the result it must give.
struct TextureCase {
    const char* what;
    uint32_t width, height, levels, usage;
    Format format;
    Pool pool;
    Result expected;
};

// Render targets and dynamic textures must be in the default pool; managed ones of either kind are
// refused. A 16 x 16 texture has the five levels 16, 8, 4, 2 and 1, so asking for six fails. The
// width limit is inclusive: 4096 passes and 4097 does not.
TEST_F(ResourceTest, TextureCreationRules)
{
    const TextureCase cases[] = {
        {"managed", 128, 64, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_OK},
        {"not a power of two", 100, 60, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_OK},
        {"render target", 64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, RESULT_OK},
        {"dynamic, default pool", 16, 16, 1, USAGE_DYNAMIC, FMT_R5G6B5, POOL_DEFAULT, RESULT_OK},
        {"system memory", 16, 16, 1, 0, FMT_A4R4G4B4, POOL_SYSTEMMEM, RESULT_OK},
        {"largest", 4096, 16, 1, 0, FMT_X4R4G4B4, POOL_MANAGED, RESULT_OK},
        {"zero width", 0, 16, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"too wide", 4097, 16, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"depth format", 16, 16, 1, 0, FMT_D16, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"compressed", 16, 16, 1, 0, FMT_DXT1, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"render target, managed", 16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"dynamic, managed", 16, 16, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"depth usage", 16, 16, 1, USAGE_DEPTHSTENCIL, FMT_A8R8G8B8, POOL_DEFAULT, GFXERR_INVALIDCALL},
        {"too many levels", 16, 16, 6, 0, FMT_A8R8G8B8, POOL_MANAGED, GFXERR_INVALIDCALL},
        {"bad pool", 16, 16, 1, 0, FMT_A8R8G8B8, static_cast<Pool>(9), GFXERR_INVALIDCALL},
    };
    for (const TextureCase& c : cases) {
        GfxRef<GfxTexture> t;
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, t.Put()), c.expected)
            << c.what;
        // As with devices, a refused creation hands out no object.
        EXPECT_EQ(static_cast<bool>(t), c.expected == RESULT_OK) << c.what;
    }
}

// A level count of 0 asks for the full chain. It runs until both sides are 1: 64 halves six times,
// which makes seven levels, while the height reaches 1 at level 4 and stays there.
TEST_F(ResourceTest, FullChainHalvesEachLevel)
{
    GfxRef<GfxTexture> t;
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, t.Put()), RESULT_OK);
    ASSERT_EQ(t->GetLevelCount(), 7u);
    const uint32_t widths[] = {64, 32, 16, 8, 4, 2, 1}, heights[] = {16, 8, 4, 2, 1, 1, 1};
    for (uint32_t level = 0; level < 7; ++level) {
        SurfaceDesc d{};
        ASSERT_EQ(t->GetLevelDesc(level, &d), RESULT_OK);
        EXPECT_EQ(d.width, widths[level]);
        EXPECT_EQ(d.height, heights[level]);
        EXPECT_EQ(d.type, RTYPE_TEXTURE);
    }
    SurfaceDesc d{};
    // Levels count from 0, so with seven of them level 7 is the first invalid one.
    EXPECT_EQ(t->GetLevelDesc(7, &d), GFXERR_INVALIDCALL);
}

// Plain surfaces are refused in the managed pool and in the depth format. Colour targets likewise
// take no depth format, and depth surfaces take D16 but neither D24S8 nor a colour format.
// Multisampling is refused for a render target as it is for a device.
TEST_F(ResourceTest, SurfaceAndBufferCreationRules)
{
    GfxRef<GfxSurface> s;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(32, 32, FMT_R5G6B5, POOL_DEFAULT, s.Put()), RESULT_OK);
    EXPECT_EQ(device->CreateOffscreenPlainSurface(32, 32, FMT_R5G6B5, POOL_MANAGED, s.Put()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateOffscreenPlainSurface(32, 32, FMT_D16, POOL_DEFAULT, s.Put()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateRenderTarget(32, 32, FMT_D16, MULTISAMPLE_NONE, 0, true, s.Put()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateRenderTarget(32, 32, FMT_X8R8G8B8, static_cast<MultiSampleType>(4), 0, true, s.Put()),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(1280, 720, FMT_D16, MULTISAMPLE_NONE, 0, true, s.Put()), RESULT_OK);
    EXPECT_EQ(device->CreateDepthStencilSurface(32, 32, FMT_D24S8, MULTISAMPLE_NONE, 0, true, s.Put()),
              GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(32, 32, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, s.Put()),
              GFXERR_INVALIDCALL);

    GfxRef<GfxVertexBuffer> vb;
    // 256 * 52 = 13312 bytes, and the length must read back exactly, without rounding.
    EXPECT_EQ(device->CreateVertexBuffer(256 * 52, USAGE_DYNAMIC | USAGE_WRITEONLY, 0x444, POOL_DEFAULT, vb.Put()),
              RESULT_OK);
    EXPECT_EQ(vb->GetLength(), 256u * 52);
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, POOL_DEFAULT, vb.Put()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexBuffer(10, 0, 0x444, POOL_DEFAULT, vb.Put()), GFXERR_INVALIDCALL);  // < one vertex
    // The same rule as for textures: dynamic and managed exclude each other.
    EXPECT_EQ(device->CreateVertexBuffer(64, USAGE_DYNAMIC, 0, POOL_MANAGED, vb.Put()), GFXERR_INVALIDCALL);
}

TEST_F(ResourceTest, LocksHandOutRowsAndRefuseASecondLock)
{
    GfxRef<GfxTexture> t;
    ASSERT_EQ(device->CreateTexture(10, 4, 1, 0, FMT_R5G6B5, POOL_MANAGED, t.Put()), RESULT_OK);
    LockedRect whole{}, part{}, again{};
    ASSERT_EQ(t->LockRect(0, &whole, nullptr, 0), RESULT_OK);
    EXPECT_EQ(whole.pitch, 20);  // 10 pixels of 2 bytes, a multiple of 4
    // One lock at a time for each level. Even a lock of the same area is refused until the first
    // one is released.
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), GFXERR_INVALIDCALL);
    GfxRef<GfxSurface> level;
    ASSERT_EQ(t->GetSurfaceLevel(0, level.Put()), RESULT_OK);
    EXPECT_EQ(level->LockRect(&again, nullptr, 0), GFXERR_INVALIDCALL);  // the level is the same surface
    ASSERT_EQ(t->UnlockRect(0), RESULT_OK);
    // Unlocking is not idempotent: without a lock in force it is an error.
    EXPECT_EQ(t->UnlockRect(0), GFXERR_INVALIDCALL);

    // The rectangle is left, top, right, bottom, with right and bottom exclusive. Its first pixel
    // lies 1 row of 20 bytes and 2 pixels of 2 bytes into the surface, at byte 24. Comparing with
    // the pointer of the earlier lock also shows that the storage has not moved.
    const Rect r{2, 1, 6, 3};
    ASSERT_EQ(level->LockRect(&part, &r, 0), RESULT_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part.bits), static_cast<uint8_t*>(whole.bits) + 1 * 20 + 2 * 2);
    ASSERT_EQ(level->UnlockRect(), RESULT_OK);

    // In turn: one pixel past the right edge of 10, a negative left edge, no width at all, and a
    // bottom above the top. An empty rectangle is thus an error and not a lock of nothing.
    const Rect outside[] = {{0, 0, 11, 4}, {-1, 0, 2, 2}, {3, 3, 3, 4}, {0, 2, 5, 1}};
    for (const Rect& o : outside)
        EXPECT_EQ(level->LockRect(&part, &o, 0), GFXERR_INVALIDCALL);
}

// In the default pool a texture locks only if it is dynamic; neither a render target nor a plain
// texture does. For render target surfaces the flag before the output pointer decides, and the
// depth surface made with that flag false is refused too.
TEST_F(ResourceTest, OnlyLockableResourcesLock)
{
    LockedRect l{};
    GfxRef<GfxTexture> target, dynamic, plainDefault;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.Put()), RESULT_OK);
    EXPECT_EQ(target->LockRect(0, &l, nullptr, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, plainDefault.Put()), RESULT_OK);
    EXPECT_EQ(plainDefault->LockRect(0, &l, nullptr, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, dynamic.Put()), RESULT_OK);
    EXPECT_EQ(dynamic->LockRect(0, &l, nullptr, 0), RESULT_OK);

    GfxRef<GfxSurface> lockable, fixed, depth;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, lockable.Put()), RESULT_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 8, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, fixed.Put()), RESULT_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()), RESULT_OK);
    EXPECT_EQ(lockable->LockRect(&l, nullptr, 0), RESULT_OK);
    EXPECT_EQ(fixed->LockRect(&l, nullptr, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(depth->LockRect(&l, nullptr, 0), GFXERR_INVALIDCALL);

    // The back buffer locks only when the device was made with a lockable one.
    EXPECT_EQ(backBuffer->LockRect(&l, nullptr, 0), RESULT_OK);
    EXPECT_EQ(backBuffer->UnlockRect(), RESULT_OK);
    // Creates the device again without the lockable flag; the fixture's back buffer then belongs
    // to the new device.
    Recreate(32, 32, FMT_X8R8G8B8, 0);
    EXPECT_EQ(backBuffer->LockRect(&l, nullptr, 0), GFXERR_INVALIDCALL);
}

TEST_F(ResourceTest, VertexBufferLocks)
{
    GfxRef<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(100, USAGE_DYNAMIC, 0, POOL_DEFAULT, vb.Put()), RESULT_OK);
    void* whole = nullptr;
    void* part = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &whole, LOCK_DISCARD), RESULT_OK);
    EXPECT_EQ(vb->Lock(0, 0, &part, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(vb->Unlock(), RESULT_OK);
    EXPECT_EQ(vb->Unlock(), GFXERR_INVALIDCALL);
    // 40 + 60 = 100 reaches exactly the end of the buffer. One byte more is refused below, and so
    // is starting at 100, even with a size of 0, because nothing is left to lock.
    ASSERT_EQ(vb->Lock(40, 60, &part, 0), RESULT_OK);
    // The address is compared with the one from the discarding lock, so that flag must not move
    // the buffer's memory.
    EXPECT_EQ(static_cast<uint8_t*>(part), static_cast<uint8_t*>(whole) + 40);
    vb->Unlock();
    EXPECT_EQ(vb->Lock(40, 61, &part, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(100, 0, &part, 0), GFXERR_INVALIDCALL);
}

TEST_F(ResourceTest, ReferencesAreCountedOnOwners)
{
    GfxRef<GfxTexture> t;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, FMT_A8R8G8B8, POOL_MANAGED, t.Put()), RESULT_OK);
    // The texture holds the device; a level counts on its texture.
    const uint32_t deviceRefs = device->AddRef() - 1;
    // AddRef returns the new count, so one less is the count before the call, and this release
    // restores it. The same pair is used below wherever a count is only read.
    device->Release();
    // A raw pointer, so that the value returned by its Release can be checked directly.
    GfxSurface* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &level), RESULT_OK);
    // The test holds one reference and the level adds one to the same counter, which makes 2; this
    // call makes it 3. Releasing the level therefore reports the texture's remaining count of 1.
    EXPECT_EQ(t->AddRef(), 3u);
    EXPECT_EQ(t->Release(), 2u);
    EXPECT_EQ(level->Release(), 1u);
    t.Reset();
    // The last reference to the texture is gone, and with it the one reference the texture held on
    // the device.
    EXPECT_EQ(device->AddRef() - 1, deviceRefs - 1);
    device->Release();

    // The back buffer counts on the device.
    const uint32_t before = device->AddRef() - 1;
    device->Release();
    GfxRef<GfxSurface> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, BACKBUFFER_TYPE_MONO, back.Put()), RESULT_OK);
    // Fetching the back buffer raises the device's count by one, so a surface someone still holds
    // keeps the device alive.
    EXPECT_EQ(device->AddRef() - 1, before + 1);
    device->Release();
}

// Binding does not keep a resource alive. When the last outside reference goes, the device forgets
// the binding instead of pointing at a dead object, and a clear then fails until a new target is
// set.
TEST_F(ResourceTest, ReleasedResourcesAreUnbound)
{
    GfxRef<GfxTexture> target;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target.Put()), RESULT_OK);
    GfxRef<GfxSurface> level, depth;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Put()), RESULT_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level.Get()), RESULT_OK);
    ASSERT_EQ(device->SetTexture(1, target.Get()), RESULT_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()), RESULT_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), RESULT_OK);
    // The level is a reference to its texture, so both have to be dropped before the render target
    // is really gone.
    level.Reset();
    target.Reset();
    depth.Reset();
    GfxRef<GfxSurface> current;
    EXPECT_EQ(device->GetRenderTarget(0, current.Put()), GFXERR_NOTFOUND);
    EXPECT_EQ(device->GetDepthStencilSurface(current.Put()), GFXERR_NOTFOUND);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer.Get()), RESULT_OK);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0), RESULT_OK);
}

// The figure is given in whole mebibytes. A 512 x 512 texture of 4 bytes a pixel takes 1,048,576
// bytes, exactly one of them, so the change shows without any rounding.
TEST_F(ResourceTest, AvailableTextureMemoryFollowsAllocations)
{
    const uint32_t before = device->GetAvailableTextureMem();
    EXPECT_EQ(before % (1u << 20), 0u);
    GfxRef<GfxTexture> t;
    ASSERT_EQ(device->CreateTexture(512, 512, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, t.Put()), RESULT_OK);
    EXPECT_EQ(device->GetAvailableTextureMem(), before - (1u << 20));
    GfxRef<GfxTexture> system;
    ASSERT_EQ(device->CreateTexture(512, 512, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, system.Put()), RESULT_OK);
    // Unchanged, because a texture in system memory does not count against texture memory.
    EXPECT_EQ(device->GetAvailableTextureMem(), before - (1u << 20));
    t.Reset();
    EXPECT_EQ(device->GetAvailableTextureMem(), before);
}

TEST_F(ResourceTest, EventQueryIsReachedAtOnce)
{
    // With a null output the call only asks whether this kind of query is supported.
    EXPECT_EQ(device->CreateQuery(QUERYTYPE_EVENT, nullptr), RESULT_OK);
    EXPECT_EQ(device->CreateQuery(static_cast<QueryType>(4), nullptr), GFXERR_NOTAVAILABLE);
    GfxRef<GfxQuery> q;
    ASSERT_EQ(device->CreateQuery(QUERYTYPE_EVENT, q.Put()), RESULT_OK);
    // An event marks a single point, so it can be ended but not begun.
    EXPECT_EQ(q->Issue(ISSUE_BEGIN), GFXERR_INVALIDCALL);
    ASSERT_EQ(q->Issue(ISSUE_END), RESULT_OK);
    uint32_t reached = 0;
    EXPECT_EQ(q->GetData(&reached, 4, GETDATA_FLUSH), RESULT_OK);
    EXPECT_EQ(reached, 1u);
    // The size must fit the 4-byte answer. A smaller buffer is refused and not filled in part.
    EXPECT_EQ(q->GetData(&reached, 2, GETDATA_FLUSH), GFXERR_INVALIDCALL);
    // After a loss even a poll without a buffer reports the lost device, so a loop that waits for
    // the event gets an error it can act on.
    device->ForceLoss(0);
    EXPECT_EQ(q->GetData(nullptr, 0, GETDATA_FLUSH), GFXERR_DEVICELOST);
}

// ---- States ---------------------------------------------------------------------------

class StateTest : public DeviceTest {};

TEST_F(StateTest, DefaultsAreTheDeviceDefaults)
{
    struct Default {
        uint32_t state, value;
    };
    // 0x3F800000 is 1.0f as bits, since render states carry floats in an integer. State 0 has no
    // name here but can still be read and is 0.
    const Default renderDefaults[] = {
        {RS_ZENABLE, ZB_FALSE},      {RS_ZWRITEENABLE, 1},         {RS_ALPHATESTENABLE, 0},
        {RS_SRCBLEND, BLEND_ONE},    {RS_DESTBLEND, BLEND_ZERO},   {RS_CULLMODE, CULL_CCW},
        {RS_ZFUNC, CMP_LESSEQUAL},   {RS_ALPHAFUNC, CMP_ALWAYS},   {RS_ALPHABLENDENABLE, 0},
        {RS_LIGHTING, 1},            {RS_FOGEND, 0x3F800000},      {RS_COLORWRITEENABLE, 0xF},
        {RS_BLENDOP, BLENDOP_ADD},   {RS_SEPARATEALPHABLENDENABLE, 0}, {RS_SRCBLENDALPHA, BLEND_ONE},
        {RS_DESTBLENDALPHA, BLEND_ZERO}, {RS_BLENDOPALPHA, BLENDOP_ADD}, {RS_TEXTUREFACTOR, 0xFFFFFFFF},
        {RS_LASTPIXEL, 1},           {0, 0},                       {RS_SHADEMODE, SHADE_GOURAUD},
    };
    for (const Default& d : renderDefaults) {
        // Preset to a value no default has, so a getter that succeeds without writing is caught.
        uint32_t v = 0xDEADBEEF;
        ASSERT_EQ(device->GetRenderState(d.state, &v), RESULT_OK);
        EXPECT_EQ(v, d.value) << "render state " << d.state;
    }
    // Stage 0 starts out modulating the texture with the incoming colour, while stage 3 below is
    // disabled. By default a stage uses the coordinate set with its own number.
    const Default stage0[] = {{TSS_COLOROP, TOP_MODULATE}, {TSS_COLORARG1, TA_TEXTURE}, {TSS_COLORARG2, TA_CURRENT},
                              {TSS_ALPHAOP, TOP_SELECTARG1}, {TSS_TEXCOORDINDEX, 0}};
    for (const Default& d : stage0) {
        uint32_t v = 0;
        device->GetTextureStageState(0, d.state, &v);
        EXPECT_EQ(v, d.value) << "stage state " << d.state;
    }
    uint32_t v = 0;
    device->GetTextureStageState(3, TSS_COLOROP, &v);
    EXPECT_EQ(v, TOP_DISABLE);
    device->GetTextureStageState(3, TSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    const Default sampler[] = {{SAMP_ADDRESSU, TADDRESS_WRAP}, {SAMP_MAGFILTER, TEXF_POINT},
                               {SAMP_MINFILTER, TEXF_POINT},   {SAMP_MIPFILTER, TEXF_NONE},
                               {SAMP_MAXANISOTROPY, 1}};
    for (const Default& d : sampler) {
        // Sampler 2 is read, and not the first one, to show that the defaults are not limited to
        // sampler 0.
        device->GetSamplerState(2, d.state, &v);
        EXPECT_EQ(v, d.value) << "sampler state " << d.state;
    }
}

// The device stores state values without judging them: numbers with no meaning to it are kept too.
// Only an index at or beyond the count is refused.
TEST_F(StateTest, EveryStateNumberIsKeptAndOthersRefused)
{
    for (uint32_t s = 0; s < RS_COUNT; ++s)
        ASSERT_EQ(device->SetRenderState(s, s * 7919u), RESULT_OK) << s;
    // A second loop reads back after all writes are done. Reading right after each write would
    // miss two states sharing one place; the multiples of 7919 make such a mix-up visible.
    for (uint32_t s = 0; s < RS_COUNT; ++s) {
        uint32_t v = 0;
        ASSERT_EQ(device->GetRenderState(s, &v), RESULT_OK);
        EXPECT_EQ(v, s * 7919u);
    }
    uint32_t v = 0;
    EXPECT_EQ(device->SetRenderState(RS_COUNT, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(RS_COUNT, &v), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(RS_ZENABLE, nullptr), GFXERR_INVALIDCALL);

    // The value encodes stage and state, for example 205 for stage 2 and state 5. A mix-up between
    // stages or states thus reads back as a different number.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        for (uint32_t s = 0; s < TSS_COUNT; ++s)
            ASSERT_EQ(device->SetTextureStageState(stage, s, stage * 100 + s), RESULT_OK);
        for (uint32_t s = 0; s < SAMP_COUNT; ++s)
            ASSERT_EQ(device->SetSamplerState(stage, s, stage * 1000 + s), RESULT_OK);
    }
    for (uint32_t stage = 0; stage < 4; ++stage) {
        for (uint32_t s = 0; s < TSS_COUNT; ++s) {
            device->GetTextureStageState(stage, s, &v);
            EXPECT_EQ(v, stage * 100 + s);
        }
        for (uint32_t s = 0; s < SAMP_COUNT; ++s) {
            device->GetSamplerState(stage, s, &v);
            EXPECT_EQ(v, stage * 1000 + s);
        }
    }
    // Four stages and four samplers exist, numbered 0 to 3, so 4 is the first refused index, even
    // for unbinding a texture.
    EXPECT_EQ(device->SetTextureStageState(4, TSS_COLOROP, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, TSS_COUNT, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(4, SAMP_MAGFILTER, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, SAMP_COUNT, 1), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(4, nullptr), GFXERR_INVALIDCALL);
}

TEST_F(StateTest, TransformsAreKeptPerSlot)
{
    Matrix m{};
    // Fills the matrix with 1 to 16 row by row, so m[1][2] is 7. All elements differ, and a
    // transposed copy would not compare equal.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    // Covers the first and the last slot of the texture and world ranges, next to the view and the
    // projection. Each slot is checked for identity just before it is set, so a matrix leaking in
    // from a slot set earlier would show.
    for (TransformState s : {TS_VIEW, TS_PROJECTION, TS_TEXTURE0, static_cast<TransformState>(TS_TEXTURE0 + 7),
                             TS_WORLD, static_cast<TransformState>(TS_WORLD + 255)}) {
        Matrix got{};
        ASSERT_EQ(device->GetTransform(s, &got), RESULT_OK);
        EXPECT_EQ(got.m[0][0], 1.0f);  // identity before any set
        EXPECT_EQ(got.m[0][1], 0.0f);
        ASSERT_EQ(device->SetTransform(s, &m), RESULT_OK);
        ASSERT_EQ(device->GetTransform(s, &got), RESULT_OK);
        EXPECT_EQ(std::memcmp(&got, &m, sizeof m), 0);
    }
    // Numbers that name no slot. They must be refused and not used as an index into the stored
    // matrices.
    for (uint32_t bad : {0u, 1u, 4u, 15u, 24u, 255u, 512u})
        EXPECT_EQ(device->SetTransform(static_cast<TransformState>(bad), &m), GFXERR_INVALIDCALL) << bad;
    EXPECT_EQ(device->SetTransform(TS_VIEW, nullptr), GFXERR_INVALIDCALL);
}

TEST_F(StateTest, TargetsAndViewport)
{
    Viewport vp{};
    // Without any call the viewport covers the whole target and the full depth range.
    ASSERT_EQ(device->GetViewport(&vp), RESULT_OK);
    EXPECT_EQ(vp.width, width);
    EXPECT_EQ(vp.maxZ, 1.0f);
    // A very small but nonzero near depth is legal, since only the order of the two depths and the
    // range from 0 to 1 are checked.
    const Viewport inside{8, 8, 16, 16, 1.0e-25f, 1.0f};
    EXPECT_EQ(device->SetViewport(&inside), RESULT_OK);
    // In turn: 60 + 8 = 68 runs past the right edge, the width is zero, the near depth lies behind
    // the far one, and the far depth exceeds 1.
    const Viewport outside[] = {{60, 0, 8, 8, 0.0f, 1.0f}, {0, 0, 0, 8, 0.0f, 1.0f}, {0, 0, 8, 8, 0.5f, 0.2f},
                                {0, 0, 8, 8, 0.0f, 2.0f}};
    for (const Viewport& o : outside)
        EXPECT_EQ(device->SetViewport(&o), GFXERR_INVALIDCALL);

    GfxRef<GfxSurface> plain, depth, current;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, FMT_A8R8G8B8, POOL_DEFAULT, plain.Put()), RESULT_OK);
    EXPECT_EQ(device->SetRenderTarget(0, plain.Get()), GFXERR_INVALIDCALL);  // not a render target
    // There is a single colour target, index 0. It can be replaced but not removed, so null is
    // refused, whereas null is how the depth surface is taken off at the end.
    EXPECT_EQ(device->SetRenderTarget(1, backBuffer.Get()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->SetDepthStencilSurface(plain.Get()), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->GetDepthStencilSurface(current.Put()), GFXERR_NOTFOUND);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()), RESULT_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth.Get()), RESULT_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(current.Put()), RESULT_OK);
    // The getters return the very object that was bound, not a copy or a wrapper, so pointers can
    // be compared.
    EXPECT_EQ(current.Get(), depth.Get());
    ASSERT_EQ(device->GetRenderTarget(0, current.Put()), RESULT_OK);
    EXPECT_EQ(current.Get(), backBuffer.Get());
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), RESULT_OK);
}

// ---- Copies ------------------------------------------------------------------------------

class CopyTest : public DeviceTest {
protected:
    // A failed creation is reported but still returns, with an empty reference for the caller.
    GfxRef<GfxSurface> Plain(uint32_t w, uint32_t h, Format f, Pool pool)
    {
        GfxRef<GfxSurface> s;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, f, pool, s.Put()), RESULT_OK);
        return s;
    }
    // Gives each pixel the value base + 16 * y + x, so a copied pixel tells where it came from as
    // long as the surface is at most 16 wide. It writes 32-bit values and therefore needs a 32-bit
    // format. Rows are found through the pitch, which may be larger than the width.
    void Fill(GfxSurface* s, uint32_t argbBase)
    {
        LockedRect l{};
        ASSERT_EQ(s->LockRect(&l, nullptr, 0), RESULT_OK);
        SurfaceDesc d{};
        s->GetDesc(&d);
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] = argbBase + y * 16 + x;
        s->UnlockRect();
    }
};

TEST_F(CopyTest, UpdateTextureCopiesTheDirtyRegionOnly)
{
    GfxRef<GfxTexture> source, dest;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, source.Put()), RESULT_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, dest.Put()), RESULT_OK);
    // A lock without flags marks the whole level as changed; LOCK_NO_DIRTY_UPDATE writes the
    // pixels but leaves the record of changes alone.
    const auto paint = [](GfxTexture* t, uint32_t flags, uint32_t argb) {
        LockedRect l{};
        ASSERT_EQ(t->LockRect(0, &l, nullptr, flags), RESULT_OK);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] = argb;
        t->UnlockRect(0);
    };
    paint(source.Get(), 0, 0xFF112233);
    // Copies all 64 pixels and clears the record, so the next update starts with nothing to copy.
    ASSERT_EQ(device->UpdateTexture(source.Get(), dest.Get()), RESULT_OK);
    paint(source.Get(), LOCK_NO_DIRTY_UPDATE, 0xFF445566);
    // Covers x 2 to 3 and y 3 to 4, as right and bottom are exclusive. The whole source is new by
    // now, but just these four pixels may arrive.
    const Rect dirty{2, 3, 4, 5};
    ASSERT_EQ(source->AddDirtyRect(&dirty), RESULT_OK);
    ASSERT_EQ(device->UpdateTexture(source.Get(), dest.Get()), RESULT_OK);
    LockedRect l{};
    ASSERT_EQ(dest->LockRect(0, &l, nullptr, LOCK_READONLY), RESULT_OK);
    const auto at = [&](uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(l.bits) + y * l.pitch)[x];
    };
    // Two corners inside the rectangle carry the new colour. The pixel just right of it and the
    // one just below keep the old one, which pins down both exclusive edges.
    EXPECT_EQ(at(2, 3), 0xFF445566u);
    EXPECT_EQ(at(3, 4), 0xFF445566u);
    EXPECT_EQ(at(4, 4), 0xFF112233u);
    EXPECT_EQ(at(2, 5), 0xFF112233u);
    dest->UnlockRect(0);

    GfxRef<GfxTexture> other;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_R5G6B5, POOL_SYSTEMMEM, other.Put()), RESULT_OK);
    EXPECT_EQ(device->UpdateTexture(other.Get(), dest.Get()), GFXERR_INVALIDCALL);  // another format
    // The direction is fixed: from system memory to the default pool.
    EXPECT_EQ(device->UpdateTexture(dest.Get(), source.Get()), GFXERR_INVALIDCALL);  // the wrong way round
}

TEST_F(CopyTest, RenderTargetDataAndSurfaceUpdates)
{
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699, 1.0f, 0), RESULT_OK);
    // The copy goes to system memory and must have the target's exact size; the 8 x 8 surface
    // below is refused and not filled in part.
    GfxRef<GfxSurface> copy = Plain(width, height, FMT_A8R8G8B8, POOL_SYSTEMMEM);
    ASSERT_EQ(device->GetRenderTargetData(backBuffer.Get(), copy.Get()), RESULT_OK);
    EXPECT_EQ(ReadSurface(device.Get(), copy.Get()).At(5, 5), 0xFF336699u);
    GfxRef<GfxSurface> small = Plain(8, 8, FMT_A8R8G8B8, POOL_SYSTEMMEM);
    EXPECT_EQ(device->GetRenderTargetData(backBuffer.Get(), small.Get()), GFXERR_INVALIDCALL);

    Fill(small.Get(), 0xFF000000);
    GfxRef<GfxSurface> dest = Plain(16, 16, FMT_A8R8G8B8, POOL_DEFAULT);
    // A block of 4 x 2 pixels from (1, 2), placed at (10, 12). Source pixel (4, 3), with the value
    // 3 * 16 + 4 = 52, lands on (13, 13), and column 14 stays at 0.
    const Rect from{1, 2, 5, 4};
    const Point to{10, 12};
    ASSERT_EQ(device->UpdateSurface(small.Get(), &from, dest.Get(), &to), RESULT_OK);
    const Image image = ReadSurface(device.Get(), dest.Get());
    EXPECT_EQ(image.At(10, 12), 0xFF000000u + 2 * 16 + 1);
    EXPECT_EQ(image.At(13, 13), 0xFF000000u + 3 * 16 + 4);
    EXPECT_EQ(image.At(14, 13), 0u);
    // 13 + 4 = 17 is beyond the width of 16. The copy is refused, not clipped.
    const Point tooFar{13, 12};
    EXPECT_EQ(device->UpdateSurface(small.Get(), &from, dest.Get(), &tooFar), GFXERR_INVALIDCALL);
}

TEST_F(CopyTest, StretchRectWithPointAndLinearFilters)
{
    GfxRef<GfxSurface> source, dest;
    ASSERT_EQ(device->CreateRenderTarget(2, 1, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, source.Put()), RESULT_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 1, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, dest.Put()), RESULT_OK);
    LockedRect l{};
    ASSERT_EQ(source->LockRect(&l, nullptr, 0), RESULT_OK);
    static_cast<uint32_t*>(l.bits)[0] = 0xFF000000;
    static_cast<uint32_t*>(l.bits)[1] = 0xFFFFFFFF;
    source->UnlockRect();
    // Each source pixel covers four destination pixels, so point sampling switches colour exactly
    // between x = 3 and x = 4.
    ASSERT_EQ(device->StretchRect(source.Get(), nullptr, dest.Get(), nullptr, TEXF_POINT), RESULT_OK);
    Image image = ReadSurface(device.Get(), dest.Get());
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(image.At(x, 0), x < 4 ? 0xFF000000u : 0xFFFFFFFFu) << x;
    ASSERT_EQ(device->StretchRect(source.Get(), nullptr, dest.Get(), nullptr, TEXF_LINEAR), RESULT_OK);
    image = ReadSurface(device.Get(), dest.Get());
    // Destination pixel x samples source position (x + 0.5) / 4 - 0.5, clamped.
    const uint32_t grey[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    // For x = 2 the position is 2.5 / 4 - 0.5 = 0.125, and 0.125 * 255 = 31.9 rounds to 32. The
    // first two and last two pixels fall outside the centres of the source pixels and take the
    // edge colour.
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(image.At(x, 0), 0xFF000000u | grey[x] * 0x010101u) << x;

    GfxRef<GfxSurface> system = Plain(8, 1, FMT_A8R8G8B8, POOL_SYSTEMMEM);
    EXPECT_EQ(device->StretchRect(system.Get(), nullptr, dest.Get(), nullptr, TEXF_POINT), GFXERR_INVALIDCALL);
    // The first two share columns 2 and 3, which is refused within one surface. The first and the
    // last only touch at x = 4, and as the right edge is exclusive, that is no overlap.
    const Rect left{0, 0, 4, 1}, overlapping{2, 0, 6, 1}, right{4, 0, 8, 1};
    EXPECT_EQ(device->StretchRect(dest.Get(), &left, dest.Get(), &overlapping, TEXF_POINT), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(dest.Get(), &left, dest.Get(), &right, TEXF_POINT), RESULT_OK);
    EXPECT_EQ(device->StretchRect(source.Get(), nullptr, dest.Get(), nullptr, TEXF_ANISOTROPIC), GFXERR_INVALIDCALL);
}

TEST_F(CopyTest, ColorFillPacksTheColourPerFormat)
{
    struct Case {
        Format format;
        uint32_t pixel;  // 0x80FF8040 as stored
    };
    // Channels are cut to their top bits. For R5G6B5, FF, 80 and 40 become 31, 32 and 8, and 31 <<
    // 11 | 32 << 5 | 8 is 0xFC08. Unused X bits are stored as ones, which is why 0x80 turns into
    // 0xFF in the second case.
    const Case cases[] = {{FMT_A8R8G8B8, 0x80FF8040}, {FMT_X8R8G8B8, 0xFFFF8040}, {FMT_A4R4G4B4, 0x8F84},
                          {FMT_X4R4G4B4, 0xFF84},     {FMT_R5G6B5, 0xFC08},       {FMT_A1R5G5B5, 0xFE08},
                          {FMT_X1R5G5B5, 0xFE08}};
    for (const Case& c : cases) {
        GfxRef<GfxSurface> s = Plain(3, 2, c.format, POOL_DEFAULT);
        // Leaves out column 0, so each row holds one untouched pixel beside the filled ones.
        const Rect r{1, 0, 3, 2};
        ASSERT_EQ(device->ColorFill(s.Get(), &r, 0x80FF8040), RESULT_OK);
        LockedRect l{};
        ASSERT_EQ(s->LockRect(&l, nullptr, 0), RESULT_OK);
        // The second row is read, so a fill that ignores the pitch or stops after one row is
        // caught.
        const uint8_t* row = static_cast<const uint8_t*>(l.bits) + l.pitch;
        // Both start at zero because the 16-bit formats copy only two bytes into them.
        uint32_t first = 0, filled = 0;
        const size_t bytes = c.format == FMT_A8R8G8B8 || c.format == FMT_X8R8G8B8 ? 4 : 2;
        std::memcpy(&first, row, bytes);
        std::memcpy(&filled, row + bytes, bytes);
        EXPECT_EQ(first, 0u) << "format " << c.format;
        EXPECT_EQ(filled, c.pixel) << "format " << c.format;
        s->UnlockRect();
    }
    GfxRef<GfxSurface> system = Plain(3, 2, FMT_A8R8G8B8, POOL_SYSTEMMEM);
    // The fill works in the default pool only; a surface in system memory has to be written
    // through a lock.
    EXPECT_EQ(device->ColorFill(system.Get(), nullptr, 0), GFXERR_INVALIDCALL);
}

// ---- Scenes, clears and draws -----------------------------------------------------------

class DrawCallTest : public DeviceTest {};

// Draws are accepted only between the two scene calls, and presenting only outside them. Scenes do
// not nest, and ending one that was never begun is an error.
TEST_F(DrawCallTest, ScenesBracketDrawingAndPresent)
{
    // All zero: the triangle has no area, which is still a valid draw. Only the results of the
    // calls matter here.
    const Vertex tri[3] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    EXPECT_EQ(device->BeginScene(), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), RESULT_OK);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
    EXPECT_EQ(device->Present(nullptr), RESULT_OK);
}

TEST_F(DrawCallTest, ClearChecksFlagsAndDepth)
{
    // A clear that names nothing to clear is an error and not a call without effect.
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_STENCIL, 0, 1.0f, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0), GFXERR_INVALIDCALL);  // no depth surface
    // Two rectangles are announced but the pointer is null.
    EXPECT_EQ(device->Clear(2, nullptr, CLEAR_TARGET, 0, 1.0f, 0), GFXERR_INVALIDCALL);
    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(width, height, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()),
              RESULT_OK);
    device->SetDepthStencilSurface(depth.Get());
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0), RESULT_OK);
    // Depth must lie from 0 to 1; values outside are refused and not clamped.
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.5f, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, -0.1f, 0), GFXERR_INVALIDCALL);
    // Still refused with a depth surface bound, because D16 has no stencil bits.
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER | CLEAR_STENCIL, 0, 1.0f, 0), GFXERR_INVALIDCALL);
}

TEST_F(DrawCallTest, DrawsCheckLayoutAndRanges)
{
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    // Six vertices, enough for two separate triangles; the range checks below count against this
    // number.
    const Vertex tri[6] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(PT_LINESTRIP, 1, tri, sizeof(Vertex)), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(static_cast<PrimitiveType>(9), 1, tri, sizeof(Vertex)), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, 12), GFXERR_INVALIDCALL);  // stride below the vertex
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, nullptr, sizeof(Vertex)), GFXERR_INVALIDCALL);
    // Zero primitives succeed and draw nothing, so a caller with an empty batch needs no special
    // case.
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 0, tri, sizeof(Vertex)), RESULT_OK);
    device->SetFVF(FVF_XYZ | FVF_DIFFUSE);  // untransformed: through the vertex stage
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), RESULT_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, 12), GFXERR_INVALIDCALL);  // stride below the vertex
    // A vertex layout the device does not know can be set, but the draw that uses it fails.
    device->SetFVF(0x12345);
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), GFXERR_INVALIDCALL);
    device->SetFVF(kVertexFvf);

    GfxRef<GfxVertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof tri, USAGE_DYNAMIC | USAGE_WRITEONLY, kVertexFvf, POOL_DEFAULT,
                                         vb.Put()),
              RESULT_OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GFXERR_INVALIDCALL);  // no stream
    ASSERT_EQ(device->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex)), RESULT_OK);
    EXPECT_EQ(device->SetStreamSource(1, vb.Get(), 0, sizeof(Vertex)), GFXERR_INVALIDCALL);
    // Two triangles use exactly the six vertices. Starting at vertex 1, the same call would need a
    // seventh.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 2), RESULT_OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 1, 2), GFXERR_INVALIDCALL);  // past the end
    // A strip of n triangles reads n + 2 vertices, so four fit into six and five do not.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 4), RESULT_OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 5), GFXERR_INVALIDCALL);
    // Three times this count is 6,442,450,941, more than 32 bits hold. The range check must not
    // wrap and take it for a small number.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 0x7FFFFFFF), GFXERR_INVALIDCALL);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, LOCK_DISCARD), RESULT_OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GFXERR_INVALIDCALL);  // locked
    vb->Unlock();
    // Drawing from memory unbinds stream 0.
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), RESULT_OK);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
}

TEST_F(DrawCallTest, VertexBufferDrawMatchesDrawingFromMemory)
{
    // The two quads have edges on fractions of a pixel, so a difference in coordinates or rounding
    // between the two paths would change the picture.
    std::vector<Vertex> v;
    AppendQuad(&v, {3.5f, 5.5f, 40.5f, 30.5f, 0xFF8040C0});
    AppendQuad(&v, {20.0f, 17.25f, 60.5f, 61.0f, 0xFF20E080});
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawTriangles(v);
    const Image fromMemory = Frame();
    GfxRef<GfxVertexBuffer> vb;
    const uint32_t bytes = static_cast<uint32_t>(v.size() * sizeof(Vertex));
    // Room for one more vertex than is needed. The data goes in behind it and the draw starts at
    // vertex 1, which tests the start index along with the contents.
    ASSERT_EQ(device->CreateVertexBuffer(bytes + sizeof(Vertex), USAGE_WRITEONLY, kVertexFvf, POOL_MANAGED, vb.Put()),
              RESULT_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(sizeof(Vertex), bytes, &data, 0), RESULT_OK);
    std::memcpy(data, v.data(), bytes);
    vb->Unlock();
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex)), RESULT_OK);
    // Four triangles read the twelve vertices from 1 to 12, the last one ending exactly at the
    // buffer's end.
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 1, 4), RESULT_OK);
    ASSERT_EQ(device->EndScene(), RESULT_OK);
    EXPECT_EQ(Frame().argb, fromMemory.argb);
}

TEST_F(DrawCallTest, StripsAndFansDrawLikeLists)
{
    // Depth, w and texture coordinates are fixed, so the vertices differ only in position and
    // colour.
    const auto vertex = [](float x, float y, uint32_t c) { return Vertex{x, y, 0.5f, 1.0f, c, 0, 0}; };
    const Vertex a = vertex(4.3f, 6.1f, 0xFFFF0000), b = vertex(50.2f, 3.7f, 0xFF00FF00),
                 c = vertex(8.8f, 40.4f, 0xFF0000FF), d = vertex(58.9f, 55.5f, 0xFFFFFFFF),
                 e = vertex(20.5f, 62.0f, 0xFF808080);
    // Clears before each draw, so the returned pictures can be compared without traces of the
    // previous one.
    const auto draw = [&](const std::vector<Vertex>& v, PrimitiveType t) {
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        DrawTriangles(v, t);
        return Frame().argb;
    };
    // With culling on, a triangle with the wrong winding would vanish, so a strip that failed to
    // turn every second one would not match the list.
    device->SetRenderState(RS_CULLMODE, CULL_CCW);
    // A strip turns every second triangle, so all keep the winding of the first.
    EXPECT_EQ(draw({a, b, c, d, e}, PT_TRIANGLESTRIP), draw({a, b, c, c, b, d, c, d, e}, PT_TRIANGLELIST));
    // A fan keeps its first vertex: a, b, d and then a, d, e.
    EXPECT_EQ(draw({a, b, d, e}, PT_TRIANGLEFAN), draw({a, b, d, a, d, e}, PT_TRIANGLELIST));
}

// Only the return values are checked, not the picture, as such input has no defined image. What
// counts is that no coordinate leads to a write outside the target or a read outside the texture.
TEST_F(DrawCallTest, BadVerticesNeverCrash)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Mixes NaN, infinity, positions far outside the target, a w of zero, negative or tiny, and
    // huge texture coordinates, together with a few ordinary points so that triangles join both
    // kinds.
    const Vertex v[] = {{nan, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0},   {1e9f, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                        {5, 5, inf, 1, 0xFFFFFFFF, nan, 0},    {-40000, -40000, 0.5f, 1, 0, 0, 0},
                        {40, 40, 0.5f, 0, 0, 1e30f, -1e30f},   {10, 60, 2.0f, -1, 0, 0, 0},
                        {0, 0, -1.0f, 1e-30f, 0, 1e20f, 0},    {63.9f, 0, 0.5f, 1, 0, 0, 0},
                        {0, 63.9f, 0.5f, 1, 0, 0, 0}};
    // The odd size of 3 x 5 and the linear filter below make each sample read neighbouring texels,
    // where a bad coordinate could run past the edge.
    GfxRef<GfxTexture> t = MakeTexture(3, 5, [](uint32_t x, uint32_t y) { return 0xFF000000 | (x * 40 + y); });
    device->SetTexture(0, t.Get());
    device->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    device->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    ASSERT_EQ(device->BeginScene(), RESULT_OK);
    for (PrimitiveType type : {PT_TRIANGLELIST, PT_TRIANGLESTRIP, PT_TRIANGLEFAN, PT_LINELIST, PT_POINTLIST}) {
        // Each count uses all nine vertices where it can: 3 * 3 for lists, 7 + 2 for strips and
        // fans and 9 points; four lines use eight.
        const uint32_t count = type == PT_TRIANGLELIST ? 3 : type == PT_LINELIST ? 4 : type == PT_POINTLIST ? 9 : 7;
        EXPECT_EQ(device->DrawPrimitiveUP(type, count, v, sizeof(Vertex)), RESULT_OK);
    }
    ASSERT_EQ(device->EndScene(), RESULT_OK);
}

TEST_F(DrawCallTest, DialogBoxModeNeedsALockableBackBuffer)
{
    EXPECT_EQ(device->SetDialogBoxMode(true), RESULT_OK);
    EXPECT_EQ(device->SetDialogBoxMode(false), RESULT_OK);
    // Only switching the mode on is refused after this. The result depends on how the device was
    // created, not on what is currently bound.
    Recreate(32, 32, FMT_X8R8G8B8, 0);
    EXPECT_EQ(device->SetDialogBoxMode(true), GFXERR_INVALIDCALL);
}

// ---- Screenshots --------------------------------------------------------------------------

TEST_F(DrawCallTest, ScreenshotsOfAnyColourSurface)
{
    // One path serves all the pictures of this test, so saving must replace an existing file.
    const std::string path = (std::filesystem::temp_directory_path() / "mv_shot.png").string();
    device->Clear(0, nullptr, CLEAR_TARGET, 0x40FF8000, 1.0f, 0);
    ASSERT_EQ(SaveSurfacePng(backBuffer.Get(), path), RESULT_OK);
    Image png = ReadPng(path);
    ASSERT_EQ(png.width, width);
    EXPECT_EQ(png.At(3, 3), 0x40FF8000u);  // the alpha channel is kept

    GfxRef<GfxSurface> rgb565;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, FMT_R5G6B5, POOL_DEFAULT, rgb565.Put()), RESULT_OK);
    device->ColorFill(rgb565.Get(), nullptr, 0xFFFF8040);
    ASSERT_EQ(SaveSurfacePng(rgb565.Get(), path), RESULT_OK);
    png = ReadPng(path);
    // Green 0x80 is stored as 32 in 6 bits and widened to 32 << 2 | 32 >> 4 = 130, or 0x82. Blue
    // 0x40 is stored as 8 in 5 bits and becomes 8 << 3 | 8 >> 2 = 66, or 0x42.
    EXPECT_EQ(png.At(0, 0), 0xFFFF8242u);  // 5 and 6 bits widened by repeating their top bits

    GfxRef<GfxSurface> depth;
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, FMT_D16, MULTISAMPLE_NONE, 0, false, depth.Put()), RESULT_OK);
    // A depth surface has no colours to save and is an invalid call, whereas a file that cannot be
    // written is a plain failure, so the two causes can be told apart.
    EXPECT_EQ(SaveSurfacePng(depth.Get(), path), GFXERR_INVALIDCALL);
    EXPECT_EQ(SaveSurfacePng(backBuffer.Get(), "/nonexistent-folder/shot.png"), RESULT_FAIL);
    std::filesystem::remove(path);
}

}  // namespace
