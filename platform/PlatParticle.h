// The particle-effect kit: effects described in a small text format, played
// as instances by a manager and drawn by a renderer on a GfxDevice.
//
// Effect file ("MVFX 1" on the first line), one "key values" pair a line,
// '#' starting a comment line:
//   sheet effect/cure_sheet.png     the particle sheet, relative to the file system
//   emitter                         starts the next emitter (at most 16)
//   count 40                        particles, all born at `delay`
//   delay 0                         frames after the play before they are born
//   life 30                         frames a particle lives
//   speed 0.3 / spread 45           units a frame along the effect's +y, and the
//                                   cone half-angle around it in degrees
//   gravity 0.01                    units a frame pulled towards the effect's -y
//   size 2 0.5                      start and end side in units
//   color FFFFFFFF 00FF8000         start and end ARGB
//   spin 8                          degrees a frame
//   blend alpha | add
//   rect 0 0 32 32                  source rectangle on the sheet
// Positions are in units; the manager's instances are placed by a base
// matrix (row vectors, the fourth row the translation).
#pragma once

#include "platform/GfxDevice.h"
#include "platform/GfxImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace fx {

// ---- Files -------------------------------------------------------------------------------

class FileReader {
public:
    virtual ~FileReader() = default;
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Moves by `offset` bytes from the current position; false when that
    // leaves the file.
    virtual bool Seek(int32_t offset) = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetLength() = 0;
};

class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual size_t Write(const void* data, size_t size) = 0;
    virtual void Flush() = 0;
    virtual bool Seek(int32_t offset) = 0;
    virtual int32_t GetPosition() = 0;
    virtual int32_t GetLength() = 0;
};

// A reader over bytes held in memory (tools, tests, benchmarks).
class MemoryReader final : public FileReader {
public:
    explicit MemoryReader(std::string data) : m_data(std::move(data)) {}
    size_t Read(void* buffer, size_t size) override;
    bool Seek(int32_t offset) override;
    int32_t GetPosition() override { return static_cast<int32_t>(m_pos); }
    int32_t GetLength() override { return static_cast<int32_t>(m_data.size()); }

private:
    std::string m_data;
    size_t m_pos = 0;
};

// What the loaders read through; null when the file cannot be opened.
class FileInterface {
public:
    virtual ~FileInterface() = default;
    virtual std::unique_ptr<FileReader> OpenRead(const char16_t* path) = 0;
    virtual std::unique_ptr<FileWriter> OpenWrite(const char16_t* path) = 0;
};

// ---- Effect descriptions -------------------------------------------------------------------

constexpr int kMaxEmitters = 16;
constexpr int kMaxParticlesPerEffect = 2000;
constexpr size_t kMaxEffectFileBytes = 64 * 1024;
constexpr size_t kMaxLineBytes = 256;

enum class BlendMode : uint8_t { Alpha, Add };

struct EmitterDesc {
    int32_t count = 1;
    int32_t delay = 0;
    int32_t life = 30;
    float speed = 0.0f;
    float spread = 0.0f;
    float gravity = 0.0f;
    float sizeStart = 1.0f, sizeEnd = 1.0f;
    uint32_t colorStart = 0xFFFFFFFFu, colorEnd = 0xFFFFFFFFu;
    float spin = 0.0f;
    BlendMode blend = BlendMode::Alpha;
    int32_t rect[4] = {0, 0, 1, 1};
};

struct EffectDesc {
    std::string sheet;
    std::vector<EmitterDesc> emitters;
};

// Parses an effect file. On failure returns false and sets `error` to
// "line N: what" (or "what" for the file as a whole).
bool ParseEffect(const std::string& text, EffectDesc* out, std::string* error);
// The text ParseEffect reads back to the same description.
std::string WriteEffect(const EffectDesc& desc);
// The checks on a sheet path: relative, without "..", '\\' or ':'.
bool IsSafeSheetPath(const std::string& path);

// ---- Maths ---------------------------------------------------------------------------------

struct Vec3 {
    float x, y, z;
};

// Row vectors: p' = p * m, rows 0-2 the axes, row 3 the translation.
struct Matrix43 {
    float m[4][3];
    static Matrix43 Identity();
};

Matrix GetIdentity44();
// Left-handed view looking from `eye` at `at`.
Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Left-handed orthographic projection of a `width` x `height` view.
Matrix OrthographicLH(float width, float height, float nearZ, float farZ);

// ---- Renderer ------------------------------------------------------------------------------

class Renderer;
class Manager;

