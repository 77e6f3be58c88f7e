/*
 * Holds the engine's settings in one global record that plain setters fill and the other modules
 * read. A setter only stores values and touches neither window nor device. Two groups are derived
 * on storing: the frame period from the rate, and the scale factors from the real and virtual
 * sizes, which the VirtualToReal calls then multiply by. No lock guards the record.
 */
#include "engine/core/Kesta.h"

#include "platform/PlatClock.h"

#include <unistd.h>

namespace Kesta {

const char16_t kEngineBanner[] = u"Kesta for \"DirectX 9.0c\" - Release 35.58";

namespace {

// Window titles are kept to the 260 characters the title buffer holds.
constexpr size_t kMaxTitle = 259;

// The defaults describe a 640 x 480 full screen at scale 1 with no frame pacing.
struct Config {
    std::u16string title = kEngineBanner;
    std::string programFolder;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    bool windowed = false;
    int32_t virtualWidth = 640;
    int32_t virtualHeight = 480;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    uint32_t frameRate = 0;
    uint64_t framePeriod = 0;
    uint8_t frameTimingMode = 0;
    bool vsync = true;
    bool sleepWhenInactive = true;
    bool showCursor = false;
    uint32_t options = 0;
};

Config g_config;

}  // namespace

void SetWindowTitle(const char16_t* title)
{
    // Cut to 259 UTF-16 units, which leaves one of the 260 for the terminator; null gives an empty
    // title.
    g_config.title = title ? std::u16string(title).substr(0, kMaxTitle) : std::u16string();
}

void SetScreenInfo(int32_t width, int32_t height, bool windowed)
{
    g_config.screenWidth = width;
    g_config.screenHeight = height;
    g_config.windowed = windowed;
    // Resets the virtual screen to the same size, scale 1, so a different virtual size has to be
    // set after this call.
    SetVirtualScreen(width, height, width, height);
}

// The real size only feeds the scale and is not stored. Real 1280 over virtual 640 gives scaleX 2,
// so virtual x 100 becomes real x 200.
void SetVirtualScreen(int32_t realWidth, int32_t realHeight, int32_t virtualWidth, int32_t virtualHeight)
{
    g_config.virtualWidth = virtualWidth;
    g_config.virtualHeight = virtualHeight;
    g_config.scaleX = static_cast<float>(realWidth) / static_cast<float>(virtualWidth);
    g_config.scaleY = static_cast<float>(realHeight) / static_cast<float>(virtualHeight);
}

void SetFrameRate(uint32_t framesPerSecond)
{
    g_config.frameRate = framesPerSecond;
    // Whole counter ticks, rounded down: at 1,000,000 ticks per second, 60 frames give 16666. Rate
    // 0 skips the division, and the pacing then does not wait for a period.
    g_config.framePeriod = framesPerSecond ? GetPerformanceFrequency() / framesPerSecond : 0;
}

void SetSleepWhenInactive(bool sleep) { g_config.sleepWhenInactive = sleep; }
void SetVSync(bool vsync) { g_config.vsync = vsync; }
// The pacing compares this with 1 for the fixed schedule; any other value measures from the
// previous frame.
void SetFrameTimingMode(uint8_t mode) { g_config.frameTimingMode = mode; }
void SetShowCursor() { g_config.showCursor = true; }
void SetUseOption(uint32_t optionBits) { g_config.options = optionBits; }

const std::u16string& GetWindowTitle() { return g_config.title; }

void GetScreenInfo(int32_t* width, int32_t* height, bool* windowed)
{
    if (width)
        *width = g_config.screenWidth;
    if (height)
        *height = g_config.screenHeight;
    if (windowed)
        *windowed = g_config.windowed;
}

bool IsWindowed() { return g_config.windowed; }
// Changes the flag alone; sizes and scale stay, unlike with SetScreenInfo.
void SetWindowed(bool windowed) { g_config.windowed = windowed; }

void GetVirtualScreen(int32_t* width, int32_t* height)
{
    if (width)
        *width = g_config.virtualWidth;
    if (height)
        *height = g_config.virtualHeight;
}

bool GetVSync() { return g_config.vsync; }
uint32_t GetFrameRate() { return g_config.frameRate; }
uint64_t GetFramePeriod() { return g_config.framePeriod; }
uint8_t GetFrameTimingMode() { return g_config.frameTimingMode; }
bool GetSleepWhenInactive() { return g_config.sleepWhenInactive; }
bool GetShowCursor() { return g_config.showCursor; }
uint32_t GetUseOption() { return g_config.options; }
uint64_t GetPerformanceCounter() { return plat::CounterNow(); }
uint64_t GetPerformanceFrequency() { return plat::CounterFrequency(); }
float VirtualToRealX(float x) { return x * g_config.scaleX; }
float VirtualToRealY(float y) { return y * g_config.scaleY; }

void SetProgramFolder(const std::string& folder) { g_config.programFolder = folder; }
const std::string& GetProgramFolder() { return g_config.programFolder; }

void ResetCurrentDirectory()
{
    // An empty folder leaves the current directory as it is.
    if (!g_config.programFolder.empty() && chdir(g_config.programFolder.c_str()) != 0) {
        // The folder vanished under us; later opens then fail on their own.
    }
}

// Also forgets the program folder and brings back the banner as title.
void ResetConfig() { g_config = Config(); }

}  // namespace Kesta
