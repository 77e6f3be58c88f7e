// Triangle lists and what every 2D drawer shares: the store and its
// capacity, the depth buckets, the three screen-space effects, clipping,
// resizing, the managers' broadcasts and the device loss.
#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plat;
using namespace enginetest;

namespace {

// Follows triangle lists through their working cycle: DrawList converts and stores vertices, End
// copies the store into the vertex buffer, Rendering draws what was last uploaded, and Begin
// empties the store and forgets the upload. Clip rectangle, perspective and zoom are settings of
// the object that act when a triangle is requested, so the tests can read their results from the
// store without drawing. Drawing itself is checked through the device's call counts and the pixels
// of a captured frame. The factor below is 1/65535, which takes request depths 0 to 65535 to 0 to
// 1.
constexpr float kScale = 1.5259022e-05f;

class PrimitiveTest : public Draw2DTest {
protected:
    // The fixture keeps the reference and releases it in TearDown, so a test must not release a
    // list made here. A failed creation is reported but still returns null, because a gtest ASSERT
    // cannot be used in a function that returns a value.
    CPrimitive2D* NewList(uint32_t capacity, bool sort = false, uint32_t sets = 0)
    {
        CPrimitive2D* p = Primitives().Create(capacity, sets, sort);
        EXPECT_NE(p, nullptr);
        if (p)
            m_objects.push_back(p);
        return p;
    }
    void TearDown() override
    {
        // The lists go before the base class takes down what it set up for them.
        for (CPrimitive2D* p : m_objects)
            p->Release();
        Draw2DTest::TearDown();
    }

private:
    std::vector<CPrimitive2D*> m_objects;
};

// A triangle with every corner at depth z, tagged by its colour.
std::vector<Vertex2D> Triangle(float x, float y, float z, uint32_t tag = 0xFFFFFFFF)
{
    // The corners run top left, top right, bottom right, with legs of 10 pixels. The bottom-left
    // half of the square stays empty.
    return {V(x, y, z, tag), V(x + 10, y, z, tag), V(x + 10, y + 10, z, tag)};
}

TEST_F(PrimitiveTest, OneTriangleStoresThreeVerticesInRequestOrder)
{
    CPrimitive2D* list = NewList(30);
    EXPECT_EQ(list->GetRequestedVertexCount(), 0u);
    const std::vector<Vertex2D> t = {V(1, 2, 0), V(30, 4, 65535), V(5, 60, 32767, 0x12345678)};
    // The count is in triangles, not vertices: 1 makes DrawList read three entries of the array.
    ASSERT_TRUE(list->DrawList(t.data(), 1));
    ASSERT_EQ(list->GetStoredVertexCount(), 3u);
    EXPECT_EQ(list->GetRequestedVertexCount(), 3u);
    // Positions are stored half a pixel up and to the left, so x 1 becomes 0.5 and, in the next
    // check, y 4 becomes 3.5.
    EXPECT_EQ(list->GetStoredVertex(0).x, 0.5f);
    EXPECT_EQ(list->GetStoredVertex(1).y, 3.5f);
    EXPECT_EQ(list->GetStoredVertex(1).z, 65535.0f * kScale);
    EXPECT_EQ(list->GetStoredVertex(2).diffuse, 0x12345678u);
    EXPECT_EQ(list->GetStoredVertex(2).rhw, 1.0f);
    // Without texture coordinates a vertex is x, y, z, rhw and the colour, five values of 4 bytes.
    EXPECT_EQ(list->GetVertexSize(), 20u);
    EXPECT_EQ(list->GetVertexFormat(), 0x044u);
}

TEST_F(PrimitiveTest, VertexFormatsFollowTheTextureCoordinateSets)
{
    const uint32_t formats[5] = {0x044, 0x144, 0x244, 0x344, 0x444};
    for (uint32_t sets = 0; sets <= 4; ++sets) {
        CPrimitive2D* list = NewList(9, false, sets);
        // Each set adds 0x100 to the format and two floats to the vertex. With two sets the size
        // is 20 + 16 = 36 bytes, and the buffer for 9 vertices is 324.
        EXPECT_EQ(list->GetVertexFormat(), formats[sets]);
        EXPECT_EQ(list->GetVertexSize(), 20 + 8 * sets);
        EXPECT_EQ(list->GetBufferLength(), 9 * (20 + 8 * sets));
    }
    // Five sets, no vertices, or a size beyond what 32 bits hold make no object.
    EXPECT_EQ(Primitives().Create(9, 5, false), nullptr);
    EXPECT_EQ(Primitives().Create(0, 1, false), nullptr);
    // These sizes must be worked out in more than 32 bits. 0x10000000 x 52 bytes would wrap to
    // 0x40000000, and 0x40000000 x 20 in the next case would wrap to exactly 0, so a wrapped
    // product could pass for a usable length.
    EXPECT_EQ(Primitives().Create(0x10000000, 4, false), nullptr);
    EXPECT_EQ(Primitives().Create(0x40000000, 0, true), nullptr);
    // Only the five lists of the loop are registered; a refused creation leaves no entry in the
    // manager.
    EXPECT_EQ(Primitives().GetCount(), 5u);
}

TEST_F(PrimitiveTest, ATriangleThatDoesNotFitEndsTheListAndStillCounts)
{
    CPrimitive2D* list = NewList(6);
    std::vector<Vertex2D> four;
    for (int i = 0; i < 4; ++i)
        for (const Vertex2D& v : Triangle(10.0f * i, 0, 0))
            four.push_back(v);
    // Two triangles fill the six places. The third is counted, found not to fit and ends the call,
    // which gives 9 requested vertices against 6 stored.
    EXPECT_FALSE(list->DrawList(four.data(), 4));
    EXPECT_EQ(list->GetStoredVertexCount(), 6u);
    EXPECT_EQ(list->GetRequestedVertexCount(), 9u);  // the fourth is not looked at
    EXPECT_EQ(list->GetStoredVertex(3).x, 9.5f);
    // Later calls are tried against what is left, and counted.
    EXPECT_FALSE(list->DrawList(four.data(), 1));
    // A refused request still adds its three vertices, 9 + 3 = 12, so the requested count can tell
    // how much capacity would have been enough.
    EXPECT_EQ(list->GetRequestedVertexCount(), 12u);
    // Begin empties the store and the count.
    list->Begin();
    EXPECT_EQ(list->GetRequestedVertexCount(), 0u);
    EXPECT_EQ(list->GetStoredVertexCount(), 0u);
    EXPECT_TRUE(list->DrawList(four.data(), 2));
    EXPECT_FALSE(list->DrawList(nullptr, 1));
}

TEST_F(PrimitiveTest, DepthBucketsCoverTheRangeAndDropWhatLiesOutside)
{
    CPrimitive2D* list = NewList(30, true);
    // A sorted list sets aside 160 bytes per triangle: 30 vertices are 10 triangles, hence 1600.
    EXPECT_EQ(list->GetStoreSize(), 1600u);  // 30 x 160 / 3
    struct Case {
        float z;
        bool stored;
    };
    // Sorting narrows the accepted depths to -8 through 65534; an unsorted list stores 65535 as
    // well. NaN needs its own case because it compares false with every bound, so a test for "too
    // small or too large" alone would let it through.
    const Case cases[] = {{65535, false}, {65534, true}, {0, true}, {-8, true}, {-9, false},
                          {std::numeric_limits<float>::quiet_NaN(), false}, {70000, false}};
    for (const Case& c : cases) {
        list->Begin();
        // A triangle dropped for its depth is not a lack of space: the call still succeeds and the
        // three vertices still count as requested.
        EXPECT_TRUE(list->DrawList(Triangle(0, 0, c.z).data(), 1)) << c.z;
        EXPECT_EQ(list->GetStoredVertexCount(), c.stored ? 3u : 0u) << c.z;
        EXPECT_EQ(list->GetRequestedVertexCount(), 3u) << c.z;
    }
}

TEST_F(PrimitiveTest, DepthSortDrawsTheDeepestFirstAndEqualDepthsLastRequestFirst)
{
    CPrimitive2D* list = NewList(30, true);
    // Tags: 1 and 2 at the middle, 3 nearest, 4 deepest, 5 at the near end.
    list->DrawList(Triangle(0, 0, 32767, 1).data(), 1);
    list->DrawList(Triangle(0, 0, 32767, 2).data(), 1);
    list->DrawList(Triangle(0, 0, 100, 3).data(), 1);
    list->DrawList(Triangle(0, 0, 65534, 4).data(), 1);
    list->DrawList(Triangle(0, 0, -8, 5).data(), 1);
    list->End();
    // The sorted order is read from the vertex buffer, after End has walked the buckets; five
    // triangles make 15 vertices.
    const std::vector<Vertex2D> uploaded = Uploaded(list, 15);
    ASSERT_EQ(uploaded.size(), 15u);
    // Depth 65534 comes first, then the two at 32767 with the later request ahead, then 100 and
    // last -8.
    const uint32_t order[5] = {4, 2, 1, 3, 5};
    for (int t = 0; t < 5; ++t)
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(uploaded[3 * t + v].diffuse, order[t]) << "triangle " << t;
    // Full: 30 places hold 10 triangles.
    list->Begin();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(list->DrawList(Triangle(0, 0, 100.0f * i).data(), 1));
    // The depth is valid here, so the refusal comes from the capacity, which all buckets share.
    EXPECT_FALSE(list->DrawList(Triangle(0, 0, 5).data(), 1));
    EXPECT_EQ(list->GetStoredVertexCount(), 30u);
}

TEST_F(PrimitiveTest, EndCopiesOnlyWhatIsStoredAndRenderingDrawsIt)
{
    CPrimitive2D* list = NewList(30);
    const std::vector<Vertex2D> marker = Triangle(0, 0, 0, 0xABCDEF01);
    list->DrawList(marker.data(), 1);
    list->End();
    list->Begin();
    list->End();  // nothing stored: the buffer keeps the last upload
    EXPECT_EQ(Uploaded(list, 1)[0].diffuse, 0xABCDEF01u);
    Device().ClearCounts();
    Frame([&] { list->Rendering(); });
    // The marker is still in the buffer, but Begin has set the uploaded count back to 0, so there
    // is nothing to draw.
    EXPECT_EQ(Device().Count("DrawPrimitive"), 0);

    const std::vector<Vertex2D> big = {V(100, 100, 0, 0xFF00FF00), V(200, 100, 0, 0xFF00FF00),
                                       V(200, 200, 0, 0xFF00FF00)};
    list->DrawList(big.data(), 1);
    list->End();
    const std::vector<uint32_t> frame = Frame([&] { list->Rendering(); });
    EXPECT_EQ(Device().Count("DrawPrimitive"), 1);
    // The triangle covers the half of the square where x is at least y: (190, 110) lies inside,
    // while (110, 190) is below the diagonal and stays black.
    EXPECT_EQ(At(frame, 190, 110), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 110, 190), 0xFF000000u);

