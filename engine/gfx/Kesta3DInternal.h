// What the files of the Kesta3D module share among themselves.
#pragma once

#include "engine/gfx/Kesta3D.h"

namespace Kesta3D::detail {

// ---- Log lines: the text, then a line break ----
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogBold(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogHeading(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogRed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Adapter (Kesta3DAdapter.cpp) ----
plat::GfxSystem* System();
void ReleaseSystem();
const KestaDeviceCaps& Caps();
// The capability record from a device's own capabilities.
void FillCaps(const plat::DeviceCaps& caps);
// The lines from the point size to the static flow-control depth.
void LogDeviceLimits();
void ResetAdapter();

// ---- Device (Kesta3DDevice.cpp) ----
// The kept record for the configured windowed flag, with the configured
// screen size written into both records.
plat::PresentParameters& CurrentPresentParameters();
plat::GfxSurface* BackBuffer();
// Takes render target 0 as the back buffer again.
void TakeBackBuffer();
void ReleaseBackBuffer();
plat::GfxQuery* Query();
// Creates the event query; a failure leaves none and is logged.
void CreateQuery();
void ReleaseQuery();
void ResetDeviceModule();

// ---- States (Kesta3DState.cpp) ----
// Every cached state to the device, unconditionally.
void SendCachedStates();
void ResetStates();

// ---- Viewport and targets (Kesta3DTarget.cpp) ----
// The viewport of the whole configured screen.
void SetScreenViewport();
// The engine's initial viewport and no targets.
void InitTargets();
// The current targets, then the kept viewport, back on the device.
void ReplayTargets();
void ResetTargets();

// ---- Scenes (Kesta3DScene.cpp) ----
void ResetScenes();

// ---- Camera (Kesta3DCamera.cpp) ----
// Applies the active camera again.
void ReplayCamera();
// No camera is active.
void ForgetCamera();

}  // namespace Kesta3D::detail
