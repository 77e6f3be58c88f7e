// The particle-effect system: the effect kit's manager and renderer, the
// table of loaded effects, the camera that maps map pixels to the kit's
// units (16 pixels a unit), the device-loss handling, and the file interface
// through which the kit reads its files from the engine's archives.
#pragma once

#include "platform/PlatParticle.h"

#include <cstdint>
#include <memory>
#include <vector>

struct KestaFileHandle;

// Reads one engine file for the kit; closes it when destroyed.
class CEffectFileReader : public plat::fx::FileReader {
public:
    explicit CEffectFileReader(KestaFileHandle* file) : m_file(file) {}
    ~CEffectFileReader() override;
    CEffectFileReader(const CEffectFileReader&) = delete;
    CEffectFileReader& operator=(const CEffectFileReader&) = delete;
    size_t Read(void* buffer, size_t size) override;
    bool Seek(int32_t offset) override;
    int32_t GetPosition() override;
    int32_t GetLength() override;

private:
    KestaFileHandle* m_file;
};

// Writes one engine file for the kit (flush does nothing); closes it when
// destroyed.
class CEffectFileWriter : public plat::fx::FileWriter {
public:
    explicit CEffectFileWriter(KestaFileHandle* file) : m_file(file) {}
    ~CEffectFileWriter() override;
    CEffectFileWriter(const CEffectFileWriter&) = delete;
    CEffectFileWriter& operator=(const CEffectFileWriter&) = delete;
    size_t Write(const void* data, size_t size) override;
    void Flush() override {}
    bool Seek(int32_t offset) override;
    int32_t GetPosition() override;
    int32_t GetLength() override;

private:
    KestaFileHandle* m_file;
};

// Opens loose files and archive entries alike (read-only, also for
// writing). A path that does not convert to Shift-JIS or does not fit 1,024
// bytes, or a file that does not exist, gives none.
class CEffectFileFactory : public plat::fx::FileInterface {
public:
    std::unique_ptr<plat::fx::FileReader> OpenRead(const char16_t* path) override;
    std::unique_ptr<plat::fx::FileWriter> OpenWrite(const char16_t* path) override;
    // Files opened so far; a device reset must not add to it.
    int32_t OpenCount() const { return m_opens; }

private:
    int32_t m_opens = 0;
};

// The Shift-JIS form of a kit path, false when it cannot be converted or is
// longer than 1,023 bytes.
bool EffectPathToSjis(const char16_t* path, std::string* out);

class CEffectSystem {
public:
    static constexpr int32_t kEffectCount = 128;
    static constexpr int32_t kMaxSquares = 2000;
    static constexpr int32_t kMaxInstances = 2000;
    static constexpr float kPixelsPerUnit = 16.0f;

    CEffectSystem() = default;
    // Releases every loaded effect, the table, the manager, the renderer and
    // the file interfaces, in that order.
    ~CEffectSystem();
    CEffectSystem(const CEffectSystem&) = delete;
    CEffectSystem& operator=(const CEffectSystem&) = delete;

    // Starts the kit on the engine's device. Without a device nothing starts
    // and every operation does nothing.
    void Init();
    // The kit's camera looks straight down at the view centre.
    void UpdateCamera();
    // Release and rebuild the effects' and the renderer's device resources
    // around a device reset.
    void OnLostDevice();
    void OnResetDevice();
    // Plays the loaded effect `number` at map pixel (x, y); 0 when the kit
    // did not start, the number is outside the table or its slot is empty.
    plat::fx::Handle Play(int32_t number, float x, float y);

    // One effect file read through the kit at the given magnification; null
    // (with one printed line naming the file and the fault) when it cannot.
    std::unique_ptr<plat::fx::Effect> LoadEffect(const char* file, float magnification);
    // The effects' layer of the battle-map sprite queues.
    void BeginRendering();
    void DrawEffects();
    void EndRendering();

    std::unique_ptr<plat::fx::Manager> manager;
    std::unique_ptr<plat::fx::Renderer> renderer;
    // The loaded effects by number, null where empty; made by Init.
    std::vector<std::unique_ptr<plat::fx::Effect>> effects;
    int32_t effectCount = 0;
    std::unique_ptr<CEffectFileFactory> effectFiles;
    std::unique_ptr<CEffectFileFactory> textureFiles;
    std::unique_ptr<CEffectFileFactory> modelFiles;
    float centerX = 0.0f;  // map pixel at the centre of the view
    float centerY = 0.0f;
};

// The single effect system; null until CreateEffectSystem and after the exit.
extern CEffectSystem* g_EffectSystem;

// Makes and initialises g_EffectSystem once; later calls do nothing.
void CreateEffectSystem();
// Destroys it and clears g_EffectSystem (the first step of the exit).
void DestroyEffectSystem();
