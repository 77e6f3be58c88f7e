// Kesta3D: the engine's graphics device module. This header holds the
// format codes and the lookups every resource creator uses.
#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>

// The engine's format code, passed instead of a device format.
enum KestaFormat : int32_t {
    FORMAT_DIRECT = 0,
    FORMAT_DEPTH16 = 1,
    FORMAT_DEPTH32 = 2,
    FORMAT_DEPTHSTENCIL = 3,
    FORMAT_DXT1 = 4,
    FORMAT_DXT3 = 5,
    FORMAT_DXT5 = 6,
    FORMAT_BACKBUFFER = 7,
    FORMAT_TARGET16 = 8,
    FORMAT_TARGET32 = 9,
    FORMAT_TARGETFLOAT = 10,
    FORMAT_ALPHAONLY = 11,
    FORMAT_TEXTURE32 = 12,
    FORMAT_TEXTURE16 = 13,
    FORMAT_TEXTURE = 14,
    FORMAT_TEXTURE_COMPRESSED = 15,
};

// A list of formats the adapter supports, in the order they were found.
struct KestaFormatList {
    static constexpr uint32_t kCapacity = 256;
    uint32_t count = 0;
    plat::Format formats[kCapacity] = {};

    bool Contains(plat::Format format) const;
    // Appends unless full; returns whether it was added.
    bool Add(plat::Format format);
};

// What the adapter description found: the supported formats and the modes
// the back-buffer format follows.
struct KestaAdapterFormats {
    KestaFormatList texture;
    KestaFormatList renderTarget;
    KestaFormatList depthStencil;
    plat::DisplayMode desktopMode;
    plat::DisplayMode mode16;
    plat::DisplayMode mode32;
    bool fullColor = false;
};

namespace Kesta3D {

// The adapter's format tables (filled when the adapter is described).
KestaAdapterFormats& AdapterFormats();

// The first supported device format for an engine format code; FORMAT_DIRECT
// returns `format` unchanged. FMT_UNKNOWN when nothing fits.
plat::Format GetFormat(int32_t code, plat::Format format = plat::FMT_UNKNOWN);

// The format's name ("A8R8G8B8"). The text lives in one buffer that the next
// call overwrites; when `out` is given the text is also copied there.
const char* GetFormatName(plat::Format format, char* out = nullptr);

// The Japanese description of a device result code, in one buffer that the
// next call overwrites.
const char* GetErrorString(plat::Result result);

// ---- Camera and transforms ----
// Until the device exists these calls only record: the active camera slot
// and the last matrix of each transform state, which a device reset replays.

// Records `slot` as the active camera and applies it (KestaCamera::Apply).
// -1, or any number that is not a camera slot, changes nothing.
void SetCamera(int32_t slot);
// The recorded camera slot, -1 when none.
int32_t GetCamera();
// Sets the matrix of a transform state.
void SetTransform(plat::TransformState state, const plat::Matrix& matrix);
// The last matrix set for `state`; false when none has been.
bool GetTransform(plat::TransformState state, plat::Matrix* out);
// Forgets the camera and the transforms; used by tests.
void ResetTransforms();

}  // namespace Kesta3D
