// An image of any size shown without stretching it to a power of two: cut
// into tiles of 256 x 256 pixels, each in a texture of its own, and drawn as
// screen-space quads through KestaSimple, placed, scaled or turned as a
// whole. CSheetMgr makes sheets and shares one loaded from the same file (or
// the same archive image). The textures are managed ones of the texture
// manager, so a device loss leaves sheets alone.
#pragma once

#include "engine/core/CBaseMgr.h"
#include "engine/core/CDeviceObject.h"
#include "engine/gfx/KestaRect.h"

#include <cstdint>
#include <vector>

class CTexture;

class CSheet : public CDeviceObject {
public:
    static constexpr int32_t kTileSize = 256;

    // A corner of a placed tile, in virtual-screen pixels.
    struct Corner {
        float x, y;
        KestaColor color;
    };
    // One tile: its place in the image, its size (at most 256 each way), its
    // texture (one reference; null when it could not be made) and its four
    // corners, top-left, top-right, bottom-right, bottom-left.
    struct Tile {
        int32_t x, y, width, height;
        CTexture* texture;
        Corner corners[4];
    };

    explicit CSheet(CBaseMgr* manager);
    // Releases every tile texture.
    ~CSheet() override;

    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // ---- Creation (each true on success; failures are logged) ----

    // Cuts the image file held in memory into tiles; `formatCode` is the
    // tiles' engine format code, `colorKey` 0 is none.
    bool CreateFromImage(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);
    // An image file found through the file system.
    bool CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
    // An image file in engine memory (Kesta::MemAlloc), which the sheet takes
    // over and frees.
    bool CreateFromMemory(void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);
    // The named image of a ZIM archive.
    bool CreateFromZIM(const char* archive, const char* image, int32_t formatCode);

    // ---- Placing and drawing (virtual-screen pixels) ----

    // The image's top-left corner at (x, y), every corner in `color`.
    void SetPosition(float x, float y, KestaColor color);
    // Every tile as placed; tiles without a texture are skipped.
    void Draw();
    void DrawAt(float x, float y, KestaColor color);
    // Scaled about the image's centre moved by the pivot offset.
    void DrawScale(float x, float y, float scale, KestaColor color, float pivotX, float pivotY);
    // Turned (clockwise on the screen for positive angles) about (x, y) + the
    // pivot offset, then scaled about it.
    void DrawRotate(float x, float y, int32_t angle, KestaColor color, float pivotX, float pivotY);
    void DrawRotateScale(float x, float y, int32_t angle, float scale, KestaColor color, float pivotX,
                         float pivotY);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetRowCount() const { return m_rows; }
    // Row-major; row * columns + column.
    const Tile& GetTile(int32_t row, int32_t column) const { return m_tiles[size_t(row) * m_columns + column]; }

private:
    void ReleaseTiles();
    // Every corner := centre + (corner - centre) turned by `angle` (none when
    // `turn` is false) and multiplied by `scale`.
    void TransformCorners(float centerX, float centerY, bool turn, int32_t angle, float scale);

    std::vector<Tile> m_tiles;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class CSheetMgr : public CBaseMgr {
public:
    using CBaseMgr::CBaseMgr;
    ~CSheetMgr() override = default;

    // Shared by the resolved path; null, without making a sheet, when the
    // file system cannot find the file.
    CSheet* CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
    // Shared by "resolved archive path[image]".
    CSheet* CreateFromZIM(const char* archive, const char* image, int32_t formatCode);
    // Unnamed and never shared; takes over and frees `data` (engine memory),
    // also when the sheet cannot be made.
    CSheet* CreateFromMemory(void* data, uint32_t size, int32_t formatCode, uint32_t colorKey);
    CSheet* FindByName(const char* name) { return static_cast<CSheet*>(FindObjectByName(name)); }
};
