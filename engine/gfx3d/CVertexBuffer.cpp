/*
 * Packs full vertex records from system memory into the device layout of a chosen format and
 * builds the matching declaration. FieldsOf defines that layout: the stride, the declaration and
 * the vertex copy all walk its list in the same order, so a layout change belongs there. The store
 * has to be filled before Create copies it to the device, and Bind then selects the result for
 * drawing. Later edits to the store are not copied until Create runs again, which OnResetDevice
 * also does.
 */
#include "engine/gfx3d/CVertexBuffer.h"

#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"

#include <cstddef>
#include <cstring>

using namespace plat;

namespace {

// One field of the device vertex: where it comes from in the full record
// and how the declaration names it.
struct Field {
    uint16_t source;
    uint16_t size;
    uint8_t type;
    uint8_t usage;
    uint8_t usageIndex;
};

// The formats by their two choices: a morph target, and the blend weights
// carried (0 for an unskinned mesh).
struct FormatShape {
    bool morph;
    uint8_t weights;
};
// The position in this table is the format number, so reordering entries changes what existing
// numbers mean.
constexpr FormatShape kShapes[kVertexFormatCount] = {
    {false, 0}, {true, 0}, {false, 1}, {false, 2}, {false, 3}, {true, 1}, {true, 2}, {true, 3},
};

// Lists a format's fields in device order and returns how many there are. The format indexes
// kShapes directly, so it must be 0-7. Format 3 has two weights and no morph target: 12 + 12 + 8 +
// 4 + 4 + 8 = 48 bytes.
uint32_t FieldsOf(int32_t format, Field* out)
{
    const FormatShape shape = kShapes[format];
    uint32_t n = 0;
    out[n++] = {offsetof(KestaModelVertex, position), 12, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0};
    out[n++] = {offsetof(KestaModelVertex, normal), 12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0};
    if (shape.morph) {
        out[n++] = {offsetof(KestaModelVertex, morphPosition), 12, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1};
        out[n++] = {offsetof(KestaModelVertex, morphNormal), 12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1};
    }
    if (shape.weights > 0) {
        // The float types are consecutive, so two weights give FLOAT1 + 1 = FLOAT2, which matches
        // their 8 bytes.
        out[n++] = {offsetof(KestaModelVertex, blendWeights), uint16_t(4 * shape.weights),
                    uint8_t(DECLTYPE_FLOAT1 + shape.weights - 1), DECLUSAGE_BLENDWEIGHT, 0};
        // As D3DCOLOR, the four bytes reach the shader as fractions of 255 with the first and
        // third swapped; the shader has to undo both to get indices.
        out[n++] = {offsetof(KestaModelVertex, blendIndices), 4, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0};
    }
    out[n++] = {offsetof(KestaModelVertex, color), 4, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0};
    out[n++] = {offsetof(KestaModelVertex, uv), 8, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0};
    return n;
}

// Reached by formats 5 to 7, which have both morph and blend fields. Another field in FieldsOf
// must raise this, or the arrays sized by it overflow.
constexpr uint32_t kMaxFields = 8;

bool IsFormat(int32_t format) { return format >= 0 && format < kVertexFormatCount; }

void LogFailure(const char* what, Result result)
{
    KestaLog::PrintRed(what, Kesta3D::GetErrorString(result));
    KestaLog::NewLine();
}

}  // namespace

CVertexBuffer::CVertexBuffer(uint32_t vertexCount)
    : m_vertexCount(vertexCount),
      m_store(static_cast<KestaModelVertex*>(Kesta::MemAlloc(sizeof(KestaModelVertex) * size_t(vertexCount))))
{
}

CVertexBuffer::~CVertexBuffer()
{
    m_store.reset();
    m_declaration.Reset();
    m_buffer.Reset();
}

void CVertexBuffer::ReleaseDevice()
{
    m_buffer.Reset();
    m_declaration.Reset();
}

// Direct3D cannot reset a device while default-pool buffers exist. The store stays, so
// OnResetDevice can rebuild from it.
void CVertexBuffer::OnLostDevice() { ReleaseDevice(); }

bool CVertexBuffer::OnResetDevice() { return Create(m_major, m_minor, m_format); }

