// The battle map's background: the map image, its upper layer and, for image
// 20, a second picture pulsing over the first, with the cell grid between.
#include "game/battle/CBattleMap.h"
#include "game/field/StageSetup.h"
#include "game/save/SaveData.h"
#include "game/shell/MapScroll.h"
#include "game/shell/SharedResources.h"

#include <cstdio>

int32_t g_StageImage = 0;
float g_StageOverlayAlpha = 0.0f;
uint8_t g_StageOverlayRising = 1;

namespace {

constexpr int32_t kMapSlot = 17;
constexpr int32_t kOverlaySlot = 18;
constexpr int32_t kUpperSlot = 19;
constexpr int32_t kGridSlot = 39;
constexpr uint32_t kMapCapacity = 600;
constexpr uint32_t kSmallUpperCapacity = 200;
constexpr float kBackgroundDepth = 32867.0f;

// Image 10 has a hard picture of its own; image 20 a second one.
constexpr int32_t kHardImage = 10;
constexpr int32_t kPulsingImage = 20;
constexpr float kOverlayLow = 5.0f;
constexpr float kOverlayHigh = 240.0f;

bool HasBackground(int32_t n)
{
    return n >= 0 && n <= 23;
}

std::string ImageFile(int32_t n, const char* suffix)
{
    // Numbers are padded to two digits: image 7 with suffix "n" gives "stage/map07_n.png".
    char name[40];
    std::snprintf(name, sizeof name, "stage/map%02d_%s.png", n, suffix);
    return name;
}

void DrawFullScreen(int32_t slot, KestaColor color)
{
    // The scroll moves only the source rectangle; the destination stays the full 1280 x 720
    // screen, so all layers shift together.
    const KestaRect source{g_MapScroll.scrollX, g_MapScroll.scrollY, 1280, 720};
    DrawSpriteSlot(slot, source, KestaRect{0, 0, 1280, 720}, color, kBackgroundDepth);
}

KestaColor WhiteWithAlpha(int32_t alpha)
{
    // Alpha goes into the top byte, so 128 gives 0x80FFFFFF. The mask keeps a larger value out of
    // the other bits, but 256 wraps to 0.
    return (static_cast<KestaColor>(alpha & 0xFF) << 24) | 0x00FFFFFFu;
}

}  // namespace

void LoadStageBackground(int32_t n)
{
    // Released before the range test, so an image number without files leaves the slots empty and
    // image 20's second picture does not outlive its stage.
    releaseSprite(kMapSlot);
    releaseSprite(kUpperSlot);
    releaseSprite(kOverlaySlot);
    if (HasBackground(n)) {
        // Only the map picture changes with difficulty; the upper layer is the same file on hard.
        const bool hard = n == kHardImage && g_SaveData.difficulty == 2;
        LoadSpriteSlot(kUpperSlot, ImageFile(n, "n_up").c_str(), n == kHardImage ? kSmallUpperCapacity : kMapCapacity);
        LoadSpriteSlot(kMapSlot, ImageFile(n, hard ? "h" : "n").c_str(), kMapCapacity);
        if (n == kPulsingImage)
            LoadSpriteSlot(kOverlaySlot, ImageFile(n, "n2").c_str(), kMapCapacity);
    }
    g_StageImage = n;
}

void DrawStageBackground()
{
    DrawFullScreen(kMapSlot, kOpaqueWhite);
    if (g_StageImage == kPulsingImage) {
        // Moves one step per draw call, not per unit of time. From 0 it climbs to 240, then swings
        // between 240 and 5, 235 draws each way.
        g_StageOverlayAlpha += g_StageOverlayRising == 1 ? 1.0f : -1.0f;
        if (g_StageOverlayAlpha <= kOverlayLow)
            g_StageOverlayRising = 1;
        else if (g_StageOverlayAlpha >= kOverlayHigh)
            g_StageOverlayRising = 0;
        DrawFullScreen(kOverlaySlot, WhiteWithAlpha(static_cast<int32_t>(g_StageOverlayAlpha)));
    }
    DrawFullScreen(kGridSlot, WhiteWithAlpha(2 * g_BattleMap.gridOpacity));
    DrawFullScreen(kUpperSlot, kOpaqueWhite);
}
