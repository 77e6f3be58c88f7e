/*
 * Cuts an image into square tiles, each with its own texture, and draws them together as one
 * picture. The creation paths differ in where the bytes come from and who frees them, but all end
 * in CreateFromImage. Drawing goes in two steps over state kept in the tiles: SetPosition writes
 * every corner, TransformCorners may then turn or scale them, and Draw sends them out. CSheetMgr
 * wraps creation, using a key for sheets from files and archives.
 */
#include "engine/gfx/CSheet.h"

#include "engine/core/KestaLog.h"
#include "engine/core/KestaMath.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CZimLoader.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSimple.h"
#include "engine/gfx/KestaTexture.h"
#include "platform/GfxImage.h"

#include <algorithm>
#include <utility>

using namespace plat;

namespace {

// Ends the log line that the caller began and passes the result through, so creation functions can
// return it directly.
bool LogOutcome(bool succeeded, const char* failure)
{
    if (succeeded)
        KestaLog::PrintGreen("Success!");
    else
        KestaLog::PrintRed("%s", failure);
    KestaLog::NewLine();
    return succeeded;
}

constexpr const char* kExpandFailed = "データの展開に失敗しました";

}  // namespace

CSheet::CSheet(CBaseMgr* manager) : CDeviceObject(manager) {}

CSheet::~CSheet() { ReleaseTiles(); }

void CSheet::ReleaseTiles()
{
    // The pointer is cleared as it is handed over, so no tile keeps a texture it has released.
    for (Tile& tile : m_tiles)
        if (tile.texture)
            KestaTexture::Release(std::exchange(tile.texture, nullptr));
    m_tiles.clear();
    m_columns = m_rows = m_width = m_height = 0;
}

bool CSheet::CreateFromImage(const void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    ImageInfo info{};
    // The header is read before ReleaseTiles, so data that is not a readable image leaves the
    // current sheet intact.
    const Result read = GetImageInfoFromFileInMemory(data, size, &info);
    if (Failed(read)) {
        KestaLog::PrintRed("ファイルの読み込みに失敗しました [ %s ]", Kesta3D::GetErrorString(read));
        return false;
    }
    ReleaseTiles();
    KestaLog::Print("[ %u x %u ] : {", info.width, info.height);
    KestaLog::NewLine();
    m_width = static_cast<int32_t>(info.width);
    m_height = static_cast<int32_t>(info.height);
    // Rounds up so that a remainder gets a tile of its own: a width of kTileSize + 10 gives two
    // columns, and the second tile is 10 wide.
    m_columns = (m_width + kTileSize - 1) / kTileSize;
    m_rows = (m_height + kTileSize - 1) / kTileSize;
    m_tiles.reserve(size_t(m_columns) * m_rows);
    int number = 0;
    for (int32_t r = 0; r < m_rows; ++r) {
        for (int32_t c = 0; c < m_columns; ++c) {
            KestaLog::Print("　");
            Tile tile{};
            tile.x = kTileSize * c;
            tile.y = kTileSize * r;
            tile.width = std::min(m_width - tile.x, kTileSize);
            tile.height = std::min(m_height - tile.y, kTileSize);
            // A tile whose texture cannot be made stays empty and is not drawn.
            tile.texture = KestaTexture::Create(kTileSize, kTileSize, formatCode);
            // Pushed before the pixels are decoded, so that on the early return below the texture
            // already belongs to m_tiles and ReleaseTiles will free it.
            m_tiles.push_back(tile);
            if (tile.texture) {
                GfxRef<GfxSurface> surface(tile.texture->GetBaseSurface());
                // Source and destination have the same size, so the pixels are copied without
                // scaling. In an edge tile the rest of the texture lies outside the copied area.
                const Rect source{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
                const Rect dest{0, 0, tile.width, tile.height};
                // An image whose pixels cannot be decoded makes no sheet.
                if (Failed(LoadSurfaceFromFileInMemory(surface.Get(), &dest, data, size, &source,
                                                       IMAGE_FILTER_TRIANGLE, colorKey, nullptr)))
                    return false;
                tile.texture->Update();
            }
            KestaLog::Print("　SheetNo.%02d : (%4d, %4d) - (%4d, %4d)", number++, tile.x, tile.y, tile.width,
                            tile.height);
            KestaLog::NewLine();
        }
    }
    KestaLog::Print("}");
    return true;
}

bool CSheet::CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    KestaLog::PrintBlue("CSheet::CreateFromFile");
    KestaLog::Print(" : [ %s ] : ", file ? file : "");
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!file || !KestaFile::Load(file, &buffer, &size))
        return LogOutcome(false, "ファイルの読み込みに失敗しました");
    // Takes over the loaded file, which is freed on return whether or not the sheet was made.
    const Kesta::MemPtr<void> data(buffer);
    return LogOutcome(CreateFromImage(data.get(), size, formatCode, colorKey), kExpandFailed);
}

// Takes ownership of `data`, which is freed on success and failure alike, so the caller must not
// use it afterwards.
bool CSheet::CreateFromMemory(void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    const Kesta::MemPtr<void> owned(data);
    KestaLog::PrintBlue("CSheet::CreateFromMemory");
    return LogOutcome(CreateFromImage(owned.get(), size, formatCode, colorKey), kExpandFailed);
}

