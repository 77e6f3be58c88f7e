/*
 * Makes, loads, copies and remakes one device surface. The creating methods store size and format
 * first, since MakeSurface reads them from the members, and set the two kind flags that GetKind
 * later turns back into a kind. After a device loss OnResetDevice uses that kind to call
 * MakeSurface again. A file's image is decoded into m_systemSurface and reaches m_surface through
 * RestoreFromSystemCopy, on loading as well as after a reset.
 */
#include "engine/gfx/CSurface.h"

#include "engine/gfx/Kesta3D.h"

using namespace plat;

namespace {

const char kCreateFailed[] = "サーフェイスの生成に失敗 [ %s ]";

// The log title and detail line of each kind's creation.
struct KindLog {
    const char* title;
    const char* detail;  // width, height, format name
};

const KindLog kOffscreenLog = {"CSurface::Create", "[ %u x %u ] : [ %s ] : "};
const KindLog kRenderTargetLog = {"CSurface::CreateRenderTarget", "[ %u x %u ] : [ %s ] : "};
const KindLog kDepthStencilLog = {"CSurface::CreateDepthStencil", " : SIZE [ %u x %u ] : FORMAT [ %s ] : "};

}  // namespace

CSurface::CSurface(CBaseMgr* manager) : CBaseSurface(manager) {}

CSurface::~CSurface()
{
    LogText("CSurface Destruct [%s]", GetName());
    LogEnd();
}

CSurface::Kind CSurface::GetKind() const
{
    if (m_renderTarget)
        return Kind::RenderTarget;
    return m_depthStencil ? Kind::DepthStencil : Kind::Offscreen;
}

Result CSurface::MakeSurface(Kind kind)
{
    GfxDevice* device = Device();
    if (!device)
        return NoDevice();
    switch (kind) {
    case Kind::RenderTarget:
        return device->CreateRenderTarget(m_width, m_height, m_format, MULTISAMPLE_NONE, 0, true, m_surface.Put());
    case Kind::DepthStencil:
        return device->CreateDepthStencilSurface(m_width, m_height, m_format, MULTISAMPLE_NONE, 0, true,
                                                 m_surface.Put());
    case Kind::Offscreen: break;
    }
    return device->CreateOffscreenPlainSurface(m_width, m_height, m_format, POOL_DEFAULT, m_surface.Put());
}

bool CSurface::RestoreFromSystemCopy()
{
    GfxDevice* device = Device();
    // UpdateSurface copies from system memory to the default pool; the null rectangle and point
    // mean the whole surface. Both surfaces must therefore exist before this runs.
    const Result result =
        device ? device->UpdateSurface(m_systemSurface.Get(), nullptr, m_surface.Get(), nullptr) : NoDevice();
    if (Failed(result))
        LogFailure("サーフェイスのリストアに失敗 [ %s ]", GetErrorString(result));
    return Succeeded(result);
}

// ---- Device loss ------------------------------------------------------------------

void CSurface::OnLostDevice() { m_surface.Reset(); }

void CSurface::OnResetDevice()
{
    const Kind kind = GetKind();
    // Colour surfaces have their code resolved again, so they take whatever format GetFormat now
    // gives; a depth-stencil surface keeps the format stored at creation.
    if (kind != Kind::DepthStencil)
        m_format = Kesta3D::GetFormat(m_formatCode);
    const Result result = MakeSurface(kind);
    if (Failed(result)) {
        LogFailure("サーフェイスのリストアに失敗 [ %s ]", GetErrorString(result));
        return;
    }
    // Only LoadImage fills m_systemSurface, so surfaces never loaded from a file come back without
    // their former contents.
    if (m_systemSurface)
        RestoreFromSystemCopy();
}

bool CSurface::SetRenderTarget()
{
    GfxDevice* device = Device();
    return device && m_surface && Succeeded(device->SetRenderTarget(0, m_surface.Get()));
}

bool CSurface::SetDepthStencil()
{
    if (GfxDevice* device = Device())
        device->SetDepthStencilSurface(m_surface.Get());
    return true;
}

GfxSurface* CSurface::GetSurface()
{
    // The extra reference belongs to the caller, who must release it; CopyRect does so by putting
    // the pointer in a GfxRef.
    if (m_surface)
        m_surface->AddRef();
    return m_surface.Get();
}

// ---- Creation ---------------------------------------------------------------------

