// The 3D triangle, line and point lists: creation and its log, the vertex
// kinds, the capacity rules and request counts, the upload, the one draw,
// device loss and reset, the managers and the handle modules.
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/KestaLine3D.h"
#include "engine/gfx3d/KestaPoint3D.h"
#include "engine/gfx3d/KestaPrimitive3D.h"
#include "engine/gfx3d/KestaSprite3D.h"

#include "tests/engine/gfx3d/Draw3DTestSupport.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace enginetest;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each vertex carries its own index in x and in the low bits of its color, so a test can tell
// which one landed where: vertex 5 is at (5, 2, 1) with color 0xFF000005.
std::vector<KestaVertex3D> Triangles(uint32_t count)
{
    std::vector<KestaVertex3D> v;
    for (uint32_t i = 0; i < 3 * count; ++i)
        v.push_back(P(float(i), float(i % 3), 1.0f, 0xFF000000u | i));
    return v;
}

using Primitive3DTest = Draw3DTest;

TEST_F(Primitive3DTest, EachVertexKindHasItsSizeAndFormat)
{
    // Each kind adds 8 bytes and 0x100 in the format to the one before: kind 3 has 16 + 3 * 8 = 40
    // bytes and 0x342.
    struct Row {
        uint32_t kind, size, format;
    } const rows[] = {{0, 16, 0x42}, {1, 24, 0x142}, {2, 32, 0x242}, {3, 40, 0x342}, {4, 48, 0x442}};
    for (const Row& r : rows) {
        CPrimitive3D* p = Keep(Primitives3D().Create(10, r.kind));
        ASSERT_NE(p, nullptr) << r.kind;
        EXPECT_EQ(p->GetVertexKind(), r.kind);
        EXPECT_EQ(p->GetVertexSize(), r.size);
        EXPECT_EQ(p->GetVertexFormat(), r.format);
        // The capacity counts vertices, not triangles: 10 of kind 1 take 10 * 24 = 240 bytes.
        EXPECT_EQ(p->GetBufferSize(), 10 * r.size);
        EXPECT_EQ(p->GetCapacity(), 10u);
        EXPECT_EQ(p->GetVertexBuffer()->GetLength(), 10 * r.size);
    }
    // Lines and points always store kind 0.
    for (CPrimitive3DBase* p : {static_cast<CPrimitive3DBase*>(Keep(Lines3D().Create(8))),
                                static_cast<CPrimitive3DBase*>(Keep(Points3D().Create(8)))}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetVertexSize(), 16u);
        EXPECT_EQ(p->GetVertexFormat(), 0x42u);
    }
}

TEST_F(Primitive3DTest, CreationLogsEachStepAndARefusedKindFailsCleanly)
{
    UseLogFile();
    CPrimitive3D* p = Keep(Primitives3D().Create(6, 1));
    ASSERT_NE(p, nullptr);
    const std::string log = LogText();
    const size_t title = log.find("CPrimitive3D::Create");
    const size_t buffer = log.find("描画用頂点バッファ生成 : ");
    const size_t copy = log.find("頂点保存用バッファ生成 { ");
    // The numbers are padded, 6 to five columns and 24 to four, so the spaces are part of what is
    // checked.
    const size_t counts = log.find(" VERTEX COUNT [    6 ] : VERTEX SIZE [  24BYTE ] : ");
    // This one check covers all four texts. A text that is not found gives npos, the largest
    // size_t, which cannot be less than the next position in the chain below.
    ASSERT_NE(counts, std::string::npos);
    EXPECT_LT(title, buffer);
    EXPECT_LT(buffer, copy);
    EXPECT_LT(copy, counts);
    EXPECT_EQ(CountOf(log, "Success!"), 2u);  // the object's, then the manager's

    // Kind 5 has no row: the manager logs its title, then "Failed!", and its
    // list is as it was.
    const uint32_t listed = Primitives3D().GetCount();
    // The log already holds the successful creation, so its length is noted and only what the
    // refusals add is searched.
    const size_t before = LogText().size();
    EXPECT_EQ(Primitives3D().Create(6, 5), nullptr);
    // The largest unsigned value, which a signed comparison would take for -1 and let through as
    // being below the limit.
    EXPECT_EQ(Primitives3D().Create(6, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(Primitives3D().GetCount(), listed);
    const std::string refused = LogText().substr(before);
    const size_t refusedTitle = refused.find("CPrimitive3D::Create");
    const size_t failed = refused.find("Failed!");
    ASSERT_NE(refusedTitle, std::string::npos);
    ASSERT_NE(failed, std::string::npos);
    EXPECT_LT(refusedTitle, failed);
    EXPECT_LT(failed, refused.find("CPrimitive3D Destruct"));  // then the object is let go
    // The kind is refused before the step that makes a vertex buffer, so that step leaves no line.
    EXPECT_FALSE(Contains(refused, "描画用頂点バッファ生成"));
}

TEST_F(Primitive3DTest, DestructorsLogInRed)
{
    UseLogFile();
    // None of these objects goes through Keep, so the Release here is the one that ends them and
    // writes the log line.
    Primitives3D().Create(3, 0)->Release();
    Lines3D().Create(3)->Release();
    Points3D().Create(3)->Release();
    Sprites3D().Create(6, 1)->Release();
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "CPrimitive3D Destruct ["));
    EXPECT_TRUE(Contains(log, "CLine3D Destruct"));
    EXPECT_TRUE(Contains(log, "CPoint3D Destruct ["));
    EXPECT_TRUE(Contains(log, "CSprite3D Destruct"));
    EXPECT_EQ(CountOf(log, "CPrimitive3D Destruct ["), 2u);  // the sprite is a triangle list too
}

