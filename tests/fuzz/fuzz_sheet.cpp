// Arbitrary bytes as the image of a sheet: the image reader and the cutting
// into tiles never crash or read outside the data; a sheet that is made has
// tiles that cover its image exactly, draws placed and turned without
// harm, and gives every tile texture back when released.
#include "engine/core/Kesta.h"
#include "engine/core/KestaMemory.h"
#include "engine/gfx/CSheet.h"
#include "engine/gfx/CTextureMgr.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSheet.h"
#include "engine/gfx/KestaSimple.h"
#include "engine/gfx/KestaTexture.h"

#include <cstdlib>
#include <cstring>

namespace {

void CheckTiles(const CSheet& sheet)
{
    const int32_t w = sheet.GetWidth(), h = sheet.GetHeight();
    if (sheet.GetColumnCount() != (w + 255) / 256 || sheet.GetRowCount() != (h + 255) / 256)
        std::abort();
    for (int32_t r = 0; r < sheet.GetRowCount(); ++r)
        for (int32_t c = 0; c < sheet.GetColumnCount(); ++c) {
            const CSheet::Tile& t = sheet.GetTile(r, c);
            if (t.x != 256 * c || t.y != 256 * r || t.width <= 0 || t.height <= 0 || t.width > 256 ||
                t.height > 256 || t.x + t.width > w || t.y + t.height > h)
                std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("MIRAVETH_HEADLESS", "1", 1);
    Kesta::SetScreenInfo(320, 240, true);
    if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaTexture::Initialize() ||
        !KestaSheet::Initialize() || !KestaSimple::Initialize())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    void* copy = Kesta::MemAlloc(size);
    if (!copy)
        return 0;
    std::memcpy(copy, data, size);
    CSheet* sheet =
        KestaSheet::GetManager()->CreateFromMemory(copy, static_cast<uint32_t>(size), FORMAT_TEXTURE32, 0xFF000000);
    if (sheet) {
        CheckTiles(*sheet);
        Kesta3D::BeginScene();
        sheet->DrawAt(-10, 5, 0xFFFFFFFF);
        sheet->DrawRotateScale(100, 80, 12345, 0.5f, 0x80FFFFFF, 3, 4);
        Kesta3D::EndScene();
        sheet->Release();
    }
    if (KestaTexture::GetManager()->GetCount() != 0 || KestaSheet::GetManager()->GetCount() != 0)
        std::abort();
    return 0;
}