    // Requests after End wait for the next End: Rendering draws only what
    // was uploaded, never buffer places no End has filled.
    list->DrawList(marker.data(), 1);
    // Three vertices from before End and three from after it are stored, but only the first three
    // are in the buffer. Drawing by the stored count would read places that were never filled.
    EXPECT_EQ(list->GetStoredVertexCount(), 6u);
    EXPECT_EQ(list->GetUploadedVertexCount(), 3u);
    Device().draws.clear();
    Frame([&] { list->Rendering(); });
    ASSERT_EQ(Device().draws.size(), 1u);
    // The second member of a recorded draw is its primitive count, so this is one triangle.
    EXPECT_EQ(Device().draws[0].second, 1u);
    list->Begin();
    list->DrawList(big.data(), 1);
    EXPECT_EQ(list->GetUploadedVertexCount(), 0u);
    Device().ClearCounts();
    Frame([&] { list->Rendering(); });
    EXPECT_EQ(Device().Count("DrawPrimitive"), 0);
}

TEST_F(PrimitiveTest, ClippingDropsOrCutsTrianglesAtTheRectangleInRealPixels)
{
    CPrimitive2D* list = NewList(64);
    // The four values are left, top, right and bottom edges, not a width and height: the region is
    // 100 to 200 both ways.
    const Rect clip{100, 100, 200, 200};
    list->SetClipRect(&clip);
    EXPECT_TRUE(list->IsClipOn());
    struct Case {
        const char* name;
        std::vector<Vertex2D> triangle;
        uint32_t vertices;
    };
    // A cut polygon of n corners is stored as n - 2 separate triangles. Cutting off one corner
    // leaves four, so 2 x 3 = 6 vertices; seven corners give 5 x 3 = 15. One request can therefore
    // use several times its own space.
    const Case cases[] = {
        {"inside", {V(120, 120), V(180, 120), V(180, 180)}, 3},
        {"left of it", {V(10, 120), V(50, 120), V(50, 180)}, 0},
        {"above it", {V(120, 10), V(180, 10), V(180, 50)}, 0},
        // Corners on the edge count as inside (after the half-pixel shift, 100.5 -> 100).
        {"touching the edge", {V(100.5f, 120), V(180, 120), V(100.5f, 180)}, 3},
        // Over the left edge: a quadrilateral, two triangles.
        {"over one edge", {V(50, 120), V(180, 120), V(180, 180)}, 6},
        // A triangle far larger than the rectangle keeps the square: four corners.
        {"covering it", {V(-1000, -1000), V(3000, 150), V(-1000, 3000)}, 6},
        // Cut by all four edges: seven corners, five triangles.
        {"cut by every edge", {V(60, 150), V(150, 60), V(240, 240)}, 15},
    };
    for (const Case& c : cases) {
        list->Begin();
        EXPECT_TRUE(list->DrawList(c.triangle.data(), 1));
        EXPECT_EQ(list->GetStoredVertexCount(), c.vertices) << c.name;
        // Clipping comes before the counting: a triangle cut away entirely adds nothing here,
        // unlike one dropped for its depth, and a cut one adds the vertices it turned into.
        EXPECT_EQ(list->GetRequestedVertexCount(), c.vertices) << c.name;
        for (uint32_t i = 0; i < list->GetStoredVertexCount(); ++i) {
            const Vertex2D v = list->GetStoredVertex(i);
            // The small margin allows for rounding where an edge is interpolated.
            EXPECT_TRUE(v.x >= 99.999f && v.x <= 200.001f && v.y >= 99.999f && v.y <= 200.001f) << c.name;
        }
    }
    // Cut corners take the colour and depth between the corners they lie between.
    list->Begin();
    // After the half-pixel shift the top edge runs from x 50 to 150, so the clip edge at 100 lies
    // halfway. Red 0xC8 is 200 and becomes 100, which is 0x64; depth goes from 0 to 1 and becomes
    // 0.5.
    const std::vector<Vertex2D> shaded = {V(50.5f, 120, 0, 0xFF000000), V(150.5f, 120, 65535, 0xFFC80000),
                                          V(150.5f, 180, 65535, 0xFFC80000)};
    list->DrawList(shaded.data(), 1);
    const Vertex2D cut = list->GetStoredVertex(0);
    EXPECT_FLOAT_EQ(cut.x, 100.0f);
    EXPECT_EQ(cut.diffuse, 0xFF640000u);
    EXPECT_NEAR(cut.z, 0.5f, 1e-6f);

    // Null switches clipping off and keeps the rectangle; a new one replaces it.
    list->SetClipRect(nullptr);
    EXPECT_FALSE(list->IsClipOn());
    list->Begin();
    list->DrawList(cases[1].triangle.data(), 1);
    EXPECT_EQ(list->GetStoredVertexCount(), 3u);
    const Rect other{0, 0, 60, 300};
    // Setting a rectangle also switches clipping on again. The triangle at x 10 to 50 now lies
    // inside and the one starting at 120 outside, so only three vertices remain.
    list->SetClipRect(&other);
    list->Begin();
    list->DrawList(cases[1].triangle.data(), 1);
    list->DrawList(cases[0].triangle.data(), 1);
    EXPECT_EQ(list->GetStoredVertexCount(), 3u);
}