// The renderer's parts a manager is given; only sprite particles exist in
// the format, the others are accepted and never used.
struct SpriteRenderer { Renderer* owner; };
struct RibbonRenderer { Renderer* owner; };
struct RingRenderer { Renderer* owner; };
struct ModelRenderer { Renderer* owner; };
struct TrackRenderer { Renderer* owner; };

// A decoded sheet kept in memory and its device texture, remade from memory
// after a reset.
class Texture {
public:
    explicit Texture(DecodedImage image) : m_image(std::move(image)) {}
    const DecodedImage& Image() const { return m_image; }
    GfxTexture* Device() const { return m_texture.Get(); }
    void Release() { m_texture.Reset(); }
    bool Restore(GfxDevice* device);

private:
    DecodedImage m_image;
    GfxRef<GfxTexture> m_texture;
};

class TextureLoader {
public:
    explicit TextureLoader(Renderer* renderer, FileInterface* files) : m_renderer(renderer), m_files(files) {}
    // Reads and decodes the image; null with `error` set when it cannot.
    std::unique_ptr<Texture> Load(const char16_t* path, std::string* error);

private:
    Renderer* m_renderer;
    FileInterface* m_files;
};

// Models do not exist in the format; the loader is kept for the manager's
// interface and loads nothing.
class ModelLoader {
public:
    explicit ModelLoader(FileInterface* files) : m_files(files) {}
    FileInterface* Files() const { return m_files; }

private:
    FileInterface* m_files;
};

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

class Renderer {
public:
    // Null without a device or with a cap of 0.
    static std::unique_ptr<Renderer> Create(GfxDevice* device, int32_t squareCap);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SpriteRenderer* CreateSpriteRenderer() { return &m_sprite; }
    RibbonRenderer* CreateRibbonRenderer() { return &m_ribbon; }
    RingRenderer* CreateRingRenderer() { return &m_ring; }
    ModelRenderer* CreateModelRenderer() { return &m_model; }
    TrackRenderer* CreateTrackRenderer() { return &m_track; }
    std::unique_ptr<TextureLoader> CreateTextureLoader(FileInterface* files);
    std::unique_ptr<ModelLoader> CreateModelLoader(FileInterface* files);

    void SetProjectionMatrix(const Matrix& m);
    void SetCameraMatrix(const Matrix& m);
    const Matrix& GetProjectionMatrix() const { return m_projection; }
    const Matrix& GetCameraMatrix() const { return m_camera; }
    // A point in units to screen pixels of the device's viewport.
    Vec3 ToScreen(const Vec3& p) const;
    // Pixels a unit covers horizontally.
    float PixelsPerUnit() const;

    // Draws between the two; the device states changed are put back by End.
    void BeginRendering();
    void EndRendering();
    bool IsRendering() const { return m_rendering; }
    // One quad; dropped when the frame's square cap is reached.
    void DrawQuad(const ScreenVertex (&corners)[4], Texture* texture, BlendMode blend);
    int32_t SquareCap() const { return m_squareCap; }
    int32_t SquaresThisFrame() const { return m_squares; }

    void OnLostDevice();
    void OnResetDevice();
    // Attaches the renderer to a device, or detaches it with null.
    void ChangeDevice(GfxDevice* device);
    GfxDevice* Device() const { return m_device; }
    // The textures the loaders made, so that the device hooks reach them.
    void Track(Texture* texture);
    void Untrack(Texture* texture);

private:
    Renderer(GfxDevice* device, int32_t squareCap);
    void Flush();

    GfxDevice* m_device;
    int32_t m_squareCap;
    int32_t m_squares = 0;
    bool m_rendering = false;
    bool m_lost = false;
    Matrix m_projection;
    Matrix m_camera;
    // Camera times projection, kept with the two so that a frame of
    // particles does not multiply them again for every point.
    Matrix m_viewProj;
    // The viewport read once at BeginRendering and used until the end.
    Viewport m_view{0, 0, 1280, 720, 0.0f, 1.0f};
    SpriteRenderer m_sprite{this};
    RibbonRenderer m_ribbon{this};
    RingRenderer m_ring{this};
    ModelRenderer m_model{this};
    TrackRenderer m_track{this};
    std::vector<ScreenVertex> m_batch;
    Texture* m_batchTexture = nullptr;
    BlendMode m_batchBlend = BlendMode::Alpha;
    std::vector<Texture*> m_textures;
    struct Saved {
        uint32_t state;
        uint32_t value;
    };
    std::vector<Saved> m_savedRender;
    std::vector<Saved> m_savedStage;
};

