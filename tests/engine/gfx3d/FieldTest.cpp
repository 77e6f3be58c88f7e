// Grid fields: the slot table's release rules, the rebuild of the cells'
// device objects (row by row, empty cells skipped, the basic copy, a
// refused creation logged with its cell), device loss and reset, and
// shutdown. The fields are filled by the builder below, as a field builder
// of the game would.
#include "engine/core/KestaMemory.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx3d/CShader.h"
#include "engine/gfx3d/KestaField.h"
#include "engine/gfx3d/KestaShaderFx.h"
#include "engine/core/CBaseList.h"

#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace plat;
using namespace enginetest;

namespace {

// The full 60-byte vertex of cell `cell`, vertex `v`: every byte tells
// where it came from.
void FillVertex(uint8_t* out, uint32_t cell, uint32_t v)
{
    // The sum is cut to a byte, so it wraps at 256. Cell 5, vertex 1 starts with 35 + 13 = 48.
    // Tests call this again to work out the bytes they expect in a buffer.
    for (uint32_t b = 0; b < kFieldVertexSize; ++b)
        out[b] = static_cast<uint8_t>(cell * 7 + v * 13 + b);
}

// Adds the shader and field modules to the 3D fixture. Build fills a slot of the field table by
// hand and has the module rebuild it, and the tests then change or release that slot and look at
// its cells. The pointer Build returns is the table's own record, so later calls on the slot show
// through it.
class FieldTest : public Draw3DTest {
protected:
    void SetUp() override
    {
        Draw3DTest::SetUp();
        ASSERT_TRUE(KestaShaderFx::Initialize());
        ASSERT_TRUE(KestaField::Initialize());
    }
    void TearDown() override
    {
        // Fields go before the shader module because a slot can hold an effect, which has to be
        // released while that module is still up.
        KestaField::Finalize();
        KestaShaderFx::Finalize();
        Draw3DTest::TearDown();
    }

    // Fills `slot` with an n x n field: four vertices and six indices a
    // cell, none in the cells listed as empty; then rebuilds it.
    KestaFieldSlot* Build(int32_t slot, int32_t n, const std::set<std::pair<int, int>>& empty = {},
                          bool tangent = false, uint16_t major = 2)
    {
        // The slot must be one that GetSlot accepts and must be free, because the record is
        // overwritten without releasing what it held.
        KestaFieldSlot* s = KestaField::GetSlot(slot);
        EXPECT_NE(s, nullptr);
        s->inUse = 1;
        s->refCount = 1;
        s->gridSize = n;
        s->tangentSpace = tangent;
        s->shaderMajor = major;
        // Cells listed as empty are never written below, so the builder counts on this memory
        // being zeroed: their vertex count and device pointers must read as 0.
        s->cells = static_cast<KestaFieldCell*>(Kesta::MemAlloc(sizeof(KestaFieldCell) * size_t(n * n)));
        s->cellList = Kesta::MemAlloc(16);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                if (empty.count({r, c}))
                    continue;
                // Cells are stored row by row, so in a 3 x 3 field cell (1, 2) is number 5.
                KestaFieldCell& cell = s->cells[r * n + c];
                cell.vertexCount = 4;
                cell.indexCount = 6;
                cell.vertices = static_cast<uint8_t*>(Kesta::MemAlloc(4 * kFieldVertexSize));
                for (uint32_t v = 0; v < 4; ++v)
                    FillVertex(cell.vertices + v * kFieldVertexSize, uint32_t(r * n + c), v);
                cell.indices = static_cast<uint16_t*>(Kesta::MemAlloc(12));
                const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
                std::memcpy(cell.indices, quad, sizeof quad);
                cell.blocks[0] = Kesta::MemAlloc(8);
            }
        // A root with one child, and one material with a texture on stage 1.
        s->tree = static_cast<KestaFieldTreeNode*>(Kesta::MemAlloc(sizeof(KestaFieldTreeNode)));
        s->tree->children[2] = static_cast<KestaFieldTreeNode*>(Kesta::MemAlloc(sizeof(KestaFieldTreeNode)));
        s->materials = static_cast<KestaFieldMaterial*>(Kesta::MemAlloc(sizeof(KestaFieldMaterial)));
        s->materialCount = 1;
        // The slot takes over the reference MakeTexture returns; destroying the field gives it
        // back.
        s->materials[0].textures[1] = MakeTexture(4, 4, 0xFFFFFFFF);
        // Comes last because the rebuild works from the cells and flags set above.
        EXPECT_TRUE(KestaField::RebuildSlot(slot));
        return s;
    }