uint32_t CVertexBuffer::StrideOf(int32_t format)
{
    if (!IsFormat(format))
        return 0;
    Field fields[kMaxFields];
    uint32_t stride = 0;
    for (uint32_t i = 0, n = FieldsOf(format, fields); i < n; ++i)
        stride += fields[i].size;
    return stride;
}

bool CVertexBuffer::DeclarationOf(int32_t format, VertexElement* out)
{
    if (!IsFormat(format))
        return false;
    Field fields[kMaxFields];
    const uint32_t n = FieldsOf(format, fields);
    // Offsets are running sums of the chosen fields, not positions in the full record: in format 0
    // the colour lies at 24, against 64 in KestaModelVertex.
    uint16_t offset = 0;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = {0, offset, fields[i].type, DECLMETHOD_DEFAULT, fields[i].usage, fields[i].usageIndex};
        offset = uint16_t(offset + fields[i].size);
    }
    out[n] = DECL_END;
    return true;
}

void CVertexBuffer::WriteVertex(int32_t format, const KestaModelVertex& vertex, uint8_t* out)
{
    Field fields[kMaxFields];
    const uint8_t* source = reinterpret_cast<const uint8_t*>(&vertex);
    for (uint32_t i = 0, n = FieldsOf(format, fields); i < n; ++i) {
        std::memcpy(out, source + fields[i].source, fields[i].size);
        out += fields[i].size;
    }
}

bool CVertexBuffer::Create(uint16_t major, uint16_t minor, int32_t format)
{
    // A format from a file outside the table has no stride or layout.
    if (!IsFormat(format)) {
        KestaLog::PrintRed("頂点バッファの生成に失敗 [ format %d ]", format);
        KestaLog::NewLine();
        return false;
    }
    // Coming after the format check, this leaves the current buffer in place when the format is
    // bad. The arguments are stored before the device calls, so OnResetDevice can retry them after
    // a failure.
    ReleaseDevice();
    m_format = format;
    m_major = major;
    m_minor = minor;
    GfxDevice* device = Kesta3D::GetDevice();
    const uint32_t stride = StrideOf(format);
    // The product is taken in 64 bits because the device takes a 32-bit length; a wrapped value
    // would make a buffer too small for the copy loop.
    const uint64_t length = uint64_t(stride) * m_vertexCount;
    if (!device || !m_store || length > UINT32_MAX) {
        LogFailure("頂点バッファの生成に失敗 [ %s ]", GFXERR_INVALIDCALL);
        return false;
    }
    const bool software = Kesta3D::IsSoftwareVertexShader(major, minor);
    const uint32_t usage = USAGE_WRITEONLY | (software ? USAGE_SOFTWAREPROCESSING : USAGE_DYNAMIC);
    Result r = device->CreateVertexBuffer(uint32_t(length), usage, 0, software ? POOL_SYSTEMMEM : POOL_DEFAULT,
                                          m_buffer.Put());
    if (Failed(r)) {
        LogFailure("頂点バッファの生成に失敗 [ %s ]", r);
        return false;
    }
    void* locked = nullptr;
    // Offset and size 0 lock the whole buffer.
    r = m_buffer->Lock(0, 0, &locked, 0);
    if (Failed(r)) {
        LogFailure("頂点バッファのロックに失敗 [ %s ]", r);
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(locked);
    for (uint32_t i = 0; i < m_vertexCount; ++i, out += stride)
        WriteVertex(format, m_store.get()[i], out);
    m_buffer->Unlock();
    VertexElement elements[kMaxFields + 1];
    DeclarationOf(format, elements);
    r = device->CreateVertexDeclaration(elements, m_declaration.Put());
    if (Failed(r)) {
        LogFailure("頂点シェーダ宣言の生成に失敗 [ %s ]", r);
        return false;
    }
    return true;
}

void CVertexBuffer::Bind()
{
    GfxDevice* device = Kesta3D::GetDevice();
    if (!device)
        return;
    device->SetVertexDeclaration(m_declaration.Get());
    // The stride comes from m_format, so it has to stay the format the buffer was built with.
    device->SetStreamSource(0, m_buffer.Get(), 0, StrideOf(m_format));
}
