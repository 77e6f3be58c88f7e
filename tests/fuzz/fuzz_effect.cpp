// The effect stand-in's reader: any bytes as an effect text. A text either
// makes an effect, whose parameters and pass then work, or fails with a
// message and leaves no effect; nothing is read past the length.
#include "platform/GfxEffect.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

plat::GfxDevice* Device()
{
    static plat::GfxDevice* device = [] {
        plat::GfxRef<plat::GfxSystem> system(plat::CreateGfxSystem());
        plat::PresentParameters pp;
        pp.backBufferWidth = 8;
        pp.backBufferHeight = 8;
        pp.backBufferFormat = plat::FMT_A8R8G8B8;
        plat::GfxDevice* made = nullptr;
        if (!system || plat::Failed(system->CreateDevice(0, plat::DEVTYPE_HAL, nullptr,
                                                         plat::CREATE_HARDWARE_VERTEXPROCESSING, &pp, &made)))
            std::abort();
        return made;  // kept for the whole run
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::GfxRef<plat::GfxEffect> effect;
    std::string messages;
    const plat::Result r =
        plat::CreateEffect(Device(), data, static_cast<uint32_t>(size), effect.Put(), &messages);
    if (plat::Failed(r)) {
        if (effect || messages.empty())
            std::abort();  // a failure leaves no effect and says why
        return 0;
    }
    if (!effect || !messages.empty() || effect->GetParameterCount() == 0)
        std::abort();
    plat::EffectParameterDesc desc;
    for (uint32_t i = 0; effect->GetParameterDesc(i, &desc); ++i) {
        const plat::EffectHandle h = effect->GetParameterByName(desc.name.c_str());
        if (!h)
            std::abort();
        const float values[4] = {1, 2, 3, 4};
        effect->SetFloatArray(h, values, 4);
    }
    uint32_t passes = 0;
    if (plat::Failed(effect->Begin(&passes, 0)) || passes != 1 || plat::Failed(effect->BeginPass(0)))
        std::abort();
    effect->EndPass();
    effect->End();
    Device()->SetVertexShader(nullptr);
    return 0;
}