TEST_F(PrimitiveTest, PerspectiveAndZoomMoveVerticesAboutTheirCentres)
{
    CPrimitive2D* list = NewList(30);
    struct Case {
        const char* name;
        bool perspective, zoom;
        float z;
        float x, y, depth, rhw;
    };
    // Perspective about (320, 240) with strength 1: k = 65535 / (z - 32767 + 65535),
    // 1 at the middle and 65535 / 98302 at z 65534. Zoom about (340, 260) doubles.
    const float kFar = 65535.0f / 98302.0f;
    // The corner (420, 340) lies (80, 80) from the zoom centre, so doubling gives (500, 420).
    // Perspective at the far depth shrinks its (100, 100) offset by about 0.667 and divides the
    // depth by the same factor. At the middle nothing moves, but rhw still becomes 1 / depth
    // instead of 1.
    const Case cases[] = {
        {"neither", false, false, 32767, 420, 340, 32767 * kScale, 1.0f},
        {"perspective at the middle", true, false, 32767, 420, 340, 32767 * kScale, 1.0f / (32767 * kScale)},
        {"perspective far", true, false, 65534, 320 + 100 * kFar, 240 + 100 * kFar, 65534 * kScale / kFar,
         kFar / (65534 * kScale)},
        {"zoom", false, true, 32767, 500, 420, 32767 * kScale, 1.0f},
        {"both", true, true, 32767, 500, 420, 32767 * kScale, 1.0f / (32767 * kScale)},
    };
    for (const Case& c : cases) {
        // Both settings outlive Begin, so each case sets both, also to switch off what the case
        // before it used.
        list->SetPerspective(c.perspective, 320, 240, 1.0f);
        list->SetZoom(c.zoom, 340, 260, 2.0f);
        list->Begin();
        const std::vector<Vertex2D> t = {V(420, 340, c.z), V(0, 0, c.z), V(0, 10, c.z)};
        list->DrawList(t.data(), 1);
        const Vertex2D v = list->GetStoredVertex(0);
        SCOPED_TRACE(c.name);
        // Adding 0.5 undoes the pixel shift. The shift has to come after the scaling: done before
        // it, the far case would be off by about 0.17.
        EXPECT_NEAR(v.x + 0.5f, c.x, 2e-3f);
        EXPECT_NEAR(v.y + 0.5f, c.y, 2e-3f);
        EXPECT_NEAR(v.z, c.depth, 1e-5f);
        EXPECT_NEAR(v.rhw, c.rhw, 1e-4f);
    }
    // Real pixels: a virtual screen half the size doubles every position.
    list->SetPerspective(false, 0, 0, 0);
    list->SetZoom(false, 0, 0, 0);
    Kesta::SetVirtualScreen(640, 480, 320, 240);
    list->Begin();
    list->DrawList(Triangle(10, 20, 0).data(), 1);
    // The virtual screen is global state and is put back at once. The stored vertices keep their
    // doubled positions, since the conversion took place in DrawList: 10 becomes 20 - 0.5.
    Kesta::SetVirtualScreen(640, 480, 640, 480);
    EXPECT_EQ(list->GetStoredVertex(0).x, 19.5f);
    EXPECT_EQ(list->GetStoredVertex(0).y, 39.5f);
}