// ---- Effects -----------------------------------------------------------------------------

class Effect {
public:
    // Reads the effect and its sheet through the manager's loaders; null
    // with `error` set when the file, its sheet or its description is bad.
    static std::unique_ptr<Effect> Create(Manager* manager, const char16_t* path, float magnification,
                                          std::string* error);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const EffectDesc& Desc() const { return m_desc; }
    float Magnification() const { return m_magnification; }
    Texture* Sheet() const { return m_sheet.get(); }
    uint32_t Seed() const { return m_seed; }
    // The device resources go and come back (from the decoded sheet).
    void UnloadResources();
    void ReloadResources();

private:
    Effect() = default;
    Manager* m_manager = nullptr;
    EffectDesc m_desc;
    float m_magnification = 1.0f;
    std::unique_ptr<Texture> m_sheet;
    uint32_t m_seed = 0;
};

using Handle = int32_t;

class Manager {
public:
    // Null with a cap of 0.
    static std::unique_ptr<Manager> Create(int32_t instanceCap, bool autoFlip);
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void SetCoordinateSystem(int32_t setting) { m_coordinateSystem = setting; }
    int32_t CoordinateSystem() const { return m_coordinateSystem; }
    void SetSpriteRenderer(SpriteRenderer* r) { m_sprite = r; }
    void SetRibbonRenderer(RibbonRenderer* r) { m_ribbon = r; }
    void SetRingRenderer(RingRenderer* r) { m_ring = r; }
    void SetModelRenderer(ModelRenderer* r) { m_model = r; }
    void SetTrackRenderer(TrackRenderer* r) { m_track = r; }
    void SetEffectLoader(FileInterface* files) { m_effectFiles = files; }
    void SetTextureLoader(std::unique_ptr<TextureLoader> loader) { m_textureLoader = std::move(loader); }
    void SetModelLoader(std::unique_ptr<ModelLoader> loader) { m_modelLoader = std::move(loader); }
    FileInterface* EffectFiles() const { return m_effectFiles; }
    TextureLoader* Textures() const { return m_textureLoader.get(); }
    Renderer* SpriteOwner() const { return m_sprite ? m_sprite->owner : nullptr; }

    // A new instance at the position; 0 without an effect or when the cap is
    // reached.
    Handle Play(const Effect* effect, float x, float y, float z);
    bool Exists(Handle handle) const;
    Matrix43 GetBaseMatrix(Handle handle) const;
    void SetBaseMatrix(Handle handle, const Matrix43& m);
    // Advances every instance by `frames`; finished instances are removed.
    void Update(float frames);
    // Every instance's live particles in play order, through the sprite
    // renderer (inside its BeginRendering and EndRendering).
    void Draw();
    void StopAllEffects();
    int32_t InstanceCount() const { return static_cast<int32_t>(m_instances.size()); }
    int32_t ParticleCount() const;
    // Forgets the instances of an effect about to be destroyed.
    void StopEffect(const Effect* effect);

private:
    struct Particle {
        Vec3 pos, vel;
        float age = 0.0f, life = 1.0f, angle = 0.0f;
        bool alive = false;
    };
    struct Instance {
        Handle handle = 0;
        const Effect* effect = nullptr;
        Matrix43 base;
        float time = 0.0f;
        uint32_t rng = 0;
        std::vector<uint8_t> emitted;           // per emitter
        std::vector<Particle> particles;        // per emitter, count each
    };
    explicit Manager(int32_t cap) : m_cap(cap) {}
    Instance* Find(Handle handle);
    const Instance* Find(Handle handle) const;
    static void Emit(Instance& inst, size_t emitter, size_t first);
    void DrawInstance(Renderer& renderer, const Instance& inst) const;

    int32_t m_cap;
    int32_t m_coordinateSystem = 0;
    Handle m_nextHandle = 1;
    uint32_t m_playCount = 0;
    std::vector<Instance> m_instances;
    SpriteRenderer* m_sprite = nullptr;
    RibbonRenderer* m_ribbon = nullptr;
    RingRenderer* m_ring = nullptr;
    ModelRenderer* m_model = nullptr;
    TrackRenderer* m_track = nullptr;
    FileInterface* m_effectFiles = nullptr;
    std::unique_ptr<TextureLoader> m_textureLoader;
    std::unique_ptr<ModelLoader> m_modelLoader;
};

}  // namespace fx
}  // namespace plat