    static int CellsWithBuffers(const KestaFieldSlot& s)
    {
        int count = 0;
        // A cell counts when it has both buffers and a declaration, so one that is only partly
        // built adds nothing.
        for (int32_t i = 0; i < s.gridSize * s.gridSize; ++i)
            count += s.cells[i].vertexBuffer && s.cells[i].indexBuffer && s.cells[i].declaration;
        return count;
    }
};

TEST_F(FieldTest, ReleaseTakesOnlySlotsOfTheTableInUse)
{
    Build(3, 1);
    // Build leaves one reference; the second lets the steps show a release that does not destroy.
    KestaField::GetSlot(3)->refCount = 2;
    const struct {
        int32_t slot;
        bool destroyed;
        // This is the state of slot 3 after the step, whichever slot the step releases.
        bool inUseAfter;
    } steps[] = {
        {-1, false, true}, {-2, false, true}, {64, false, true}, {INT32_MIN, false, true}, {4, false, true},
        {3, false, true},  // two references: one goes
        {3, true, false},  // the last one destroys the field
        {3, false, false},
    };
    // The steps share one table and depend on their order. The first five must leave slot 3 alone:
    // four lie outside the table, and slot 4 is inside it but not in use. The last repeats the
    // release on a slot that is already free.
    for (const auto& step : steps) {
        EXPECT_EQ(KestaField::Release(step.slot), step.destroyed) << step.slot;
        EXPECT_EQ(KestaField::GetSlot(3)->inUse != 0, step.inUseAfter) << step.slot;
    }
    EXPECT_EQ(KestaField::RebuildSlot(64), false);
    EXPECT_EQ(KestaField::RebuildSlot(-5), false);
    EXPECT_EQ(KestaField::GetSlot(64), nullptr);
}

TEST_F(FieldTest, DestroyingAFieldReleasesItsTexturesEffectAndCells)
{
    KestaFieldSlot* s = Build(0, 2);
    CTexture* texture = s->materials[0].textures[1];
    // The extra reference keeps the texture alive past the field, so the count can be read
    // afterwards. The final Release returns 0 if the field dropped its own reference and 1 if it
    // did not.
    texture->AddRef();
    s->effect = KestaShaderFx::Create(EFFECT_LIGHTS_1, 0, 0, nullptr);
    ASSERT_NE(s->effect, nullptr);
    EXPECT_TRUE(KestaField::Release(0));
    EXPECT_EQ(texture->Release(), 0u) << "the field gave its texture reference back";
    EXPECT_EQ(KestaShaderFx::GetEffectList().GetCount(), 0u);
    const KestaFieldSlot cleared{};
    // Comparing the whole record also catches a pointer or count left behind after the field is
    // destroyed.
    EXPECT_EQ(std::memcmp(KestaField::GetSlot(0), &cleared, sizeof cleared), 0);
}