TEST_F(PrimitiveTest, ManagersSetTheEffectsOnTheObjectsThatExistOnly)
{
    CPrimitive2D* before = NewList(9);
    const Rect clip{1, 2, 3, 4};
    Primitives().SetClipRectAll(&clip);
    Kesta3D::Set2DZoom(true, 10, 20, 2.0f);
    Kesta3D::Set2DPerspective(true, 10, 20, 1.0f);
    EXPECT_TRUE(before->IsClipOn());
    EXPECT_TRUE(before->IsZoomOn());
    EXPECT_TRUE(before->IsPerspectiveOn());
    // A broadcast writes to the objects present at that moment and is not remembered for later
    // ones. Code that creates an object afterwards must set the effects itself.
    CPrimitive2D* after = NewList(9);
    EXPECT_FALSE(after->IsClipOn());
    EXPECT_FALSE(after->IsZoomOn());
    EXPECT_FALSE(after->IsPerspectiveOn());
    // The device module's settings reach sprites, lines and points too.
    CSprite2D* sprite = Sprites().Create(6, 1, false);
    CLine2D* line = Lines().Create(6);
    CPoint2D* point = Points().Create(6);
    Kesta3D::Set2DZoom(true, 0, 0, 1.0f);
    EXPECT_TRUE(sprite->IsZoomOn() && line->IsZoomOn() && point->IsZoomOn() && after->IsZoomOn());
    Kesta3D::Set2DPerspective(false, 0, 0, 100.0f);
    EXPECT_FALSE(sprite->IsPerspectiveOn() || line->IsPerspectiveOn() || point->IsPerspectiveOn());
    // These three were made directly from their managers, so the fixture does not release them.
    sprite->Release();
    line->Release();
    point->Release();
}

