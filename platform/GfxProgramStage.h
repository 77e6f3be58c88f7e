// The device's programmable vertex stage: vertex declarations decoded into
// program inputs by usage, the bound program run over batches of vertices,
// and its outputs turned into clip-space vertices for the clip, divide and
// viewport stage. Internal to the device.
#pragma once

#include "platform/GfxVertexProgram.h"
#include "platform/GfxVertexStage.h"
#include "platform/PlatCounted.h"

#include <cstdint>
#include <vector>

namespace plat::gfx {

class DeviceImpl;

// A declaration as the decoder reads it.
struct DeclarationLayout {
    struct Element {
        uint16_t offset;
        uint8_t type;
        uint8_t slot;  // VertexInputSlot
    };
    std::vector<Element> elements;
    uint32_t size = 0;        // bytes a vertex reaches from its start
    uint32_t slotMask = 0;    // VertexInputBit of every slot given
};

// False when an element is outside stream 0, of a type or usage the device
// does not decode, of usage index above 1, or given twice.
bool BuildDeclarationLayout(const VertexElement* elements, DeclarationLayout* out);

// Bytes an element of a declaration type takes; 0 for a type the device
// does not decode.
uint32_t DeclTypeSize(uint32_t type);

class VertexDeclarationImpl final : public Counted<GfxVertexDeclaration> {
public:
    VertexDeclarationImpl(DeviceImpl* device, const VertexElement* elements, uint32_t count,
                          DeclarationLayout layout);
    ~VertexDeclarationImpl() override;

    Result GetDeclaration(VertexElement* elements, uint32_t* count) override;
    const DeclarationLayout& Layout() const { return layout_; }

private:
    DeviceImpl* device_;
    std::vector<VertexElement> elements_;  // the end marker included
    DeclarationLayout layout_;
};

class ProgramStage {
public:
    // Runs `program` over `count` vertices (`stride` bytes apart) decoded
    // through `layout` and writes clip-space vertices whose texture
    // coordinates are the sets the stages of `setup` name.
    void Run(GfxVertexProgram& program, const DeclarationLayout& layout, const DrawSetup& setup,
             const uint8_t* vertices, uint32_t stride, uint32_t count, ClipVertex* out);

private:
    std::vector<VertexProgramInput> in_;
    std::vector<VertexProgramOutput> out_;
};

}  // namespace plat::gfx
