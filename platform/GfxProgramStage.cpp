/*
 * Turns raw vertex bytes into clip-space vertices by way of a bound vertex program.
 * BuildDeclarationLayout checks a declaration once and reduces it to offsets, types and input
 * slots, which a VertexDeclarationImpl keeps beside the original elements. For each draw,
 * ProgramStage::Run decodes a batch through that layout into its input array, runs the program
 * into its output array and converts the results for the clipper. Both arrays are kept between
 * calls, so values from an earlier draw stay in them until overwritten.
 */
#include "platform/GfxProgramStage.h"

#include "platform/GfxDeviceImpl.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

namespace {

constexpr uint32_t kBatch = 64;

// The input slot of a usage and usage index; VIN_COUNT for one the
// programs have no input for.
uint32_t SlotOf(uint32_t usage, uint32_t index)
{
    static constexpr struct {
        uint8_t usage;
        uint8_t slot;
    } kSlots[] = {
        {DECLUSAGE_POSITION, VIN_POSITION0},     {DECLUSAGE_NORMAL, VIN_NORMAL0},
        {DECLUSAGE_TANGENT, VIN_TANGENT0},       {DECLUSAGE_BINORMAL, VIN_BINORMAL0},
        {DECLUSAGE_BLENDWEIGHT, VIN_BLENDWEIGHT0}, {DECLUSAGE_BLENDINDICES, VIN_BLENDINDICES0},
        {DECLUSAGE_COLOR, VIN_COLOR0},           {DECLUSAGE_TEXCOORD, VIN_TEXCOORD0},
    };
    if (index > 1)
        return VIN_COUNT;
    for (const auto& s : kSlots)
        if (s.usage == usage)
            return s.slot + index;
    return VIN_COUNT;
}

// One element into its four components.
void DecodeElement(const uint8_t* p, uint32_t type, uint32_t slot, float* out)
{
    // Components the element does not supply keep these defaults, so a three-float position gets w
    // = 1.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (type <= DECLTYPE_FLOAT4) {
        // Relies on the float types being numbered 0 to 3 in order of size: FLOAT3 is 2, so 4 * (2
        // + 1) = 12 bytes are copied.
        std::memcpy(out, p, 4 * (type + 1));
        return;
    }
    // Blend indices are the element's bytes in memory order; a colour reads
    // its red, green, blue and alpha bytes (stored blue first) in 0 to 1.
    if (type == DECLTYPE_UBYTE4 || slot == VIN_BLENDINDICES0 || slot == VIN_BLENDINDICES1) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<float>(p[i]);
        return;
    }
    // Bytes 0, 128, 255, 255 in memory give red 1.0, green about 0.502, blue 0.0 and alpha 1.0.
    static constexpr int kOrder[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(p[kOrder[i]]) / 255.0f;
}

float Unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }  // NaN to 0

// A stage's coordinate pair from the program's outputs: sets 0 and 1 exist.
void CoordinatesOf(const VertexProgramOutput& o, uint32_t set, float* out)
{
    out[0] = set == 0 ? o.tex0[0] : set == 1 ? o.tex1[0] : 0.0f;
    out[1] = set == 0 ? o.tex0[1] : set == 1 ? o.tex1[1] : 0.0f;
}

void ToClipVertex(const VertexProgramOutput& o, const DrawSetup& setup, ClipVertex* v)
{
    v->x = o.position[0], v->y = o.position[1], v->z = o.position[2], v->w = o.position[3];
    static constexpr int kChannel[4] = {2, 1, 0, 3};  // blue, green, red, alpha from red, green, blue, alpha
    for (int ch = 0; ch < 4; ++ch) {
        // Colours leave the program in 0 to 1 and are clipped in 0 to 255: a red of 0.5 becomes
        // 127.5 in channel 2.
        v->attr[kClipDiffuse + ch] = Unit(o.color[kChannel[ch]]) * 255.0f;
        v->attr[kClipSpecular + ch] = 0.0f;
    }
    CoordinatesOf(o, setup.texCoordIndex, v->attr + kClipU);
    for (uint32_t k = 0; k < kLaterStageCount; ++k)
        CoordinatesOf(o, setup.laterTexCoordIndex[k], v->attr + kClipLater + 2 * k);
    v->attr[kClipFog] = o.fog;
}

}  // namespace

