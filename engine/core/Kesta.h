// The engine's process-wide configuration, set by the game's start-up hook
// before the window exists, and the queries on it.
#pragma once

#include <cstdint>
#include <string>

namespace Kesta {

// Option bits of SetUseOption: which optional modules start.
enum UseOption : uint32_t {
    USE_INPUT = 1,
    USE_SOUND = 2,
    USE_MEDIA = 8,
    USE_CDDA = 16,
    USE_FIBER = 32,
};

// The engine banner, the window title until the game sets its own.
extern const char16_t kEngineBanner[];

// ---- Configuration ----
void SetWindowTitle(const char16_t* title);
void SetScreenInfo(int32_t width, int32_t height, bool windowed);
void SetVirtualScreen(int32_t realWidth, int32_t realHeight, int32_t virtualWidth, int32_t virtualHeight);
void SetFrameRate(uint32_t framesPerSecond);
void SetSleepWhenInactive(bool sleep);
void SetVSync(bool vsync);
void SetFrameTimingMode(uint8_t mode);
void SetShowCursor();
void SetUseOption(uint32_t optionBits);

// ---- Queries ----
const std::u16string& GetWindowTitle();
void GetScreenInfo(int32_t* width, int32_t* height, bool* windowed);
bool IsWindowed();
void SetWindowed(bool windowed);
void GetVirtualScreen(int32_t* width, int32_t* height);
bool GetVSync();
uint32_t GetFrameRate();
uint64_t GetFramePeriod();
uint8_t GetFrameTimingMode();
bool GetSleepWhenInactive();
bool GetShowCursor();
uint32_t GetUseOption();
uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();
float VirtualToRealX(float x);
float VirtualToRealY(float y);

// The folder of the executable (UTF-8 on this platform) and the current
// directory set back to it; the file system and the log call this before
// every open.
void SetProgramFolder(const std::string& folder);
const std::string& GetProgramFolder();
void ResetCurrentDirectory();

// Back to the defaults of a fresh process; used by tests.
void ResetConfig();

}  // namespace Kesta