bool CSurface::CreateOfKind(Kind kind, uint32_t width, uint32_t height, int32_t formatCode)
{
    const KindLog& log = kind == Kind::RenderTarget   ? kRenderTargetLog
                         : kind == Kind::DepthStencil ? kDepthStencilLog
                                                      : kOffscreenLog;
    LogTitle(log.title);
    m_formatCode = formatCode;
    m_format = Kesta3D::GetFormat(formatCode);
    m_width = width;
    m_height = height;
    LogText(log.detail, width, height, FormatName(m_format));
    const Result result = MakeSurface(kind);
    if (Failed(result)) {
        LogFailure(kCreateFailed, GetErrorString(result));
        return false;
    }
    // The flags change only after success; until then the kind travels as an argument, because
    // GetKind would still report the earlier one.
    m_renderTarget = kind == Kind::RenderTarget;
    m_depthStencil = kind == Kind::DepthStencil;
    return LogOutcome(true);
}

bool CSurface::Create(uint32_t width, uint32_t height, int32_t formatCode)
{
    return CreateOfKind(Kind::Offscreen, width, height, formatCode);
}

bool CSurface::CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode)
{
    return CreateOfKind(Kind::RenderTarget, width, height, formatCode);
}

bool CSurface::CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode)
{
    return CreateOfKind(Kind::DepthStencil, width, height, formatCode);
}

bool CSurface::CreateFromFile(const char* file, int32_t formatCode)
{
    LogTitle("CSurface::CreateFromFile");
    Kesta::MemPtr<uint8_t> data;
    uint32_t size = 0;
    // GetImageInfoFromMemory has to succeed first, because the size below comes from m_imageInfo.
    if (!LoadFile(file, &data, &size) || !GetImageInfoFromMemory(data.get(), size))
        return LogOutcome(false);
    m_formatCode = formatCode;
    m_format = Kesta3D::GetFormat(formatCode);
    m_width = m_imageInfo.width;
    m_height = m_imageInfo.height;
    LogText("[ %u x %u ] : [ %s ] : ", m_width, m_height, FormatName(m_format));
    // The flags are cleared so that a reset remakes this as an off-screen surface.
    m_renderTarget = m_depthStencil = false;
    return LogOutcome(LoadImage(data.get(), size));
}

bool CSurface::LoadImage(const void* data, uint32_t size)
{
    // Both surfaces are made before decoding: the image is written into the system-memory one,
    // then copied across, and that first surface stays for later resets.
    GfxDevice* device = Device();
    Result result = device ? device->CreateOffscreenPlainSurface(m_width, m_height, m_format, POOL_SYSTEMMEM,
                                                                 m_systemSurface.Put())
                           : NoDevice();
    if (Succeeded(result))
        result = MakeSurface(Kind::Offscreen);
    if (Failed(result)) {
        LogFailure(kCreateFailed, GetErrorString(result));
        return false;
    }
    result = LoadSurfaceFromMemory(m_systemSurface.Get(), data, size, m_width, m_height, 0);
    if (Failed(result)) {
        LogFailure("画像の読み込みに失敗しました [ %s ]", GetErrorString(result));
        return false;
    }
    return RestoreFromSystemCopy();
}

// ---- Copies -----------------------------------------------------------------------

bool CSurface::CopyRect(const Rect* destRect, CSurface* source, const Rect* sourceRect)
{
    GfxDevice* device = Device();
    if (!source || !device)
        return false;
    // Each GfxRef takes over the reference from GetSurface and drops it on every way out.
    GfxRef<GfxSurface> from(source->GetSurface());
    GfxRef<GfxSurface> to(GetSurface());
    if (!from || !to)
        return false;
    // A null rectangle becomes the full one, so clipping has real edges to work on: a 640 x 480
    // surface gives {0, 0, 640, 480}.
    Rect dest = destRect ? *destRect : Rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
    const Rect whole{0, 0, static_cast<int32_t>(source->m_width), static_cast<int32_t>(source->m_height)};
    const Rect& s = sourceRect ? *sourceRect : whole;
    KestaSourceRect clipped{static_cast<uint32_t>(s.left), static_cast<uint32_t>(s.top),
                            static_cast<uint32_t>(s.right), static_cast<uint32_t>(s.bottom)};
    // Clipping changes both rectangles in place, so the copy below uses dest and the rebuilt area,
    // not the caller's rectangles.
    if (!Kesta3D::ClipRectToViewport(&dest, &clipped))
        return false;
    const Rect area{static_cast<int32_t>(clipped.left), static_cast<int32_t>(clipped.top),
                    static_cast<int32_t>(clipped.right), static_cast<int32_t>(clipped.bottom)};
    // A device may refuse to filter between these surfaces, so a refused linear copy is tried once
    // more without filtering.
    Result result = device->StretchRect(from.Get(), &area, to.Get(), &dest, TEXF_LINEAR);
    if (Failed(result))
        result = device->StretchRect(from.Get(), &area, to.Get(), &dest, TEXF_NONE);
    return Succeeded(result);
}