TEST_F(FieldTest, ARebuildSkipsEmptyCellsAndCopiesTheBasicLayout)
{
    // Cleared before Build, so the counts below come from its one rebuild: nine cells less the
    // empty one make 8 calls.
    Device().ClearCounts();
    KestaFieldSlot* s = Build(1, 3, {{2, 1}});
    EXPECT_EQ(CellsWithBuffers(*s), 8);
    EXPECT_EQ(Device().Count("CreateVertexBuffer"), 8);
    EXPECT_EQ(Device().Count("CreateVertexDeclaration"), 8);
    const KestaFieldCell& empty = s->cells[2 * 3 + 1];
    EXPECT_EQ(empty.vertexBuffer, nullptr);
    EXPECT_EQ(empty.declaration, nullptr);
    // Cell (1, 2): bytes 0-23 and 48-59 of each vertex, 36 bytes a vertex.
    const KestaFieldCell& cell = s->cells[1 * 3 + 2];
    // Four vertices of 36 bytes make 144, against 240 for the full layout.
    ASSERT_EQ(cell.vertexBuffer->GetLength(), 4 * kFieldBasicVertexSize);
    void* data = nullptr;
    ASSERT_EQ(cell.vertexBuffer->Lock(0, 0, &data, 0), RESULT_OK);
    for (uint32_t v = 0; v < 4; ++v) {
        uint8_t full[kFieldVertexSize];
        // Cell (1, 2) is number 1 * 3 + 2 = 5, the number Build passed when it filled the cell.
        FillVertex(full, 5, v);
        const uint8_t* got = static_cast<const uint8_t*>(data) + v * kFieldBasicVertexSize;
        EXPECT_EQ(std::memcmp(got, full, 24), 0) << v;
        // Bytes 24 to 47 of the full vertex are left out, so its byte 48 lands at byte 24 of the
        // copy.
        EXPECT_EQ(std::memcmp(got + 24, full + 48, 12), 0) << v;
    }
    cell.vertexBuffer->Unlock();
    uint32_t count = 0;
    ASSERT_EQ(cell.declaration->GetDeclaration(nullptr, &count), RESULT_OK);
    EXPECT_EQ(count, 5u);
}

TEST_F(FieldTest, TangentSpaceFieldsKeepTheWholeVertex)
{
    KestaFieldSlot* s = Build(2, 1, {}, true);
    const KestaFieldCell& cell = s->cells[0];
    ASSERT_EQ(cell.vertexBuffer->GetLength(), 4 * kFieldVertexSize);
    void* data = nullptr;
    ASSERT_EQ(cell.vertexBuffer->Lock(0, 0, &data, 0), RESULT_OK);
    EXPECT_EQ(std::memcmp(data, cell.vertices, 4 * kFieldVertexSize), 0);
    cell.vertexBuffer->Unlock();
    uint32_t count = 0;
    cell.declaration->GetDeclaration(nullptr, &count);
    // Two elements more than the basic layout has, for the 24 bytes that the basic copy drops.
    EXPECT_EQ(count, 7u);
}

TEST_F(FieldTest, AForcedResetRebuildsTheCellsWithVertices)
{
    KestaFieldSlot* s = Build(5, 3, {{0, 2}});
    std::vector<GfxVertexDeclaration*> declarations;
    // The pointers are kept to compare after the loss. The empty cell's entry takes part too and
    // must not change either.
    for (int i = 0; i < 9; ++i)
        declarations.push_back(s->cells[i].declaration);
    Device().ClearCounts();
    KestaField::OnLost();
    EXPECT_EQ(CellsWithBuffers(*s), 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s->cells[i].vertexBuffer, nullptr);
        EXPECT_EQ(s->cells[i].declaration, declarations[size_t(i)]) << "declarations survive a loss";
    }
    // A second loss finds no buffers left to release and must do no harm.
    KestaField::OnLost();
    KestaField::OnReset();
    Kesta3D::ResetDevice(true);
    EXPECT_EQ(CellsWithBuffers(*s), 8);
    EXPECT_EQ(s->cells[2].vertexBuffer, nullptr);
    EXPECT_EQ(s->cells[2].indexBuffer, nullptr);
    // The counts were cleared after Build, so 16 is two rebuilds of the 8 cells with vertices: one
    // from OnReset and one from the forced reset.
    EXPECT_EQ(Device().Count("CreateVertexBuffer"), 16);
    EXPECT_EQ(Device().Count("CreateIndexBuffer"), 16);
}

