// Vertex, index and collision buffers: the eight device layouts, the bytes
// written for each, rebuilding after a device loss, refused creations and
// formats outside the table, and the fixed capacity of the hit records.
#include "engine/gfx3d/CCollisionBuffer.h"
#include "engine/gfx3d/CMeshIndex.h"
#include "engine/gfx3d/CVertexBuffer.h"

#include "tests/engine/gfx3d/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace modeltest;
using namespace plat;

namespace {

using ModelBufferTest = ModelTest;

// Every byte of vertex i tells where it came from.
void FillStore(CVertexBuffer& buffer)
{
    // Seven is odd, so the pattern runs through all 256 values before it repeats. With records of
    // 76 bytes the same field differs by 20 from one vertex to the next (76 * 7 = 532, modulo
    // 256), so a copy taken from a wrong offset or a neighbouring vertex does not compare equal.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.GetVertices());
    for (size_t i = 0; i < size_t(buffer.GetVertexCount()) * sizeof(KestaModelVertex); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
}

// Serves vertex and index buffers alike, through the calls both share. A null buffer or a refused
// lock gives an empty vector, so a caller should check the size before it indexes or compares
// parts of the result.
template <class Buffer>
std::vector<uint8_t> DeviceBytes(Buffer* buffer)
{
    void* data = nullptr;
    if (!buffer || Failed(buffer->Lock(0, 0, &data, LOCK_READONLY)))
        return {};
    // The bytes are copied out before Unlock, because the locked pointer may not be used after it.
    std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + buffer->GetLength());
    buffer->Unlock();
    return out;
}

// The strides follow from the fields. Format 2 is 12 + 12 for position and normal, 4 for one
// weight, 4 for the indices, 4 for the colour and 8 for the coordinates, which makes 44. A second
// position and normal add 24, so formats 0, 2, 3 and 4 become 1, 5, 6 and 7: 36 to 60, 44 to 68,
// 48 to 72 and 52 to 76.
TEST_F(ModelBufferTest, StridesAndDeclarationsOfTheEightFormats)
{
    struct Element {
        uint16_t offset;
        uint8_t type, usage, usageIndex;
    };
    const struct {
        int32_t format;
        uint32_t stride;
        std::vector<Element> elements;
    } cases[] = {
        {0, 36, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {28, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {1, 60, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1}, {36, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1},
                 {48, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {52, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {2, 44, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT1, DECLUSAGE_BLENDWEIGHT, 0}, {28, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {32, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {36, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {3, 48, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT2, DECLUSAGE_BLENDWEIGHT, 0}, {32, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {36, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {40, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {4, 52, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT3, DECLUSAGE_BLENDWEIGHT, 0}, {36, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {40, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {44, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {5, 68, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1}, {36, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1},
                 {48, DECLTYPE_FLOAT1, DECLUSAGE_BLENDWEIGHT, 0}, {52, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {56, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {60, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {6, 72, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1}, {36, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1},
                 {48, DECLTYPE_FLOAT2, DECLUSAGE_BLENDWEIGHT, 0}, {56, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {60, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {64, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
        {7, 76, {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                 {24, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 1}, {36, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 1},
                 {48, DECLTYPE_FLOAT3, DECLUSAGE_BLENDWEIGHT, 0}, {60, DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0},
                 {64, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0}, {68, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVertexBuffer::StrideOf(c.format), c.stride) << c.format;
        // Nine places are enough for the longest declarations, formats 5 to 7, with eight elements
        // and the end marker.
        VertexElement elements[9];
        ASSERT_TRUE(CVertexBuffer::DeclarationOf(c.format, elements));
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(elements[i].stream, 0) << c.format << " " << i;
            EXPECT_EQ(elements[i].offset, c.elements[i].offset) << c.format << " " << i;
            EXPECT_EQ(elements[i].type, c.elements[i].type) << c.format << " " << i;
            EXPECT_EQ(elements[i].usage, c.elements[i].usage) << c.format << " " << i;
            EXPECT_EQ(elements[i].usageIndex, c.elements[i].usageIndex) << c.format << " " << i;
        }
        // The end marker must come straight after the last expected element, so an extra element
        // fails here although the loop above would not see it.
        EXPECT_EQ(elements[c.elements.size()].stream, DECL_END.stream) << c.format;
    }
    // The values -1 and 8 lie just outside the table on either side. A stride of 0 is the answer
    // for a format that does not exist.
    for (int32_t bad : {-1, 8, 9, 1000}) {
        VertexElement elements[9];
        EXPECT_EQ(CVertexBuffer::StrideOf(bad), 0u);
        EXPECT_FALSE(CVertexBuffer::DeclarationOf(bad, elements));
    }
}

// One store of five full records is written out in three layouts in turn. In the record the second
// position and normal start at byte 24, the three weights at 48, the indices at 60, the colour at
// 64 and the coordinates at 68; each format leaves out the fields it lacks and closes the gap.
TEST_F(ModelBufferTest, CreateWritesEachFormatFieldByField)
{
    KestaHeld<CVertexBuffer> buffer(new CVertexBuffer(5));
    ASSERT_NE(buffer->GetVertices(), nullptr);
    for (size_t i = 0; i < 5 * sizeof(KestaModelVertex); ++i)
        EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer->GetVertices())[i], 0) << "a new store is zero-filled";
    FillStore(*buffer);
    const uint8_t* store = reinterpret_cast<const uint8_t*>(buffer->GetVertices());

    // The third argument picks the format. Format 0 drops bytes 24 to 63 of each record, so the
    // colour moves from 64 to 24 and the coordinates from 68 to 28.
    ASSERT_TRUE(buffer->Create(2, 0, 0));
    std::vector<uint8_t> bytes = DeviceBytes(buffer->GetDeviceBuffer());
    ASSERT_EQ(bytes.size(), 5u * 36);
    for (size_t v = 0; v < 5; ++v) {
        const uint8_t* record = store + v * sizeof(KestaModelVertex);
        const uint8_t* written = bytes.data() + v * 36;
        EXPECT_EQ(std::memcmp(written, record, 24), 0) << "position and normal of " << v;
        EXPECT_EQ(std::memcmp(written + 24, record + 64, 4), 0) << "colour of " << v;
        EXPECT_EQ(std::memcmp(written + 28, record + 68, 8), 0) << "coordinates of " << v;
    }

    // Creating again on the same object replaces the device buffer and leaves the store alone,
    // which is why the expected bytes still come from the same pointer.
    ASSERT_TRUE(buffer->Create(2, 0, 5));
    bytes = DeviceBytes(buffer->GetDeviceBuffer());
    ASSERT_EQ(bytes.size(), 5u * 68);
    // Vertex 2 starts at byte 152 of the store and at byte 136 of the device buffer, so a wrong
    // stride on either side shows, which it would not for vertex 0.
    const uint8_t* record = store + 2 * sizeof(KestaModelVertex);
    const uint8_t* written = bytes.data() + 2 * 68;
    EXPECT_EQ(std::memcmp(written, record, 48), 0);
    EXPECT_EQ(std::memcmp(written + 48, record + 48, 4), 0) << "the first blend weight";
    // The second and third weights, bytes 52 to 59 of the record, are left out, so the last 16
    // bytes move down by 8.
    EXPECT_EQ(std::memcmp(written + 52, record + 60, 16), 0) << "indices, colour, coordinates";

    ASSERT_TRUE(buffer->Create(2, 0, 7));
    bytes = DeviceBytes(buffer->GetDeviceBuffer());
    ASSERT_EQ(bytes.size(), 5u * sizeof(KestaModelVertex));
    EXPECT_EQ(std::memcmp(bytes.data(), store, bytes.size()), 0) << "format 7 is the record unchanged";
    EXPECT_EQ(buffer->GetFormat(), 7);
}

// The device bytes are taken before the loss and compared after the reset. Between the two the
// device objects are gone, so the contents have to be rebuilt from what the buffer objects keep
// themselves.
TEST_F(ModelBufferTest, LostAndResetBuffersHoldTheSameBytes)
{
    KestaHeld<CVertexBuffer> vertices(new CVertexBuffer(4));
    FillStore(*vertices);
    ASSERT_TRUE(vertices->Create(2, 0, 3));
    KestaHeld<CMeshIndex> indices(new CMeshIndex(6));
    for (uint16_t i = 0; i < 6; ++i)
        indices->GetIndices()[i] = uint16_t(5 - i);
    ASSERT_TRUE(indices->Create(2, 0));
    const std::vector<uint8_t> vertexBytes = DeviceBytes(vertices->GetDeviceBuffer());
    const std::vector<uint8_t> indexBytes = DeviceBytes(indices->GetDeviceBuffer());
    // Six indices of two bytes each. They run from 5 down to 0, so the low byte of the first one
    // is 5.
    ASSERT_EQ(indexBytes.size(), 12u);
    EXPECT_EQ(indexBytes[0], 5);

    vertices->OnLostDevice();
    indices->OnLostDevice();
    EXPECT_EQ(vertices->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(vertices->GetDeclaration(), nullptr);
    EXPECT_EQ(indices->GetDeviceBuffer(), nullptr);
    ASSERT_TRUE(vertices->OnResetDevice());
    ASSERT_TRUE(indices->OnResetDevice());
    // The format outlives the loss; without it the reset could not choose the layout to write
    // again.
    EXPECT_EQ(vertices->GetFormat(), 3);
    EXPECT_NE(vertices->GetDeclaration(), nullptr);
    EXPECT_EQ(DeviceBytes(vertices->GetDeviceBuffer()), vertexBytes);
    EXPECT_EQ(DeviceBytes(indices->GetDeviceBuffer()), indexBytes);
}

// Refuses one device call at a time and expects the line that belongs to it, then checks that
// neither a refused call nor an unknown format spoils an object for later use.
TEST_F(ModelBufferTest, RefusedCreationsAndUnknownFormatsFailAndAreLogged)
{
    UseLogFile();
    KestaHeld<CVertexBuffer> vertices(new CVertexBuffer(3));
    KestaHeld<CMeshIndex> indices(new CMeshIndex(3));
    const struct {
        const char* refused;
        const char* line;
    } cases[] = {
        {"CreateVertexBuffer", "頂点バッファの生成に失敗"},
        {"CreateVertexDeclaration", "頂点シェーダ宣言の生成に失敗"},
        {"CreateIndexBuffer", "インデックスバッファの生成に失敗"},
    };
    for (const auto& c : cases) {
        const std::string refused = c.refused;
        // Only the named call is refused, so the vertex declaration can fail after its vertex
        // buffer has been made.
        Device().refuse = [refused](const std::string& call) { return call == refused; };
        // Both creations run before either result is looked at. In the last case the vertex buffer
        // succeeds and only the index buffer fails, so the test asks only that they do not both
        // succeed.
        const bool vertexMade = vertices->Create(2, 0, 0);
        const bool indexMade = indices->Create(2, 0);
        EXPECT_EQ(vertexMade && indexMade, false) << c.refused;
        EXPECT_NE(LogText().find(c.line), std::string::npos) << c.line;
    }
    Device().refuse = nullptr;
    EXPECT_TRUE(vertices->Create(2, 0, 0)) << "a later creation tries again";
    EXPECT_TRUE(indices->Create(2, 0));
    // The format has to be checked before the old device buffer is given up: format 0 and its
    // buffer, made just above, must still be there after each failure.
    for (int32_t bad : {-1, 8, 12345}) {
        EXPECT_FALSE(vertices->Create(2, 0, bad)) << bad;
        EXPECT_EQ(vertices->GetFormat(), 0) << "the buffer stays as it was";
        EXPECT_NE(vertices->GetDeviceBuffer(), nullptr);
    }
}

// The capacity is set once by Create. A full buffer refuses the next record and keeps those it
// has.
TEST_F(ModelBufferTest, CollisionBufferKeepsItsCapacity)
{
    KestaHeld<CCollisionBuffer> hits(CCollisionBuffer::Create(2));
    ASSERT_NE(hits, nullptr);
    const CVector3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), d(10, 11, 12);
    EXPECT_TRUE(hits->Add(a, b, c, d));
    EXPECT_TRUE(hits->Add(d, c, b, a));
    EXPECT_FALSE(hits->Add(a, a, a, a));
    EXPECT_EQ(hits->GetCount(), 2u);
    CVector3 world(-1, -1, -1), normal(-1, -1, -1);
    // Null outputs are skipped. Record 1 was added as d, c, b, a, so its second vector is c with x
    // = 7 and its fourth is a with x = 1.
    ASSERT_TRUE(hits->Get(1, nullptr, &world, nullptr, &normal));
    EXPECT_EQ(world.x, 7.0f);
    EXPECT_EQ(normal.x, 1.0f);
    CVector3 untouched(-5, -5, -5);
    // The valid indices end at the count, here 2. A refused Get writes to none of its outputs.
    EXPECT_FALSE(hits->Get(2, &untouched, &untouched, &untouched, &untouched));
    EXPECT_EQ(untouched.x, -5.0f);
    hits->Clear();
    EXPECT_EQ(hits->GetCount(), 0u);
    EXPECT_FALSE(hits->Get(0, &untouched, nullptr, nullptr, nullptr));
    // Clear sets the count back but keeps the capacity: two records fit again and the third is
    // refused.
    EXPECT_TRUE(hits->Add(a, a, a, a));
    EXPECT_TRUE(hits->Add(a, a, a, a));
    EXPECT_FALSE(hits->Add(a, a, a, a));

    // A capacity of zero is a valid buffer that refuses its first record, not a failed creation.
    KestaHeld<CCollisionBuffer> none(CCollisionBuffer::Create(0));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->Add(a, a, a, a));
}

}  // namespace