TEST_F(Primitive3DTest, CapacityRulesOfEachKind)
{
    // Triangle lists fill exactly; line and point lists keep the last place.
    CPrimitive3D* triangles = Keep(Primitives3D().Create(6, 0));
    CLine3D* lines = Keep(Lines3D().Create(4));
    CPoint3D* points = Keep(Points3D().Create(3));
    const std::vector<KestaVertex3D> v = Triangles(3);
    // The rows run in order and build on each other. With a capacity of 4, one line stores 2
    // vertices and a second would reach 4, which is refused; with 3, the third point is refused.
    // The triangle list of 6 accepts the push that reaches 6 and refuses only the next. The
    // requested column grows on refused pushes as well.
    struct Step {
        CPrimitive3DBase* object;
        bool accepted;
        uint32_t stored, requested;
    } const steps[] = {
        {triangles, true, 3, 3}, {triangles, true, 6, 6}, {triangles, false, 6, 9},
        {lines, true, 2, 2},     {lines, false, 2, 4},
        {points, true, 1, 1},    {points, true, 2, 2},     {points, false, 2, 3},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.object->Push(v.data(), 1), s.accepted);
        EXPECT_EQ(s.object->GetVertexCount(), s.stored);
        EXPECT_EQ(s.object->GetRequestCount(), s.requested);
    }
    // A count of 0 is accepted and counts nothing; a null array is refused.
    EXPECT_TRUE(points->Push(nullptr, 0));
    EXPECT_FALSE(triangles->Push(nullptr, 1));
    // Still the 3 from the steps above, so the push of 0 added nothing.
    EXPECT_EQ(points->GetRequestCount(), 3u);
}

TEST_F(Primitive3DTest, APushThatOverflowsKeepsWhatFittedAndDrawsIt)
{
    CPrimitive3D* list = Keep(Primitives3D().Create(6, 0));
    const std::vector<KestaVertex3D> v = Triangles(3);
    list->Begin();
    // Three triangles are 9 vertices for 6 places. The first two are stored and the call still
    // returns false, while the request count of 9 tells how much room would have been needed.
    EXPECT_FALSE(list->Push(v.data(), 3));
    EXPECT_EQ(list->GetVertexCount(), 6u);
    EXPECT_EQ(list->GetRequestCount(), 9u);
    EXPECT_EQ(list->GetStoredVertex(5).color, v[5].color);
    list->End();
    // Read after End, which brings the stored vertices to the device buffer. The last two are
    // compared, as a copy cut short would lose those first.
    const std::vector<KestaVertex3D> up = Uploaded(list, 6);
    ASSERT_EQ(up.size(), 6u);
    EXPECT_EQ(up[4].x, v[4].x);
    EXPECT_EQ(up[5].color, v[5].color);
    Device().draws.clear();
    Frame([&] { list->Rendering(); });
    ASSERT_EQ(Device().draws.size(), 1u);
    // The 6 stored vertices make 6 / 3 = 2 triangles in a single draw; the triangle that did not
    // fit leaves no trace.
    EXPECT_EQ(Device().draws[0], std::make_pair(PT_TRIANGLELIST, 2u));
}

TEST_F(Primitive3DTest, BeginClearsTheRequestCountOfTrianglesOnly)
{
    CPrimitive3D* triangles = Keep(Primitives3D().Create(30, 0));
    CLine3D* lines = Keep(Lines3D().Create(30));
    CPoint3D* points = Keep(Points3D().Create(30));
    const std::vector<KestaVertex3D> v = Triangles(2);
    for (CPrimitive3DBase* p : {static_cast<CPrimitive3DBase*>(triangles), static_cast<CPrimitive3DBase*>(lines),
                                static_cast<CPrimitive3DBase*>(points)}) {
        ASSERT_TRUE(p->Push(v.data(), 2));
        // Two items are requested as 6 vertices by the triangles, 4 by the lines and 2 by the
        // points. Begin puts only the 6 back to 0, so the other two counts keep adding up from one
        // fill to the next.
        const uint32_t before = p->GetRequestCount();
        p->Begin();
        EXPECT_EQ(p->GetVertexCount(), 0u);
        EXPECT_EQ(p->GetBytesWritten(), 0u);
        EXPECT_EQ(p->GetRequestCount(), p == triangles ? 0u : before);
    }
}

