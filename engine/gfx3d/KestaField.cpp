/*
 * Keeps grid surfaces in a fixed table of slots and turns each cell's vertex and index copies into
 * device buffers. RebuildSlot walks the cells of a slot, and BuildCell makes the declaration, the
 * vertex buffer and the index buffer in that order, with Fill locking a buffer and copying into
 * it. The memory copies outlive the device buffers, so OnLost can drop the buffers and OnReset can
 * build them again from the same data. Release counts references down, and the last one leads to
 * Destroy.
 */
#include "engine/gfx3d/KestaField.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/core/KestaSlotTable.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "platform/GfxDevice.h"

#include <cstring>

using namespace plat;

namespace KestaField {
namespace {

KestaSlotTable<KestaFieldSlot> g_slots;

// OnLost and OnReset hold this lock for their whole walk over the slots; RebuildSlot and Release
// do not take it themselves.
CCriticalSection& Lock() { return KestaLock(KestaLockId::GridField); }

// The sizes add up to kFieldBasicVertexSize (12 + 12 + 4 + 8 = 36), and the offsets must match
// what CopyBasic writes.
const VertexElement kBasicDeclaration[] = {
    {0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};

// The offsets are those of the stored vertex copy (52 + 8 = 60, kFieldVertexSize), so CopyWhole
// can fill the buffer unchanged.
const VertexElement kTangentDeclaration[] = {
    {0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_TANGENT, 0},
    {0, 36, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_BINORMAL, 0},
    {0, 48, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
    {0, 52, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
    DECL_END,
};

// Nulling the pointer makes a second call on the same field do nothing, which FailCell relies on
// for a cell that got only some of its objects.
template <class T>
void ReleaseDevice(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

void ReleaseBuffers(KestaFieldCell& cell)
{
    ReleaseDevice(cell.indexBuffer);
    ReleaseDevice(cell.vertexBuffer);
}

void FreeTree(KestaFieldTreeNode* node)
{
    if (!node)
        return;
    // Children go first because their pointers live in the node about to be freed. Each node must
    // have one parent, or it would be freed twice.
    for (KestaFieldTreeNode* child : node->children)
        FreeTree(child);
    Kesta::MemFree(node);
}

// The sign test matters: a grid size of -1 cast to unsigned and squared would wrap to 1 cell.
uint32_t CellCount(const KestaFieldSlot& s) { return s.gridSize > 0 ? uint32_t(s.gridSize) * uint32_t(s.gridSize) : 0; }

void Destroy(KestaFieldSlot& s)
{
    // The null tests on materials and cells let a partly filled slot be destroyed too.
    for (uint32_t m = 0; s.materials && m < s.materialCount; ++m)
        for (CTexture*& t : s.materials[m].textures) {
            KestaTexture::Release(t);
            t = nullptr;
        }
    KestaShaderFx::Release(s.effect);
    FreeTree(s.tree);
    for (uint32_t c = 0; s.cells && c < CellCount(s); ++c)
        ReleaseCell(&s.cells[c]);
    // The arrays go after the loops that read them, and the slot is reset last because CellCount
    // needs its gridSize. The reset also clears inUse, so a further Release returns false.
    Kesta::MemFree(s.materials);
    Kesta::MemFree(s.cellList);
    Kesta::MemFree(s.cells);
    s = KestaFieldSlot{};
}

// A slot number of the table; -1 and anything outside are none.
KestaFieldSlot* SlotAt(int32_t slot)
{
    return slot >= 0 && uint32_t(slot) < g_slots.Count() ? &g_slots[uint32_t(slot)] : nullptr;
}

// Ends a failed cell: its device objects go and the red line ends.
void FailCell(KestaFieldCell& cell)
{
    ReleaseBuffers(cell);
    ReleaseDevice(cell.declaration);
    KestaLog::NewLine();
}

// `bytes` counts the source data, not the buffer: for 100 vertices in the basic layout it is 6000,
// while the buffer holds 3600. `copy` has to do the conversion.
template <class Buffer>
bool Fill(Buffer* buffer, const void* data, uint32_t bytes, const char* what, int32_t row, int32_t column,
          void (*copy)(void* to, const void* from, uint32_t bytes))
{
    void* locked = nullptr;
    const Result r = buffer->Lock(0, 0, &locked, 0);
    if (Failed(r)) {
        KestaLog::PrintRed("%sのロックに失敗 (%d,%d) [ %s ]", what, row, column, Kesta3D::GetErrorString(r));
        return false;
    }
    copy(locked, data, bytes);
    buffer->Unlock();
    return true;
}

void CopyWhole(void* to, const void* from, uint32_t bytes) { std::memcpy(to, from, bytes); }

// The basic layout keeps bytes 0-23 (position, normal) and 48-59 (colour,
// coordinates) of each full vertex.
void CopyBasic(void* to, const void* from, uint32_t bytes)
{
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    // Vertex 1, for example, reads bytes 60-83 and 108-119 and writes bytes 36-59 and 60-71.
    for (uint32_t v = 0; v < bytes / kFieldVertexSize; ++v) {
        std::memcpy(out + v * kFieldBasicVertexSize, in + v * kFieldVertexSize, 24);
        std::memcpy(out + v * kFieldBasicVertexSize + 24, in + v * kFieldVertexSize + 48, 12);
    }
}

bool BuildCell(GfxDevice* device, const KestaFieldSlot& s, KestaFieldCell& cell, int32_t row, int32_t column)
{
    // Whatever an earlier build left is released first, as the create calls below overwrite these
    // pointers.
    ReleaseBuffers(cell);
    ReleaseDevice(cell.declaration);
    const bool software = Kesta3D::IsSoftwareVertexShader(s.shaderMajor, s.shaderMinor);
    // Buffers in the default pool do not survive a device reset, which is why OnLost releases them
    // and OnReset rebuilds from the memory copies.
    const Pool pool = software ? POOL_SYSTEMMEM : POOL_DEFAULT;
    const uint32_t vertexUsage = USAGE_WRITEONLY | (software ? USAGE_SOFTWAREPROCESSING : USAGE_DYNAMIC);
    const uint32_t indexUsage = USAGE_WRITEONLY | (software ? 0 : USAGE_DYNAMIC);
    Result r = device->CreateVertexDeclaration(s.tangentSpace ? kTangentDeclaration : kBasicDeclaration,
                                               &cell.declaration);
    if (Failed(r)) {
        KestaLog::PrintRed("頂点シェーダ宣言の生成に失敗 [ %s ]", Kesta3D::GetErrorString(r));
        return false;
    }
    const uint32_t stride = s.tangentSpace ? kFieldVertexSize : kFieldBasicVertexSize;
    // The products are 64-bit so that the size checks see the real value: 0x80000000 indices need
    // 0x100000000 bytes and are refused, where a 32-bit product would wrap to 0.
    const uint64_t vertexBytes = uint64_t{cell.vertexCount} * stride, indexBytes = uint64_t{cell.indexCount} * 2;
    r = vertexBytes > UINT32_MAX ? GFXERR_INVALIDCALL
                                 : device->CreateVertexBuffer(uint32_t(vertexBytes), vertexUsage, 0, pool,
                                                              &cell.vertexBuffer);
    if (Failed(r)) {
        KestaLog::PrintRed("頂点バッファの生成に失敗 (%d,%d) [ %s ]", row, column, Kesta3D::GetErrorString(r));
        return false;
    }
    if (!Fill(cell.vertexBuffer, cell.vertices, uint32_t(uint64_t{cell.vertexCount} * kFieldVertexSize), "頂点バッファ",
              row, column, s.tangentSpace ? CopyWhole : CopyBasic))
        return false;
    r = indexBytes > UINT32_MAX ? GFXERR_INVALIDCALL
                                : device->CreateIndexBuffer(uint32_t(indexBytes), indexUsage, FMT_INDEX16, pool,
                                                            &cell.indexBuffer);
    if (Failed(r)) {
        KestaLog::PrintRed("インデックスバッファの生成に失敗 (%d,%d) [ %s ]", row, column, Kesta3D::GetErrorString(r));
        return false;
    }
    return Fill(cell.indexBuffer, cell.indices, uint32_t(indexBytes), "インデックスバッファ", row, column, CopyWhole);
}

}  // namespace

bool Initialize()
{
    if (!g_slots.Allocate(kDefaultSlotCount))
        return false;
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Field, &OnLost, &OnReset);
    return true;
}

void Finalize()
{
    // The handlers go first, so that no loss or reset walks slots that are being freed.
    Kesta3D::SetDeviceHandlers(KestaDeviceModule::Field, nullptr, nullptr);
    for (uint32_t i = 0; i < g_slots.Count(); ++i) {
        // A count of 1 makes the Release below destroy the field at once. For an empty slot
        // Release stops at inUse.
        g_slots[i].refCount = 1;
        Release(int32_t(i));
    }
    g_slots.Free();
}

bool Release(int32_t slot)
{
    KestaFieldSlot* s = SlotAt(slot);
    if (!s || !s->inUse)
        return false;
    // A count of 0 is handled like 1, as the last reference.
    if (s->refCount > 1) {
        --s->refCount;
        return false;
    }
    Destroy(*s);
    return true;
}

void ReleaseCell(KestaFieldCell* cell)
{
    ReleaseDevice(cell->declaration);
    ReleaseBuffers(*cell);
    Kesta::MemFree(cell->vertices);
    Kesta::MemFree(cell->indices);
    for (void*& block : cell->blocks)
        Kesta::MemFree(block);
    *cell = KestaFieldCell{};
}

void OnLost()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (uint32_t i = 0; i < g_slots.Count(); ++i) {
        KestaFieldSlot& s = g_slots[i];
        // Empty slots and slots without cells end the loop before its first step. ReleaseBuffers
        // nulls the pointers, so a second loss before a reset finds nothing left to release.
        for (uint32_t c = 0; s.inUse && s.cells && c < CellCount(s); ++c)
            ReleaseBuffers(s.cells[c]);
    }
}

void OnReset()
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    for (uint32_t i = 0; i < g_slots.Count(); ++i)
        if (g_slots[i].inUse)
            RebuildSlot(int32_t(i));
}

bool RebuildSlot(int32_t slot)
{
    KestaFieldSlot* s = SlotAt(slot);
    if (!s)
        return false;
    GfxDevice* device = Kesta3D::GetDevice();
    // Having no device or no cells is not an error; the memory copies stay as they are for a later
    // rebuild.
    if (!device || !s->cells)
        return true;
    const int32_t n = s->gridSize;
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            // Cells lie row by row: with n = 4, row 2, column 1 is cell 9.
            KestaFieldCell& cell = s->cells[row * n + column];
            if (cell.vertexCount != 0 && !BuildCell(device, *s, cell, row, column))
                FailCell(cell);
        }
    return true;
}

void ClearSlot(int32_t slot)
{
    if (KestaFieldSlot* s = SlotAt(slot))
        *s = KestaFieldSlot{};
}

uint32_t GetSlotCount() { return g_slots.Count(); }

KestaFieldSlot* GetSlot(int32_t slot) { return SlotAt(slot); }

}  // namespace KestaField
