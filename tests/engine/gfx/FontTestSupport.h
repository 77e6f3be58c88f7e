// The fixture of the font tests: the texture fixture (device, file system,
// textures) with the font, sprite and font sprite modules started, engine objects held until the test
// ends, and small helpers for character codes and texture targets.
#pragma once

#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CFont.h"
#include "engine/gfx/CFontMgr.h"
#include "engine/gfx/KestaFont.h"
#include "engine/gfx/KestaZotWriter.h"

#include "tests/engine/gfx/TextureTestSupport.h"

#include <memory>
#include <string>

namespace enginetest {

template <class T>
using Held = KestaHeld<T>;

// The code of the first character of a Shift-JIS string.
uint16_t Code(const char* sjis);

// A small font with two 64 x 32 sheets ("font/t_00", "font/t_01") and four
// records: 'A' (A 1, cell 12, C 0, at 0, 0), 'B' (0, 11, 1, at 12, 0) on
// sheet 0, あ (-1, 22, -2, at 0, 0) on sheet 1, and an unused record for
// 'U'. Cells are `fontSize` + 2 high.
KestaZot::ZotFont SmallZotFont(uint32_t fontSize = 20);
// The file of a font the writer accepts.
Bytes ZotBytes(const KestaZot::ZotFont& font);

class FontTest : public TextureTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CFontMgr& Fonts() { return *KestaFont::GetManager(); }
    // An IPAGothic font of `size` pixels.
    Held<CFont> MakeFont(uint32_t size, bool italic = false, bool bold = false);
    // A managed (lockable) texture of that format, cleared to 0.
    Held<CTexture> MakeTarget(uint32_t width, uint32_t height, plat::Format format = plat::FMT_A8R8G8B8);
    // A 64 x 32 sheet image (one grey pixel a row) as a TGA file under the
    // program folder.
    void WriteSheetImage(const std::string& path);
};

}  // namespace enginetest
