// The texture handle calls: the one texture manager, made when the engine
// starts and destroyed (with every texture still held) when it shuts down.
// Creation, release and the device-loss broadcasts run under the texture
// lock; every call accepts a null texture and then does nothing (queries
// give 0).
#pragma once

#include <cstdint>

class CTexture;
class CTextureMgr;

namespace KestaTexture {

// Makes the manager on the engine's device and hands the device module the
// texture handlers (loss, reset, texel offset). True when the manager exists.
bool Initialize();
// Destroys the manager, which releases every texture it still lists.
void Finalize();
// The manager's loss and reset broadcasts.
void OnLost();
void OnReset();

// Null when the texture cannot be made (the manager logs why).
CTexture* Create(uint32_t width, uint32_t height, int32_t formatCode);
CTexture* CreateFromFile(const char* file, int32_t formatCode, uint32_t colorKey);
CTexture* CreateFromZIM(const char* archive, const char* image, int32_t formatCode);
CTexture* CreateRenderTarget(uint32_t width, uint32_t height, int32_t formatCode);

void AddRef(CTexture* texture);
void Release(CTexture* texture);

void ColorFill(CTexture* texture, uint32_t color);
float PixelToTexelU(CTexture* texture, float x);
float PixelToTexelV(CTexture* texture, float y);
float GetTexelOffset();
void SetTexelOffset(float offset);

// The manager, null outside Initialize and Finalize; for engine modules
// that create textures themselves.
CTextureMgr* GetManager();

}  // namespace KestaTexture
