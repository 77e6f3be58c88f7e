/*
 * Gives textures and surfaces their common image loading and log output. LoadFile brings a file
 * into memory, GetImageInfoFromMemory records the image's size in m_imageInfo, and
 * LoadSurfaceFromMemory takes its source rectangle from that record, so the last two depend on
 * their order. The log helpers build one line piece by piece, so an operation that prints a title
 * has to finish with a helper that breaks the line.
 */
#include "engine/gfx/CBaseSurface.h"

#include "engine/core/KestaLog.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatText.h"

#include <cstdarg>
#include <cstdio>
#include <string>

using namespace plat;

bool CBaseSurface::GetImageInfoFromMemory(const void* data, uint32_t size)
{
    const Result result = GetImageInfoFromFileInMemory(data, size, &m_imageInfo);
    if (Failed(result))
        LogFailure("ファイルの読み込みに失敗しました [ %s ]", GetErrorString(result));
    return Succeeded(result);
}

Result CBaseSurface::LoadSurfaceFromMemory(GfxSurface* surface, const void* data, uint32_t size, uint32_t width,
                                           uint32_t height, uint32_t colorKey)
{
    // m_imageInfo must already describe these same bytes. The whole image is scaled, not cropped:
    // a 256x128 source loaded at 64x64 is shrunk to fit.
    const Rect source{0, 0, static_cast<int32_t>(m_imageInfo.width), static_cast<int32_t>(m_imageInfo.height)};
    const Rect dest{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return LoadSurfaceFromFileInMemory(surface, &dest, data, size, &source, IMAGE_FILTER_TRIANGLE, colorKey, nullptr);
}

void CBaseSurface::SetSizeName(const char* kind, uint32_t width, uint32_t height)
{
    char name[128];
    std::snprintf(name, sizeof name, "%s [%dx%d] %s", kind, static_cast<int>(width), static_cast<int>(height),
                  FormatName(m_format));
    SetName(name);
}

GfxDevice* CBaseSurface::Device() { return Kesta3D::GetDevice(); }

const char* CBaseSurface::FormatName(Format format) { return Kesta3D::GetFormatName(format); }

bool CBaseSurface::LoadFile(const char* file, Kesta::MemPtr<uint8_t>* data, uint32_t* size)
{
    void* buffer = nullptr;
    if (!file || !KestaFile::Load(file, &buffer, size))
        return FailStep("ファイルがみつかりません");
    // The caller's pointer owns the buffer from here on; after a failed load it keeps what it held
    // before.
    data->reset(static_cast<uint8_t*>(buffer));
    return true;
}

void CBaseSurface::LogTitle(const char* title) { KestaLog::PrintBlue("%s", title); }

void CBaseSurface::LogText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    // The finished text is passed through "%s" so that a percent sign inside it is not taken for
    // another format.
    KestaLog::Print("%s", text.c_str());
}

bool CBaseSurface::FailStep(const char* reason)
{
    KestaLog::PrintRed("%s", reason);
    KestaLog::Print(" : ");
    return false;
}

void CBaseSurface::LogFailure(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    KestaLog::PrintRed("%s", text.c_str());
    KestaLog::NewLine();
}

bool CBaseSurface::LogOutcome(bool succeeded)
{
    if (succeeded)
        KestaLog::PrintGreen("Success!");
    else
        KestaLog::PrintRed("Failed!");
    KestaLog::NewLine();
    return succeeded;
}

void CBaseSurface::LogEnd() { KestaLog::NewLine(); }
