// The surface handle calls: the one surface manager, made when the engine
// starts and destroyed (with every surface still held) when it shuts down.
// Creation, release and the device-loss broadcasts run under the surface
// lock; every call accepts a null surface and then does nothing.
#pragma once

#include <cstdint>

class CSurface;
class CSurfaceMgr;

namespace KestaSurface {

// Makes the manager on the engine's device and hands the device module the
// surface handlers. True when the manager exists.
bool Initialize();
// Destroys the manager, which releases every surface it still lists.
void Finalize();
void OnLost();
void OnReset();

// Null when the surface cannot be made (the manager logs why).
CSurface* CreateDepthStencil(uint32_t width, uint32_t height, int32_t formatCode);
void Release(CSurface* surface);

// The manager, null outside Initialize and Finalize.
CSurfaceMgr* GetManager();

}  // namespace KestaSurface