TEST_F(FieldTest, ARefusedVertexBufferIsLoggedWithItsCellAndTheOthersAreRebuilt)
{
    UseLogFile();
    KestaFieldSlot* s = Build(6, 3, {{2, 0}});
    // The && counts vertex buffer calls alone, and the count runs on past 6, so exactly one call
    // is refused and the cells after it succeed.
    int made = 0;
    // Row by row, cell (1, 2) is the sixth with vertices.
    Device().refuse = [&made](const std::string& call) { return call == "CreateVertexBuffer" && ++made == 6; };
    Kesta3D::ResetDevice(true);
    // The hook refers to the local counter, so it is taken off before the test ends, and the
    // second reset below runs without refusals.
    Device().refuse = nullptr;
    EXPECT_EQ(CellsWithBuffers(*s), 7);
    const KestaFieldCell& refused = s->cells[1 * 3 + 2];
    EXPECT_EQ(refused.vertexBuffer, nullptr);
    // The cell had a declaration after Build. A loss keeps declarations, but a failed rebuild
    // leaves the cell without one.
    EXPECT_EQ(refused.declaration, nullptr);
    EXPECT_NE(refused.vertices, nullptr) << "the memory copy stays for the next reset";
    EXPECT_NE(s->cells[2 * 3 + 2].vertexBuffer, nullptr) << "the cells after it were rebuilt";
    const std::string log = LogText();
    EXPECT_NE(log.find("頂点バッファの生成に失敗 (1,2) [ "), std::string::npos);
    // The next reset builds it again.
    Kesta3D::ResetDevice(true);
    EXPECT_EQ(CellsWithBuffers(*s), 8);
}

TEST_F(FieldTest, RefusedDeclarationsAndIndexBuffersAreLoggedToo)
{
    UseLogFile();
    KestaFieldSlot* s = Build(7, 2);
    Device().refuse = [](const std::string& call) { return call == "CreateVertexDeclaration"; };
    KestaField::RebuildSlot(7);
    // Build had filled all four cells, so 0 shows that a failed rebuild does not leave the earlier
    // objects in place.
    EXPECT_EQ(CellsWithBuffers(*s), 0);
    Device().refuse = [](const std::string& call) { return call == "CreateIndexBuffer"; };
    KestaField::RebuildSlot(7);
    Device().refuse = nullptr;
    EXPECT_EQ(CellsWithBuffers(*s), 0);
    // With index buffers refused, a vertex buffer could still have been made; the cell must not
    // keep it on its own.
    EXPECT_EQ(s->cells[0].vertexBuffer, nullptr) << "a failed cell keeps no device object";
    const std::string log = LogText();
    EXPECT_NE(log.find("頂点シェーダ宣言の生成に失敗 [ "), std::string::npos);
    // Cell (1,1) is the last of the 2 x 2 field, so finding it in the log shows that the rebuild
    // went on past the cells that failed earlier.
    EXPECT_NE(log.find("インデックスバッファの生成に失敗 (1,1) [ "), std::string::npos);
}

TEST_F(FieldTest, EmptySlotsMakeNoDeviceCalls)
{
    // No slot has been built here, so any creation counted after this would come from a free slot.
    Device().ClearCounts();
    KestaField::OnLost();
    KestaField::OnReset();
    EXPECT_EQ(Device().Count("CreateVertexBuffer"), 0);
    EXPECT_EQ(Device().Count("CreateVertexDeclaration"), 0);
    EXPECT_EQ(Device().Count("CreateIndexBuffer"), 0);
}

TEST_F(FieldTest, FinalizeDestroysFieldsWhateverTheirCount)
{
    KestaFieldSlot* s = Build(9, 2);
    // Release would have to be called five times to destroy this field; Finalize must do it at
    // once.
    s->refCount = 5;
    CTexture* texture = s->materials[0].textures[1];
    texture->AddRef();
    KestaField::Finalize();
    EXPECT_EQ(KestaField::GetSlotCount(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    // TearDown finalizes the module again, so it is started once more to leave the fixture as
    // SetUp made it.
    ASSERT_TRUE(KestaField::Initialize());
}

TEST_F(FieldTest, ClearSlotZeroesTheRecord)
{
    // The slot is never marked in use and owns no memory, so clearing it loses nothing. The record
    // is zeroed in place, which is why s can still be compared below, and the indices -1 and 64
    // must be ignored.
    KestaFieldSlot* s = KestaField::GetSlot(10);
    s->gridSize = 4;
    s->shaderMajor = 3;
    KestaField::ClearSlot(10);
    KestaField::ClearSlot(-1);
    KestaField::ClearSlot(64);
    const KestaFieldSlot cleared{};
    EXPECT_EQ(std::memcmp(s, &cleared, sizeof cleared), 0);
}

}  // namespace