uint32_t DeclTypeSize(uint32_t type)
{
    switch (type) {
    case DECLTYPE_FLOAT1: return 4;
    case DECLTYPE_FLOAT2: return 8;
    case DECLTYPE_FLOAT3: return 12;
    case DECLTYPE_FLOAT4: return 16;
    case DECLTYPE_D3DCOLOR:
    case DECLTYPE_UBYTE4: return 4;
    default: return 0;
    }
}

// The element array must end with a marker whose stream is 0xFF, as nothing else stops the loop.
// On failure *out is left untouched.
bool BuildDeclarationLayout(const VertexElement* elements, DeclarationLayout* out)
{
    DeclarationLayout l;
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        const uint32_t size = DeclTypeSize(e->type);
        const uint32_t slot = SlotOf(e->usage, e->usageIndex);
        // The VIN_COUNT test comes before the mask test, so a bit is formed only for a real slot.
        // A bit already set means the slot was given twice.
        if (e->stream != 0 || size == 0 || slot == VIN_COUNT || e->method != DECLMETHOD_DEFAULT ||
            (l.slotMask & VertexInputBit(static_cast<VertexInputSlot>(slot))))
            return false;
        l.slotMask |= VertexInputBit(static_cast<VertexInputSlot>(slot));
        l.elements.push_back({e->offset, e->type, static_cast<uint8_t>(slot)});
        // The furthest end, not the sum of sizes: 12 bytes at offset 0 and 4 at offset 20 give 24.
        l.size = std::max(l.size, uint32_t{e->offset} + size);
    }
    *out = std::move(l);
    return true;
}

VertexDeclarationImpl::VertexDeclarationImpl(DeviceImpl* device, const VertexElement* elements, uint32_t count,
                                             DeclarationLayout layout)
    : device_(device), elements_(elements, elements + count), layout_(std::move(layout))
{
    // This reference keeps the device alive for the destructor, which still calls it.
    device_->AddRef();
}

VertexDeclarationImpl::~VertexDeclarationImpl()
{
    // Forget has to come before Release, which may drop the last reference to the device.
    device_->Forget(this, POOL_SYSTEMMEM, 0);
    device_->Release();
}

Result VertexDeclarationImpl::GetDeclaration(VertexElement* elements, uint32_t* count)
{
    if (!count)
        return GFXERR_INVALIDCALL;
    *count = static_cast<uint32_t>(elements_.size());
    // A call with null elements only reports the count, end marker included; the array of a second
    // call must hold that many.
    if (elements)
        std::copy(elements_.begin(), elements_.end(), elements);
    return RESULT_OK;
}

void ProgramStage::Run(GfxVertexProgram& program, const DeclarationLayout& layout, const DrawSetup& setup,
                       const uint8_t* vertices, uint32_t stride, uint32_t count, ClipVertex* out)
{
    if (in_.size() < kBatch) {
        in_.resize(kBatch);
        out_.resize(kBatch);
    }
    // Slots the program reads but the declaration lacks keep (0, 0, 0, 1).
    static constexpr float kMissing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint32_t read = program.InputMask();
    // Filled again on every call, since an earlier draw with another layout may have written these
    // slots. Once before the batches is enough, because decoding writes only slots the declaration
    // has.
    for (uint32_t slot = 0; slot < VIN_COUNT; ++slot)
        if ((read >> slot & 1u) && !(layout.slotMask >> slot & 1u))
            for (VertexProgramInput& in : in_)
                std::copy_n(kMissing, 4, in.v[slot]);
    for (uint32_t first = 0; first < count; first += kBatch) {
        // The last batch may be short: 150 vertices run as 64, 64 and 22.
        const uint32_t n = std::min(kBatch, count - first);
        for (uint32_t i = 0; i < n; ++i) {
            // Widened before multiplying, so that the byte offset does not wrap at 32 bits.
            const uint8_t* v = vertices + static_cast<size_t>(first + i) * stride;
            // Elements the program does not read are skipped; their slots may hold old values.
            for (const DeclarationLayout::Element& e : layout.elements)
                if (read >> e.slot & 1u)
                    DecodeElement(v + e.offset, e.type, e.slot, in_[i].v[e.slot]);
        }
        program.Run(in_.data(), out_.data(), n);
        for (uint32_t i = 0; i < n; ++i)
            ToClipVertex(out_[i], setup, &out[first + i]);
    }
}

}  // namespace plat::gfx