TEST_F(PrimitiveTest, ResizeStartsAfreshAndAFailedOneKeepsTheOldState)
{
    CPrimitive2D* list = NewList(6, true, 1);
    list->DrawList(Triangle(0, 0, 0).data(), 1);
    ASSERT_TRUE(list->Resize(12));
    EXPECT_EQ(list->GetCapacity(), 12u);
    // One coordinate set makes 28 bytes a vertex, so the buffer is 336 bytes and the store 12 x
    // 160 / 3 = 640.
    EXPECT_EQ(list->GetBufferLength(), 12u * 28);
    EXPECT_EQ(list->GetStoreSize(), 12u * 160 / 3);
    EXPECT_EQ(list->GetStoredVertexCount(), 0u);
    EXPECT_TRUE(list->IsDepthSort());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(list->DrawList(Triangle(0, 0, 10.0f * i).data(), 1));
    EXPECT_FALSE(list->DrawList(Triangle(0, 0, 0).data(), 1));

    // A buffer the device cannot make: the object keeps its capacity, its
    // buffers and what it has stored, and goes on drawing.
    GfxVertexBuffer* buffer = list->GetVertexBuffer();
    // Resize has to obtain the new memory and buffer before it lets go of the old ones; otherwise
    // a refusal would leave the list with neither.
    EXPECT_FALSE(list->Resize(0x7FFFFFFF));
    EXPECT_FALSE(list->Resize(0));
    EXPECT_EQ(list->GetCapacity(), 12u);
    EXPECT_EQ(list->GetVertexBuffer(), buffer);
    EXPECT_EQ(list->GetStoredVertexCount(), 12u);
    // A full cycle after the failures shows that the limit is still exactly four triangles and
    // that the old buffer can still be filled.
    list->Begin();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(list->DrawList(Triangle(0, 0, 10.0f * i).data(), 1));
    EXPECT_FALSE(list->DrawList(Triangle(0, 0, 0).data(), 1));
    list->End();
    EXPECT_EQ(Uploaded(list, 12).size(), 12u);
}