bool CSheet::CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    KestaLog::PrintBlue("CSheet::CreateFromZIM");
    KestaLog::Print(": [ %s / %s ] : ", archive ? archive : "", image ? image : "");
    CZimLoader loader;
    // Load returns an error text, or null when it succeeded. The loader stays alive until
    // CreateFromImage has read its data.
    if (const char* error = loader.Load(archive, image)) {
        KestaLog::PrintRed("ファイルの読み込みに失敗しました [ %s ]", error);
        KestaLog::NewLine();
        return false;
    }
    return LogOutcome(CreateFromImage(loader.GetDDSData(), loader.GetDDSSize(), formatCode, 0), kExpandFailed);
}

// Rebuilds the corners from the tile offsets, which discards any earlier turn or scale; repeated
// transforms therefore do not add up. The order is clockwise from the top left and has to match
// the coordinates in Draw.
void CSheet::SetPosition(float x, float y, KestaColor color)
{
    for (Tile& tile : m_tiles) {
        const float left = static_cast<float>(tile.x) + x, top = static_cast<float>(tile.y) + y;
        const float right = left + static_cast<float>(tile.width), bottom = top + static_cast<float>(tile.height);
        tile.corners[0] = {left, top, color};
        tile.corners[1] = {right, top, color};
        tile.corners[2] = {right, bottom, color};
        tile.corners[3] = {left, bottom, color};
    }
}

void CSheet::Draw()
{
    const float t = KestaTexture::GetTexelOffset();
    for (Tile& tile : m_tiles) {
        if (!tile.texture)
            continue;
        const float w = static_cast<float>(tile.width), h = static_cast<float>(tile.height);
        // Coordinates are in texels, not 0 to 1, and stop at the tile's used size, so an edge tile
        // does not show the unused part of its texture.
        const float uv[4][2] = {{t, t}, {w - t, t}, {w - t, h - t}, {t, h - t}};
        // Zeroed so that z and the coordinate sets not filled below have defined values.
        Vertex2D vertices[4] = {};
        for (int i = 0; i < 4; ++i) {
            vertices[i].x = tile.corners[i].x;
            vertices[i].y = tile.corners[i].y;
            vertices[i].rhw = 1.0f;
            vertices[i].diffuse = tile.corners[i].color;
            vertices[i].uv[0][0] = uv[i][0];
            vertices[i].uv[0][1] = uv[i][1];
        }
        KestaSimple::Draw(vertices, 4, &tile.texture, 1);
    }
}

void CSheet::DrawAt(float x, float y, KestaColor color)
{
    SetPosition(x, y, color);
    Draw();
}

// All tiles use one common centre, which keeps their shared edges together. Each corner is taken
// relative to that centre, turned if asked, scaled and moved back. A negative angle reaches
// RotatePoint wrapped modulo 2 to the 32nd.
void CSheet::TransformCorners(float centerX, float centerY, bool turn, int32_t angle, float scale)
{
    for (Tile& tile : m_tiles)
        for (Corner& corner : tile.corners) {
            float p[2] = {corner.x - centerX, corner.y - centerY};
            if (turn)
                KestaMath::RotatePoint(p, static_cast<uint32_t>(angle));
            corner.x = centerX + p[0] * scale;
            corner.y = centerY + p[1] * scale;
        }
}

void CSheet::DrawScale(float x, float y, float scale, KestaColor color, float pivotX, float pivotY)
{
    SetPosition(x, y, color);
    // The pivot is an offset from the middle of the sheet, with the half size cut to whole pixels.
    // A sheet 101 wide at x = 10 with no pivot has its centre at 60, so a scale of 2 moves the
    // left edge from 10 to -40.
    TransformCorners(x + static_cast<float>(m_width / 2) + pivotX, y + static_cast<float>(m_height / 2) + pivotY,
                     false, 0, scale);
    Draw();
}

void CSheet::DrawRotate(float x, float y, int32_t angle, KestaColor color, float pivotX, float pivotY)
{
    DrawRotateScale(x, y, angle, 1.0f, color, pivotX, pivotY);
}

void CSheet::DrawRotateScale(float x, float y, int32_t angle, float scale, KestaColor color, float pivotX,
                             float pivotY)
{
    SetPosition(x, y, color);
    // Here the pivot is measured from the sheet's top left corner, unlike in DrawScale, so a pivot
    // of 0, 0 turns the sheet about (x, y).
    TransformCorners(x + pivotX, y + pivotY, true, angle, scale);
    Draw();
}

CSheet* CSheetMgr::CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey)
{
    char key[kNameSize];
    // Without a key no sheet is made, and the sheet's own loading and logging never start. The key
    // is formed from the file name alone; format and colour key take no part in it.
    if (!FileKey(file, key))
        return nullptr;
    return ConstructShared<CSheet>(key, true, [&](CSheet& s) { return s.CreateFromFile(file, formatCode, colorKey); });
}

CSheet* CSheetMgr::CreateFromZIM(const char* archive, const char* image, int32_t formatCode)
{
    char key[kNameSize];
    // A false result does not end the call as it does in CreateFromFile; it is passed on as the
    // share flag.
    const bool share = ArchiveImageKey(archive, image, key);
    return ConstructShared<CSheet>(key, share, [&](CSheet& s) { return s.CreateFromZIM(archive, image, formatCode); });
}

CSheet* CSheetMgr::CreateFromMemory(void* data, uint32_t size, int32_t formatCode, uint32_t colorKey)
{
    // Holds the data until the lambda runs, so it is freed even if that never happens. The release
    // then hands it to the sheet, which leaves a single owner at each moment.
    Kesta::MemPtr<void> owned(data);
    return Construct<CSheet>([&](CSheet& s) { return s.CreateFromMemory(owned.release(), size, formatCode, colorKey); });
}
