// The fixture of the font tests: the texture fixture (device, file system,
// textures) with the font module started, engine objects held until the test
// ends, and small helpers for character codes and texture targets.
#pragma once

#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CFont.h"
#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/KestaFont.h"

#include "tests/engine/gfx/TextureTestSupport.h"

#include <memory>
#include <string>

namespace enginetest {

// Gives an engine object's reference back when it goes.
struct ReleaseObject {
    void operator()(CBaseObject* object) const
    {
        if (object)
            object->Release();
    }
};
template <class T>
using Held = std::unique_ptr<T, ReleaseObject>;

// The code of the first character of a Shift-JIS string.
uint16_t Code(const char* sjis);

class FontTest : public TextureTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CFontMgr& Fonts() { return *KestaFont::GetManager(); }
    // An IPAGothic font of `size` pixels.
    Held<CFont> MakeFont(uint32_t size, bool italic = false, bool bold = false);
    // A managed (lockable) texture of that format, cleared to 0.
    Held<CTexture> MakeTarget(uint32_t width, uint32_t height, plat::Format format = plat::FMT_A8R8G8B8);
};

}  // namespace enginetest
