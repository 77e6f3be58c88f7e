// The fixture of the texture and surface tests: the engine's device started
// headless, the file system on a scratch program folder, and the texture and
// surface modules initialised; helpers to write image files and read pixels.
#pragma once

#include "engine/gfx/CSurface.h"
#include "engine/gfx/CSurfaceMgr.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CTextureMgr.h"

#include "tests/engine/gfx/EngineDeviceSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

using Bytes = std::vector<uint8_t>;

class TextureTest : public EngineDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the program folder, folders included.
    void Write(const std::string& relativePath, const Bytes& data);
    // An 8-bit RGBA PNG of ARGB pixels under the program folder.
    void WritePng(const std::string& relativePath, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& argb);
    std::string ProgramFolder() const { return m_dir; }

    CTextureMgr& Textures();
    CSurfaceMgr& Surfaces();
    // Every pixel of level 0 as stored (2 or 4 bytes each), row after row,
    // read through the texture's own lock.
    std::vector<uint32_t> Pixels(CTexture* texture);
    // Every pixel of a device surface as stored, through its lock.
    std::vector<uint32_t> Pixels(plat::GfxSurface* surface);

private:
    std::string m_dir;
    std::string m_oldCwd;
};

// ARGB pixels of one colour.
std::vector<uint32_t> Solid(size_t count, uint32_t argb);

}  // namespace enginetest
