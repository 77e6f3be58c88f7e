/*
 * Creates shader effects, lists them and forwards pass and parameter calls to them. Create builds
 * an effect's source and lists it only on success; Release takes it off the list with the last
 * reference. Through that list OnLost, OnReset and Finalize reach the effects without their
 * holders taking part. A draw calls Begin, BeginPass, EndPass and End in that order.
 */
#include "engine/gfx3d/KestaShaderFx.h"

#include "engine/core/CBaseList.h"
#include "engine/core/CCriticalSection.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CShader.h"

#include <cinttypes>
#include <new>

namespace KestaShaderFx {
namespace {

// Leaves the device's shader state as it is; the engine sets what it needs.
constexpr uint32_t kBeginDoNotSaveShaderState = 2;

CBaseList g_effects;

CCriticalSection& Lock() { return KestaLock(KestaLockId::ShaderFx); }

// The lock is held while `call` runs on each effect, and the next link is read after `call`
// returns. `call` must therefore not delete the effect or take it off the list.
template <class Call>
void ForEachEffect(Call call)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (CBaseObject* o = g_effects.GetTop(); o; o = CBaseList::GetNext(o))
        call(*static_cast<CShader*>(o));
}

}  // namespace

bool Initialize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::ShaderFx, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::ShaderFx, nullptr, nullptr);
    for (CBaseObject* o = g_effects.GetTop(); o;) {
        // The next link is read before the effect is erased and deleted, since it cannot be read
        // afterwards.
        CBaseObject* next = CBaseList::GetNext(o);
        g_effects.Erase(o);
        delete o;  // shutdown ends every effect, whoever still holds it
        o = next;
    }
}

CShader* Create(uint32_t options, uint32_t weights, uint32_t bones, uint32_t* mask)
{
    KestaLog::PrintBlue("KestaShaderFx::Create");
    CShader* effect = new (std::nothrow) CShader;
    if (!effect) {
        KestaLog::Print(" : ");
        KestaLog::PrintRed("エフェクトの作成に失敗しました。");
        KestaLog::NewLine();
        return nullptr;
    }
    if (!effect->BuildSource(options, weights, bones, mask)) {
        // The effect is not on the list yet, so it drops its own reference directly; the module's
        // Release would try to erase it from the list.
        effect->Release();
        return nullptr;
    }
    KestaLog::Print(" : ");
    KestaLog::Print("[ 0x%08" PRIXPTR " ] : ", reinterpret_cast<uintptr_t>(effect));
    KestaLog::PrintGreen("Complete");
    KestaLog::NewLine();
    g_effects.InsertTail(effect);
    return effect;
}

void Release(CShader* effect)
{
    if (!effect)
        return;
    CCriticalSection::LeaveOnUnwind guard(Lock());
    // With a count of 1 the Release below is the last, so the effect leaves the list while it
    // still exists; otherwise the list would keep a dangling entry. The test and the drop happen
    // under one lock, so a loss or reset walk cannot come between them.
    if (effect->GetRefCount() == 1) {
        g_effects.Erase(effect);
        KestaLog::PrintRed("KestaShaderFx::Release");
        KestaLog::PrintRed(" : [ 0x%08" PRIXPTR " ] [Reference %u]", reinterpret_cast<uintptr_t>(effect), 1u);
        KestaLog::NewLine();
    }
    effect->Release();
}

bool Begin(CShader* effect, uint32_t* passes)
{
    // A null effect yields false and leaves `passes` unwritten, so a caller must test the result
    // before looping over the passes.
    return effect && effect->Begin(passes, kBeginDoNotSaveShaderState);
}

void BeginPass(CShader* effect, uint32_t pass)
{
    if (effect)
        effect->BeginPass(pass);
}

void EndPass(CShader* effect)
{
    if (effect)
        effect->EndPass();
}

void End(CShader* effect)
{
    if (!effect)
        return;
    effect->End();
    // Begin asked for the shader state not to be saved, so ending the effect does not restore it.
    // Clearing both programs keeps later drawing from running with this effect's shaders.
    if (plat::GfxDevice* device = Kesta3D::GetDevice()) {
        device->SetPixelShader(nullptr);
        device->SetVertexShader(nullptr);
    }
}

void CommitChanges(CShader* effect)
{
    if (effect)
        effect->CommitChanges();
}

// The setters forward to the effect's own while there is one.
#define KESTA_SHADERFX_SETTER(Name, Params, Args) \
    void Name Params                              \
    {                                             \
        if (effect)                               \
            effect->Name Args;                    \
    }

// Each use defines one function: SetFloat(effect, h, v), for example, calls effect->SetFloat(h,
// v). A null effect is skipped silently, so callers need no test of their own.
KESTA_SHADERFX_SETTER(SetBoolArray, (CShader* effect, plat::EffectHandle h, const int32_t* v, uint32_t n), (h, v, n))
KESTA_SHADERFX_SETTER(SetFloat, (CShader* effect, plat::EffectHandle h, float v), (h, v))
KESTA_SHADERFX_SETTER(SetFloatArray, (CShader* effect, plat::EffectHandle h, const float* v, uint32_t n), (h, v, n))
KESTA_SHADERFX_SETTER(SetInt, (CShader* effect, plat::EffectHandle h, int32_t v), (h, v))
KESTA_SHADERFX_SETTER(SetMatrix, (CShader* effect, plat::EffectHandle h, const plat::Matrix* m), (h, m))
KESTA_SHADERFX_SETTER(SetMatrixArray, (CShader* effect, plat::EffectHandle h, const plat::Matrix* m, uint32_t n),
                      (h, m, n))
KESTA_SHADERFX_SETTER(SetTexture, (CShader* effect, plat::EffectHandle h, CTexture* t), (h, t))
KESTA_SHADERFX_SETTER(SetVector, (CShader* effect, plat::EffectHandle h, const plat::Vector4* v), (h, v))
KESTA_SHADERFX_SETTER(SetVectorArray, (CShader* effect, plat::EffectHandle h, const plat::Vector4* v, uint32_t n),
                      (h, v, n))

#undef KESTA_SHADERFX_SETTER

void OnLost()
{
    ForEachEffect([](CShader& effect) { effect.OnLostDevice(); });
}

void OnReset()
{
    ForEachEffect([](CShader& effect) { effect.OnResetDevice(); });
}

CBaseList& GetEffectList() { return g_effects; }

}  // namespace KestaShaderFx
