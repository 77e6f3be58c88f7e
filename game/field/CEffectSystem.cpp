/*
 * Connects the effect library to the game's files, device and screen coordinates. Init builds the
 * file factories, the renderer and the manager; LoadEffect then makes effects for the slots that
 * Play starts by number, taking positions in pixels. Without a renderer, Init stops early and the
 * other methods turn into no-ops through their null checks. Around a device reset, OnLostDevice
 * and OnResetDevice must be called as a pair. File paths arrive as UTF-16 and are opened under
 * their Shift-JIS names.
 */
#include "game/field/CEffectSystem.h"

#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatText.h"

#include <algorithm>
#include <string>

CEffectSystem* g_EffectSystem = nullptr;

namespace {

constexpr size_t kPathBytes = 1024;

}  // namespace

// ---- Files -----------------------------------------------------------------------------------

CEffectFileReader::~CEffectFileReader() { KestaFile::Close(m_file); }

size_t CEffectFileReader::Read(void* buffer, size_t size)
{
    // KestaFile counts in 32 bits, so a larger request is capped instead of wrapping to a small
    // number; the caller must go by the returned count.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    return KestaFile::Read(m_file, n, buffer);
}

bool CEffectFileReader::Seek(int32_t offset) { return KestaFile::Seek(m_file, offset, KestaFile::SEEK_FROM_CURRENT); }

int32_t CEffectFileReader::GetPosition() { return static_cast<int32_t>(KestaFile::GetPosition(m_file)); }

int32_t CEffectFileReader::GetLength() { return static_cast<int32_t>(KestaFile::GetSize(m_file)); }

CEffectFileWriter::~CEffectFileWriter() { KestaFile::Close(m_file); }

size_t CEffectFileWriter::Write(const void* data, size_t size)
{
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    return KestaFile::Write(m_file, n, data);
}

bool CEffectFileWriter::Seek(int32_t offset) { return KestaFile::Seek(m_file, offset, KestaFile::SEEK_FROM_CURRENT); }

int32_t CEffectFileWriter::GetPosition() { return static_cast<int32_t>(KestaFile::GetPosition(m_file)); }

int32_t CEffectFileWriter::GetLength() { return static_cast<int32_t>(KestaFile::GetSize(m_file)); }

// Writes *out only on success; a false return leaves it as it was. Null and empty paths are
// refused.
bool EffectPathToSjis(const char16_t* path, std::string* out)
{
    if (!path)
        return false;
    const std::u16string_view utf16(path);
    // A path cut to the buffer could name another file: refuse it whole.
    if (utf16.size() >= kPathBytes)
        return false;
    std::string sjis = plat::Utf16ToCp932(utf16);
    // The converter writes '?' for what Shift-JIS cannot hold.
    if (std::count(sjis.begin(), sjis.end(), '?') != std::count(utf16.begin(), utf16.end(), u'?'))
        return false;
    // A second length test is needed because a Shift-JIS character can take two bytes: 600 kanji
    // pass the UTF-16 limit but make 1200 bytes.
    if (sjis.size() >= kPathBytes || sjis.empty())
        return false;
    *out = std::move(sjis);
    return true;
}

namespace {

KestaFileHandle* OpenEffectFile(const char16_t* path)
{
    std::string sjis;
    if (!EffectPathToSjis(path, &sjis))
        return nullptr;
    return KestaFile::Open(sjis.c_str(), true);
}

}  // namespace

std::unique_ptr<plat::fx::FileReader> CEffectFileFactory::OpenRead(const char16_t* path)
{
    // A file that opened belongs to the returned reader, whose destructor closes it. Only
    // successful opens are counted, and a failed one gives null.
    KestaFileHandle* file = OpenEffectFile(path);
    m_opens += file ? 1 : 0;
    return file ? std::make_unique<CEffectFileReader>(file) : nullptr;
}

std::unique_ptr<plat::fx::FileWriter> CEffectFileFactory::OpenWrite(const char16_t* path)
{
    KestaFileHandle* file = OpenEffectFile(path);
    m_opens += file ? 1 : 0;
    return file ? std::make_unique<CEffectFileWriter>(file) : nullptr;
}

// ---- The system ------------------------------------------------------------------------------

CEffectSystem::~CEffectSystem()
{
    // Teardown runs from user to used: effects were created with the manager, the manager was
    // given the renderer's parts, and the loaders were given raw pointers to the file factories.
    // Releasing a factory or the manager earlier could leave a dangling pointer behind.
    for (auto& effect : effects)
        effect.reset();
    effects.clear();
    effectCount = 0;
    manager.reset();
    renderer.reset();
    effectFiles.reset();
    textureFiles.reset();
    modelFiles.reset();
}