TEST_F(PrimitiveTest, AfterADeviceResetTheLastFrameIsDrawnAgainBeforeTheNextBegin)
{
    CPrimitive2D* list = NewList(30);
    CSprite2D* sprite = Sprites().Create(30, 1, false);
    CTexture* red = MakeTexture(4, 4, 0xFFFF0000);
    sprite->SetTexture(0, red);
    const std::vector<Vertex2D> t = {V(100, 100, 0, 0xFF00FF00), V(200, 100, 0, 0xFF00FF00),
                                     V(200, 200, 0, 0xFF00FF00)};
    list->DrawList(t.data(), 1);
    list->End();
    const KestaRect source{0, 0, 4, 4};
    sprite->DrawSquare({300, 100, 50, 50}, 0, &source, 0xFFFFFFFF, 1, false);
    sprite->End();
    ASSERT_NE(list->GetVertexBuffer(), nullptr);

    Device().ForceLoss(0);
    // Refresh notices the forced loss and resets the device, which gives the objects new vertex
    // buffers.
    Kesta3D::Refresh();
    ASSERT_EQ(Device().Count("Reset"), 1);
    ASSERT_NE(list->GetVertexBuffer(), nullptr);
    ASSERT_NE(sprite->GetVertexBuffer(), nullptr);
    // No Begin, request or End runs after the reset, so these pixels can only come from buffers
    // refilled out of what the objects had kept stored.
    const std::vector<uint32_t> frame = Frame([&] {
        list->Rendering();
        sprite->Rendering();
    });
    EXPECT_EQ(At(frame, 190, 110), 0xFF00FF00u);
    EXPECT_EQ(At(frame, 320, 120), 0xFFFF0000u);
    sprite->Release();
    red->Release();
}

TEST_F(PrimitiveTest, ObjectsWithoutAVertexBufferStoreButDrawNothing)
{
    CPrimitive2D* list = NewList(30);
    // Calling the handler directly leaves the list in the state between a loss and the reset. The
    // store does not depend on the device, so requests still succeed while End and Rendering have
    // no buffer to work on.
    list->OnLostDevice();
    EXPECT_EQ(list->GetVertexBuffer(), nullptr);
    EXPECT_TRUE(list->DrawList(Triangle(0, 0, 0).data(), 1));
    Device().ClearCounts();
    list->End();
    Frame([&] { list->Rendering(); });
    EXPECT_EQ(Device().Count("DrawPrimitive"), 0);
    // An object never created has nothing to restore or draw.
    CPrimitive2D bare(nullptr);
    // This object never received a capacity or a store, so each call must cope with null members.
    // DrawList and Resize report false; Resize does not stand in for creation.
    bare.OnResetDevice();
    EXPECT_EQ(bare.GetVertexBuffer(), nullptr);
    EXPECT_FALSE(bare.DrawList(Triangle(0, 0, 0).data(), 1));
    EXPECT_FALSE(bare.Resize(10));
    bare.End();
    bare.Rendering();
}

}  // namespace
