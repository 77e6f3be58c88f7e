// Arbitrary bytes as a particle-effect file: the reader refuses or accepts
// without crashing, an accepted effect describes at most 16 emitters and
// the particle cap, writes back to a text the reader takes again, and one
// simulated second of it runs within its particle count.
#include "platform/PlatParticle.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace plat::fx;

// A 4096 x 4096 uncompressed 32-bit TGA would be too large; every sheet is
// a 64 x 64 white image, so rectangles beyond it are refused.
std::string SheetTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 64;
    tga[14] = 64;
    tga[16] = 32;
    tga[17] = 0x28;
    tga.append(64 * 64 * 4, '\xFF');
    return tga;
}

class Files final : public FileInterface {
public:
    std::string effect;
    std::unique_ptr<FileReader> OpenRead(const char16_t* path) override
    {
        if (std::u16string(path) == u"fuzz.efk")
            return std::make_unique<MemoryReader>(effect);
        static const std::string sheet = SheetTga();
        return std::make_unique<MemoryReader>(sheet);
    }
    std::unique_ptr<FileWriter> OpenWrite(const char16_t*) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    EffectDesc desc;
    std::string error;
    if (!ParseEffect(text, &desc, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    int total = 0;
    for (const EmitterDesc& e : desc.emitters)
        total += e.count;
    if (desc.emitters.empty() || desc.emitters.size() > kMaxEmitters || total > kMaxParticlesPerEffect ||
        !IsSafeSheetPath(desc.sheet))
        std::abort();
    EffectDesc again;
    if (!ParseEffect(WriteEffect(desc), &again, &error) || again.emitters.size() != desc.emitters.size())
        std::abort();

    Files files;
    files.effect = text;
    std::unique_ptr<Manager> manager = Manager::Create(4, true);
    manager->SetEffectLoader(&files);
    manager->SetTextureLoader(std::make_unique<TextureLoader>(nullptr, &files));
    std::unique_ptr<Effect> effect = Effect::Create(manager.get(), u"fuzz.efk", 1.0f, &error);
    if (!effect)
        return 0;
    const Handle h = manager->Play(effect.get(), 10.0f, 10.0f, 0.0f);
    if (h == 0)
        std::abort();
    for (int frame = 0; frame < 60; ++frame) {
        manager->Update(1.0f);
        if (manager->ParticleCount() > total)
            std::abort();
    }
    manager->StopAllEffects();
    effect.reset();
    return 0;
}