TEST_F(Primitive3DTest, RenderingDrawsOnceThroughItsStyleAndNothingWhenEmpty)
{
    CLine3D* lines = Keep(Lines3D().Create(10));
    CPoint3D* points = Keep(Points3D().Create(10));
    CPrimitive3D* empty = Keep(Primitives3D().Create(10, 0));
    const std::vector<KestaVertex3D> v = Triangles(1);
    // One line takes two vertices and draws as 1 primitive, while three points draw as 3; the
    // empty list gets nothing, yet still goes through End with the others.
    lines->Push(v.data(), 1);
    points->Push(v.data(), 3);
    lines->Translation(1, 2, 3);
    lines->TransformUpdate();
    for (CPrimitive3DBase* p : {static_cast<CPrimitive3DBase*>(lines), static_cast<CPrimitive3DBase*>(points),
                                static_cast<CPrimitive3DBase*>(empty)})
        p->End();
    // Cleared after the uploads, so only what Rendering does is recorded.
    Device().draws.clear();
    Device().ClearCounts();
    Frame([&] {
        empty->Rendering();
        // Checked before anything else is drawn, because the count runs on through the frame: an
        // empty list returns before it even sets its vertex format.
        EXPECT_EQ(Device().Count("SetFVF"), 0);
        lines->Rendering();
        // Read between the two draws, while the line list's transform is still the current one.
        // The translation (1, 2, 3) sits in the last row, x in m[3][0] and z in m[3][2].
        Matrix world{};
        ASSERT_TRUE(Kesta3D::GetTransform(TS_WORLD, &world));
        EXPECT_EQ(world.m[3][0], 1.0f);
        EXPECT_EQ(world.m[3][2], 3.0f);
        points->Rendering();
    });
    EXPECT_EQ(Device().draws,
              (std::vector<std::pair<PrimitiveType, uint32_t>>{{PT_LINELIST, 1u}, {PT_POINTLIST, 3u}}));
}

TEST_F(Primitive3DTest, ADeviceResetKeepsTheLastUploadAndTheFrame)
{
    CPrimitive3D* list = Keep(Primitives3D().Create(12, 0));
    const std::vector<KestaVertex3D> v = {P(-20, -15, 0, 0xFFFF0000), P(20, -15, 0, 0xFF00FF00),
                                          P(0, 20, 0, 0xFF0000FF)};
    list->Begin();
    ASSERT_TRUE(list->Push(v.data(), 1));
    list->End();
    const std::vector<uint32_t> before = Frame([&] { list->Rendering(); });
    // Copied out before the loss, since the device buffer it is read from goes away with it.
    const std::vector<KestaVertex3D> uploaded = Uploaded(list, 3);

    KestaPrimitive3D::OnLost();
    EXPECT_EQ(list->GetVertexBuffer(), nullptr);
    Device().draws.clear();
    Frame([&] { list->Rendering(); });  // nothing to draw from while lost
    EXPECT_TRUE(Device().draws.empty());
    // The test does not push again: the new buffer is filled from what the list kept of its last
    // upload.
    KestaPrimitive3D::OnReset();
    ASSERT_NE(list->GetVertexBuffer(), nullptr);
    const std::vector<KestaVertex3D> again = Uploaded(list, 3);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].color, uploaded[2].color);
    EXPECT_EQ(again[1].x, uploaded[1].x);
    EXPECT_EQ(Frame([&] { list->Rendering(); }), before);
    // Guards the comparison above: two frames that were black all over would be equal too and
    // prove nothing.
    EXPECT_NE(std::count(before.begin(), before.end(), 0xFF000000u), static_cast<long>(before.size()));
}

TEST_F(Primitive3DTest, ADeletedManagerDeletesWhatItStillHolds)
{
    UseLogFile();
    // A manager of the test's own, so it can be deleted without touching the one the module holds.
    auto manager = std::make_unique<CLine3DMgr>(Kesta3D::GetManagerDevice());
    ASSERT_NE(manager->Create(4), nullptr);
    ASSERT_NE(manager->Create(6), nullptr);
    EXPECT_EQ(manager->GetCount(), 2u);
    // Neither line was released by the test, so both destructor entries in the log come from the
    // manager's end.
    manager.reset();
    EXPECT_EQ(CountOf(LogText(), "CLine3D Destruct"), 2u);
}

TEST_F(Primitive3DTest, HandleModulesMakeAndEndTheirManagers)
{
    EXPECT_NE(KestaPoint3D::GetManager(), nullptr);
    CSprite3D* sprite = KestaSprite3D::Create(6, 1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetVertexSize(), 24u);
    // A refused kind gives null through the module as well, and the sprite made before it stays
    // held for the Finalize below.
    EXPECT_EQ(KestaSprite3D::Create(6, 7), nullptr);
    // Logging starts only now, so the destructor line found below is written during Finalize.
    UseLogFile();
    KestaSprite3D::Finalize();  // releases the sprite still held
    EXPECT_EQ(KestaSprite3D::GetManager(), nullptr);
    // The same arguments worked above; without a manager the call returns null instead of reaching
    // through it.
    EXPECT_EQ(KestaSprite3D::Create(6, 1), nullptr);
    EXPECT_TRUE(Contains(LogText(), "CSprite3D Destruct"));
    KestaSprite3D::OnLost();  // nothing to reach, nothing happens
    KestaSprite3D::OnReset();
}

}  // namespace
