// Grid fields of the 3D subsystem: surfaces cut into N x N cells, each with
// its own vertex declaration, vertex and index buffers built from copies
// kept in engine memory, plus a four-way cell tree, materials and one
// shader effect per field. The module keeps the fields in a fixed table of
// slots from the engine's start-up to its shutdown and rebuilds the cells'
// device buffers after a device reset. Nothing in the engine builds a field
// into a slot; a builder fills a slot as "Filling a slot" below says.
#pragma once

#include <cstdint>

class CShader;
class CTexture;

namespace plat {
class GfxIndexBuffer;
class GfxVertexBuffer;
class GfxVertexDeclaration;
}  // namespace plat

// Every vertex copy is kept in this layout: position, normal, tangent,
// binormal (three floats each), ARGB colour, two texture coordinates.
constexpr uint32_t kFieldVertexSize = 60;
// The basic device layout: position, normal, colour, coordinates.
constexpr uint32_t kFieldBasicVertexSize = 36;

struct KestaFieldCell {
    plat::GfxVertexDeclaration* declaration;
    plat::GfxVertexBuffer* vertexBuffer;
    plat::GfxIndexBuffer* indexBuffer;
    uint8_t* vertices;      // engine memory, vertexCount x kFieldVertexSize bytes
    uint16_t* indices;      // engine memory, indexCount indices
    uint32_t vertexCount;   // 0: the cell has no geometry
    uint32_t indexCount;
    void* blocks[2];        // two further blocks of engine memory the cell owns
};

// A node of the cell tree: four child pointers first (null where absent);
// each node is one block of engine memory.
struct KestaFieldTreeNode {
    KestaFieldTreeNode* children[4];
};

// A material: the textures of its four stages (one reference each).
struct KestaFieldMaterial {
    CTexture* textures[4];
};

struct KestaFieldSlot {
    uint8_t inUse;
    uint32_t refCount;
    int32_t gridSize;               // N: N x N cells
    KestaFieldCell* cells;          // engine memory, row by row
    void* cellList;                 // engine memory the slot owns
    uint8_t tangentSpace;           // the device buffers keep tangent and binormal
    KestaFieldTreeNode* tree;
    KestaFieldMaterial* materials;  // engine memory
    uint32_t materialCount;
    uint16_t shaderMajor, shaderMinor;
    CShader* effect;                // one reference
};

namespace KestaField {

constexpr uint32_t kDefaultSlotCount = 64;

// Allocates and clears the slots and hands the device its loss and reset
// handlers; true unless memory runs out.
bool Initialize();
// Releases every slot in use whatever its count, then frees the table and
// takes the handlers back.
void Finalize();
// Drops one reference of the field in `slot`; true when it was destroyed.
// -1 (none), a slot past the table or below -1, and an empty slot yield
// false and change nothing.
bool Release(int32_t slot);
// Under the fields' lock: every cell's vertex and index buffers go
// (declarations and memory copies stay), and are built again.
void OnLost();
void OnReset();
// Creates the device objects of every cell with vertices, row by row; a
// cell that fails is logged with its row and column and left without
// device objects, and the rebuild goes on. False only for a slot number
// outside the table.
bool RebuildSlot(int32_t slot);
// Fills the slot with zeros (what it held is not released).
void ClearSlot(int32_t slot);
// Releases a cell's device objects and frees its memory blocks.
void ReleaseCell(KestaFieldCell* cell);

// 0 while the module is not started.
uint32_t GetSlotCount();
// The slot record, null for a number outside the table.
KestaFieldSlot* GetSlot(int32_t slot);

// Filling a slot: set inUse and refCount 1, the grid size, the N x N cells
// with their vertex and index copies and counts, the tangent-space flag, the
// vertex-shader version, the tree, the materials and the effect (all blocks
// from Kesta::MemAlloc), then call RebuildSlot.

}  // namespace KestaField