void CEffectSystem::Init()
{
    effectFiles = std::make_unique<CEffectFileFactory>();
    textureFiles = std::make_unique<CEffectFileFactory>();
    modelFiles = std::make_unique<CEffectFileFactory>();
    // On failure, effects stays empty and manager null, which is what the other methods test for.
    renderer = plat::fx::Renderer::Create(Kesta3D::GetDevice(), kMaxSquares);
    if (!renderer)
        return;  // no device: the system stays without kit and shows nothing
    manager = plat::fx::Manager::Create(kMaxInstances, true);
    manager->SetCoordinateSystem(0);
    manager->SetSpriteRenderer(renderer->CreateSpriteRenderer());
    manager->SetRibbonRenderer(renderer->CreateRibbonRenderer());
    manager->SetRingRenderer(renderer->CreateRingRenderer());
    manager->SetModelRenderer(renderer->CreateModelRenderer());
    manager->SetTrackRenderer(renderer->CreateTrackRenderer());
    manager->SetEffectLoader(effectFiles.get());
    manager->SetTextureLoader(renderer->CreateTextureLoader(textureFiles.get()));
    manager->SetModelLoader(renderer->CreateModelLoader(modelFiles.get()));
    // The view covers 1280 by 720 pixels, expressed in world units of kPixelsPerUnit pixels each.
    // The depth range of 1 to 1000 includes the effects' plane, 50 units from the camera.
    renderer->SetProjectionMatrix(plat::fx::OrthographicLH(1280.0f / kPixelsPerUnit, 720.0f / kPixelsPerUnit, 1.0f,
                                                           1000.0f));
    UpdateCamera();
    // The slots start out null; Play ignores a number whose effect has not been filled in.
    effects.resize(kEffectCount);
    effectCount = kEffectCount;
}

// Must run again after centerX or centerY changes, since the matrix is computed only here. That
// point becomes the middle of the view, so x from centerX - 640 to centerX + 640 is visible.
void CEffectSystem::UpdateCamera()
{
    if (!renderer)
        return;
    const float x = centerX / kPixelsPerUnit, y = centerY / kPixelsPerUnit;
    // The camera looks from z 50 towards 0 with its up vector along negative y, which makes x grow
    // to the right and y downwards, as in screen pixels.
    renderer->SetCameraMatrix(plat::fx::LookAtLH({x, y, 50.0f}, {x, y, 0.0f}, {0.0f, -1.0f, 0.0f}));
}

// Returns 0 when nothing was started: no manager, a number out of range, an empty slot, or a
// refusal by the manager.
plat::fx::Handle CEffectSystem::Play(int32_t number, float x, float y)
{
    if (!manager || number < 0 || number >= effectCount || number >= static_cast<int32_t>(effects.size()) ||
        !effects[number])
        return 0;
    const plat::fx::Handle handle =
        manager->Play(effects[number].get(), x / kPixelsPerUnit, y / kPixelsPerUnit, 0.0f);
    if (handle == 0)
        return 0;
    // Mirrored vertically, so that the effect's up points up on the screen.
    plat::fx::Matrix43 m = manager->GetBaseMatrix(handle);
    m.m[1][1] = -1.0f;
    manager->SetBaseMatrix(handle, m);
    return handle;
}

void CEffectSystem::OnLostDevice()
{
    if (!renderer || effects.empty())
        return;
    // Resources are unloaded while the renderer still has its device; only then is the device
    // taken away. An empty effects list means Init never finished, so there is nothing to release.
    renderer->OnLostDevice();
    for (auto& effect : effects)
        if (effect)
            effect->UnloadResources();
    renderer->ChangeDevice(nullptr);
}

void CEffectSystem::OnResetDevice()
{
    if (!renderer || effects.empty())
        return;
    // The new device has to be in place before the effects reload their resources, the reverse of
    // the order used on loss.
    renderer->ChangeDevice(Kesta3D::GetDevice());
    for (auto& effect : effects)
        if (effect)
            effect->ReloadResources();
    renderer->OnResetDevice();
}

std::unique_ptr<plat::fx::Effect> CEffectSystem::LoadEffect(const char* file, float magnification)
{
    if (!manager || !file)
        return nullptr;
    // The name comes in Shift-JIS and goes through UTF-8 to the UTF-16 that the library takes; the
    // file factories convert it back when they open the file.
    const std::u16string path = plat::Utf8ToUtf16(plat::Cp932ToUtf8(file));
    std::string error;
    std::unique_ptr<plat::fx::Effect> effect = plat::fx::Effect::Create(manager.get(), path.c_str(), magnification,
                                                                         &error);
    // A failed load is reported on the console and returned as null; a slot holding null is one
    // that Play skips.
    if (!effect)
        plat::ConsolePrint("【loadEffect】 %s: %s\n", file, error.c_str());
    return effect;
}

// This and the two calls below check their own pointer, so a frame can make them even when no
// renderer could be created.
void CEffectSystem::BeginRendering()
{
    if (renderer)
        renderer->BeginRendering();
}

void CEffectSystem::DrawEffects()
{
    if (manager)
        manager->Draw();
}

void CEffectSystem::EndRendering()
{
    if (renderer)
        renderer->EndRendering();
}

// A second call keeps the existing system. The pointer stays set even if Init found no device, so
// callers get an object whose methods do nothing.
void CreateEffectSystem()
{
    if (g_EffectSystem)
        return;
    g_EffectSystem = new CEffectSystem();
    g_EffectSystem->Init();
}

void DestroyEffectSystem()
{
    // Deleting null is harmless, and clearing the pointer allows CreateEffectSystem to build a new
    // system later.
    delete g_EffectSystem;
    g_EffectSystem = nullptr;
}
