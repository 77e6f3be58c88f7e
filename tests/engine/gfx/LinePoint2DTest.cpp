// Line and point lists: rounding to whole pixels, the capacity that never
// uses the last place, clipping, and what the device draws of them.
#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace enginetest;

namespace {

// Lists are made through the engine's Lines() and Points() and remembered in m_objects, so tests
// need not release them, not even when an ASSERT returns early.
class LinePointTest : public Draw2DTest {
protected:
    CLine2D* NewLines(uint32_t capacity)
    {
        CLine2D* l = Lines().Create(capacity);
        // EXPECT does not stop the function, so a null can be stored and returned here; the null
        // check in TearDown is for that case.
        EXPECT_NE(l, nullptr);
        m_objects.push_back(l);
        return l;
    }
    CPoint2D* NewPoints(uint32_t capacity)
    {
        CPoint2D* p = Points().Create(capacity);
        EXPECT_NE(p, nullptr);
        m_objects.push_back(p);
        return p;
    }
    void TearDown() override
    {
        // The lists go before the base class undoes its set-up, as they were created while it was
        // in force.
        for (CPrimitive2DBase* o : m_objects)
            if (o)
                o->Release();
        Draw2DTest::TearDown();
    }

private:
    std::vector<CPrimitive2DBase*> m_objects;
};

TEST_F(LinePointTest, EndpointsRoundToWholeVirtualPixelsBeforeTheHalfPixelShift)
{
    CLine2D* lines = NewLines(10);
    Vertex2D line[2] = {V(10.4f, 20.6f, 100), V(30.5f, 20.0f, 100)};
    line[0].uv[0][0] = 7.0f;  // texture coordinates are not stored
    ASSERT_TRUE(lines->DrawList(line, 1));
    ASSERT_EQ(lines->GetStoredVertexCount(), 2u);
    // 10.4 + 0.5 is cut to 10 and shifted to 9.5, and 20.6 becomes 21 and then 20.5. The second x,
    // 30.5, rounds up to 31, so the shift brings it back to 30.5.
    EXPECT_EQ(lines->GetStoredVertex(0).x, 9.5f);
    EXPECT_EQ(lines->GetStoredVertex(0).y, 20.5f);
    EXPECT_EQ(lines->GetStoredVertex(1).x, 30.5f);
    EXPECT_EQ(lines->GetStoredVertex(1).y, 19.5f);
    EXPECT_EQ(lines->GetStoredVertex(0).uv[0][0], 0.0f);
    EXPECT_EQ(lines->GetStoredVertex(0).z, 100 * 1.5259022e-05f);
    EXPECT_EQ(lines->GetVertexSize(), 20u);
    EXPECT_EQ(lines->GetVertexFormat(), 0x044u);

    // Rounding is toward zero of x + 0.5, so negative coordinates round up.
    CPoint2D* points = NewPoints(10);
    // -1.7 + 0.5 = -1.2 is cut to -1 and stored as -1.5; 3.49 gives 3 and 2.5; -0.4 gives 0 and
    // -0.5. The huge x has no expected result, only the y beside it has.
    const Vertex2D p[2] = {V(-1.7f, 3.49f), V(1e30f, -0.4f)};
    ASSERT_TRUE(points->DrawList(p, 2));
    EXPECT_EQ(points->GetStoredVertex(0).x, -1.5f);
    EXPECT_EQ(points->GetStoredVertex(0).y, 2.5f);
    EXPECT_EQ(points->GetStoredVertex(1).y, -0.5f);
}

TEST_F(LinePointTest, TheLastPlaceOfTheBufferIsNeverUsed)
{
    CLine2D* lines = NewLines(10);
    CPoint2D* points = NewPoints(10);
    std::vector<Vertex2D> many;
    for (int i = 0; i < 10; ++i) {
        many.push_back(V(float(i), 0));
        many.push_back(V(float(i), 5));
    }
    // With 10 places, four lines fill places 0 to 7. The fifth would need 8 and 9, and 9 is the
    // last one, so it is refused whole; points can still use place 8 and reach nine.
    EXPECT_FALSE(lines->DrawList(many.data(), 10));
    EXPECT_EQ(lines->GetStoredVertexCount(), 8u);  // four lines, the fifth refused
    // The refused line is counted too, but the list is abandoned there: 8 + 2 = 10, not the 20
    // vertices handed in.
    EXPECT_EQ(lines->GetRequestedVertexCount(), 10u);
    EXPECT_FALSE(points->DrawList(many.data(), 10));
    EXPECT_EQ(points->GetStoredVertexCount(), 9u);
    EXPECT_EQ(points->GetRequestedVertexCount(), 10u);
    // Begin clears both counts and with them the refusal, so four lines fit again.
    lines->Begin();
    points->Begin();
    EXPECT_EQ(lines->GetRequestedVertexCount(), 0u);
    EXPECT_EQ(points->GetStoredVertexCount(), 0u);
    EXPECT_TRUE(lines->DrawList(many.data(), 4));
    EXPECT_FALSE(lines->DrawList(nullptr, 1));
    EXPECT_FALSE(points->DrawList(nullptr, 1));
}

TEST_F(LinePointTest, ClippingCutsLinesAtTheEdgesAndDropsPointsOutside)
{
    CLine2D* lines = NewLines(20);
    const Rect clip{100, 100, 200, 200};
    lines->SetClipRect(&clip);
    // The line coming in from the left runs from (49.5, 119.5) to (149.5, 169.5), a slope of 0.5,
    // so at the edge x = 100 its y is 119.5 + 50.5 * 0.5 = 144.75.
    struct Case {
        const char* name;
        Vertex2D a, b;
        uint32_t stored;
        float ax, ay, bx, by;  // the stored endpoints
    };
    // Integer requests are stored half a pixel up and left.
    const Case cases[] = {
        {"inside", V(120, 150), V(180, 150), 2, 119.5f, 149.5f, 179.5f, 149.5f},
        {"out to the right", V(150, 150), V(250, 150), 2, 149.5f, 149.5f, 200, 149.5f},
        {"in from the left", V(50, 120), V(150, 170), 2, 100, 144.75f, 149.5f, 169.5f},
        {"above", V(120, 10), V(180, 50), 0, 0, 0, 0, 0},
        {"right across", V(50, 150), V(250, 150), 2, 100, 149.5f, 200, 149.5f},
    };
    for (const Case& c : cases) {
        lines->Begin();
        const Vertex2D line[2] = {c.a, c.b};
        // A line wholly outside is no failure: DrawList still returns true, and neither count
        // grows.
        EXPECT_TRUE(lines->DrawList(line, 1));
        ASSERT_EQ(lines->GetStoredVertexCount(), c.stored) << c.name;
        EXPECT_EQ(lines->GetRequestedVertexCount(), c.stored) << c.name;
        if (c.stored == 0)
            continue;
        EXPECT_FLOAT_EQ(lines->GetStoredVertex(0).x, c.ax) << c.name;
        EXPECT_FLOAT_EQ(lines->GetStoredVertex(0).y, c.ay) << c.name;
        EXPECT_FLOAT_EQ(lines->GetStoredVertex(1).x, c.bx) << c.name;
        EXPECT_FLOAT_EQ(lines->GetStoredVertex(1).y, c.by) << c.name;
    }

    CPoint2D* points = NewPoints(20);
    points->SetClipRect(&clip);
    // Real pixels 1.5 times the virtual ones put a point exactly on an edge:
    // 67 -> 100.5 -> 100.
    Kesta::SetVirtualScreen(960, 720, 640, 480);
    // Rounding comes first, then the scale, then the shift. 66 gives 99 - 0.5 = 98.5 and 134 gives
    // 201 - 0.5 = 200.5, both outside 100 to 200, so each of the middle three points fails on one
    // axis. 133 gives 199.5 - 0.5 = 199 and stays.
    const Vertex2D p[5] = {V(67, 67), V(66, 100), V(134, 100), V(100, 134), V(133, 133)};
    EXPECT_TRUE(points->DrawList(p, 5));
    // The virtual screen is a global setting, so it is put back before the ASSERT, which could
    // leave the test early.
    Kesta::SetVirtualScreen(640, 480, 640, 480);
    ASSERT_EQ(points->GetStoredVertexCount(), 2u);
    EXPECT_EQ(points->GetRequestedVertexCount(), 2u);  // points outside are not counted
    EXPECT_EQ(points->GetStoredVertex(0).x, 100.0f);
    EXPECT_EQ(points->GetStoredVertex(0).y, 100.0f);
    EXPECT_EQ(points->GetStoredVertex(1).x, 199.0f);
}

TEST_F(LinePointTest, TheDeviceDrawsOneLineListAndOnePointList)
{
    CLine2D* lines = NewLines(20);
    CPoint2D* points = NewPoints(20);
    const Vertex2D line[2] = {V(10, 10, 0, 0xFFFF0000), V(50, 10, 0, 0xFFFF0000)};
    const Vertex2D dots[2] = {V(20, 30, 0, 0xFF00FF00), V(40, 30, 0, 0xFF00FF00)};
    lines->DrawList(line, 1);
    points->DrawList(dots, 2);
    // End uploads the stored vertices, so it has to come before Rendering.
    lines->End();
    points->End();
    Device().ClearCounts();
    const std::vector<uint32_t> frame = Frame([&] {
        lines->Rendering();
        points->Rendering();
    });
    ASSERT_EQ(Device().draws.size(), 2u);
    // The second number counts primitives, not vertices: two vertices make one line but two
    // points.
    EXPECT_EQ(Device().draws[0], std::make_pair(PT_LINELIST, 1u));
    EXPECT_EQ(Device().draws[1], std::make_pair(PT_POINTLIST, 2u));
    // Stored at (x - 0.5, y - 0.5), which the device takes to the pixel up
    // and to the left (halves round toward the upper left).
    EXPECT_EQ(At(frame, 30, 9), 0xFFFF0000u);
    EXPECT_EQ(At(frame, 19, 29), 0xFF00FF00u);
    // This pixel lies midway between the two points, at x = 19 and x = 39, and stays black because
    // a point list joins nothing.
    EXPECT_EQ(At(frame, 29, 29), 0xFF000000u);

    // End uploads even an empty frame; Rendering then draws nothing.
    lines->Begin();
    lines->End();
    Device().ClearCounts();
    Frame([&] { lines->Rendering(); });
    EXPECT_TRUE(Device().draws.empty());
}

}  // namespace
