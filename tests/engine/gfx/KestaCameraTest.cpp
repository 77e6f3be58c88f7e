/*
 * Drives cameras that live in numbered slots and checks the matrices, frustum answers, positions
 * and log lines they produce. A camera gets its projection once; each frame then resets it, aims
 * it, updates it and makes it active through Kesta3D, and the tests read the result back from
 * there. Slots, transforms and log are static state shared by the whole program, so the fixture
 * builds the slot table before each test and resets all three afterwards.
 */
#include "engine/core/KestaLog.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaCamera.h"
#include "tests/engine/gfx/TestBoxes.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The game's camera: 60 degrees, near 1, far 1000, 16:9, from (0, 0, -50)
// towards (0, 0, 50).
constexpr float kFov = 1.0471976f;
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;
constexpr float kAspect = 1.7777778f;
// Eye and target lie on the z axis, so the view has no rotation and only moves points by 50 along
// z.
const CVector3 kEye(0, 0, -50);
const CVector3 kTarget(0, 0, 50);

class KestaCameraTest : public ::testing::Test {
protected:
    // Without the slot table, Create returns -1 and no test could make a camera.
    void SetUp() override { ASSERT_TRUE(KestaCamera::Initialize()); }
    void TearDown() override
    {
        KestaCamera::Reset();
        Kesta3D::ResetTransforms();
        KestaLog::Reset();
    }

    // What the game does at start and then every frame.
    static int32_t MakeGameCamera()
    {
        const int32_t slot = KestaCamera::Create();
        // Needed only once: the reset at the start of each frame keeps the projection.
        KestaCamera::CreateProjection(slot, kFov, kNear, kFar, kAspect);
        Frame(slot, kEye, kTarget);
        return slot;
    }
    static void Frame(int32_t slot, const CVector3& eye, const CVector3& target)
    {
        // The order matters. The matrices have to be updated from the new eye and target before
        // SetCamera puts them on the device, or the frame would use the old ones.
        KestaCamera::TransformReset(slot);
        KestaCamera::LookAt(slot, eye, target, nullptr);
        KestaCamera::TransformUpdate(slot);
        Kesta3D::SetCamera(slot);
    }
    static plat::Matrix Transform(plat::TransformState state)
    {
        plat::Matrix m{};
        EXPECT_TRUE(Kesta3D::GetTransform(state, &m));
        return m;
    }
};

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(KestaCameraTest, GameCameraGivesTheProjectionAndViewOnTheDevice)
{
    const int32_t slot = MakeGameCamera();
    EXPECT_EQ(Kesta3D::GetCamera(), slot);

    // The cotangent of half the 60 degree angle, about 1.732. It scales y directly, and x after
    // multiplying by 9/16, which gives about 0.974.
    const double cot = 1.0 / std::tan(3.14159265358979323846 / 6.0);
    const plat::Matrix p = Transform(plat::TS_PROJECTION);
    EXPECT_FLOAT_EQ(p.m[0][0], static_cast<float>(cot * 9.0 / 16.0));
    EXPECT_FLOAT_EQ(p.m[1][1], static_cast<float>(cot));
    // Depth scale far / (far - near); the offset below is that times -near. A point at distance 1
    // gives 1000/999 - 1000/999 = 0, and one at 1000 gives 1000 after the offset, which divided by
    // its w of 1000 is 1.
    EXPECT_EQ(p.m[2][2], static_cast<float>(1000.0 / 999.0));
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][2], static_cast<float>(-1000.0 / 999.0));
    EXPECT_EQ(p.m[3][3], 0.0f);

    const plat::Matrix v = Transform(plat::TS_VIEW);
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 50, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(v.m[r][c], view[r][c]) << r << "," << c;

    CMatrix projection, viewMatrix, viewProjection, inverse, product;
    KestaCamera::GetActiveMatrix(&projection, &viewMatrix, &viewProjection, &inverse);
    EXPECT_EQ(std::memcmp(projection.m, p.m, sizeof p.m), 0);
    EXPECT_EQ(std::memcmp(viewMatrix.m, v.m, sizeof v.m), 0);
    // The origin is 50 in front of the eye.
    EXPECT_FLOAT_EQ(viewProjection.m[3][2], static_cast<float>(49000.0 / 999.0));
    EXPECT_EQ(viewProjection.m[3][3], 50.0f);
    // A matrix times its inverse is the identity, up to the rounding that the tolerance below
    // allows.
    viewProjection.Multiply(product, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);

    CVector3 position(9, 9, 9);
    // The number -1 asks for the active camera. The 9 in the output shows if nothing was written.
    KestaCamera::GetPosition(-1, position);
    EXPECT_EQ(position.z, -50.0f);
}

TEST_F(KestaCameraTest, FrustumOfTheGameCamera)
{
    MakeGameCamera();
    // Half the height of the view at a distance d from the eye is d tan 30.
    const float tan30 = 0.57735027f;
    const float edgeZ = 50.0f;
    // At z = 50 the distance from the eye is 100, so the view reaches about 57.7 up and 102.6 to
    // the left.
    const float edgeX = -(edgeZ + 50.0f) * tan30 * kAspect;
    const float edgeY = (edgeZ + 50.0f) * tan30;
    const float reach = 2.0f;
    struct Case {
        const char* what;
        KestaCollisionBox box;
        // The near plane lies at z = -49 and the far plane at 950. At z = 1 the view is about 52.3
        // wide to each side, so a box from x = 60 is out and one from 45 is in. The enclosing box
        // has no corner inside the frustum and must still be seen. The diamonds' centres lie 0.6
        // and 1.4 beyond the edge in both x and y.
        bool visible;
    } cases[] = {
        {"around the origin", AlignedBox(CVector3(-1, -1, -1), CVector3(1, 1, 1)), true},
        {"enclosing the frustum", AlignedBox(CVector3(-5000, -5000, -5000), CVector3(5000, 5000, 5000)), true},
        {"beyond the far plane", AlignedBox(CVector3(-1, -1, 960), CVector3(1, 1, 970)), false},
        {"just inside the far plane", AlignedBox(CVector3(-1, -1, 940), CVector3(1, 1, 945)), true},
        {"between the eye and the near plane", AlignedBox(CVector3(-1, -1, -49.9f), CVector3(1, 1, -49.5f)), false},
        {"behind the eye", AlignedBox(CVector3(-1, -1, -70), CVector3(1, 1, -60)), false},
        {"right of the view", AlignedBox(CVector3(60, -1, -1), CVector3(70, 1, 1)), false},
        {"across the right side", AlignedBox(CVector3(45, -1, -1), CVector3(70, 1, 1)), true},
        {"across the top left edge",
         DiamondBox(CVector3(edgeX - 0.3f * reach, edgeY + 0.3f * reach, edgeZ), reach, 0.02f), true},
        {"beside the top left edge",
         DiamondBox(CVector3(edgeX - 0.7f * reach, edgeY + 0.7f * reach, edgeZ), reach, 0.02f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KestaCamera::CheckFrustum(c.box), c.visible) << c.what;
}

TEST_F(KestaCameraTest, ThirtyThirdCreateFails)
{
    // Slots are handed out in rising order from 0, and once all are taken Create answers -1.
    for (int32_t i = 0; i < KestaCamera::kSlotCount; ++i)
        EXPECT_EQ(KestaCamera::Create(), i);
    EXPECT_EQ(KestaCamera::Create(), -1);
    KestaCamera::Release(17);
    // Only slot 17 is free, so it has to be found in the middle of a full table.
    EXPECT_EQ(KestaCamera::Create(), 17);
    EXPECT_EQ(KestaCamera::Create(), -1);
}

TEST_F(KestaCameraTest, ReleaseFreesAndLogsOnceAndIgnoresWhatIsNoCamera)
{
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char dir[] = "/tmp/kestacamXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/log.html";
    KestaLog::SetFileName(path);
    KestaLog::Open();
    ASSERT_TRUE(KestaLog::IsOpen());

    const int32_t slot = MakeGameCamera();
    KestaCamera::Release(slot);
    // The slot itself comes first in the list, so this also releases the same camera a second
    // time.
    for (int32_t none : {slot, -1, 32, 1000, -7})
        KestaCamera::Release(none);
    // Closed before reading, so that everything written to the log is in the file.
    KestaLog::Close();

    const std::string log = testfiles::ReadWholeFile(path);
    EXPECT_EQ(Count(log, "KestaCamera::Release"), 1);
    EXPECT_EQ(Count(log, " : [ No.0 ]<BR>"), 1);
    std::remove(path.c_str());
    rmdir(dir);

    // The freed slot is reset: a new camera there has no projection left.
    EXPECT_EQ(KestaCamera::Create(), slot);
    Frame(slot, kEye, kTarget);
    const plat::Matrix p = Transform(plat::TS_PROJECTION);
    // A perspective projection has 1 and 0 in these two places. The 0 and 1 expected here show
    // that nothing of the released camera's projection is left.
    EXPECT_EQ(p.m[2][3], 0.0f);
    EXPECT_EQ(p.m[3][3], 1.0f);
}

TEST_F(KestaCameraTest, NumbersThatAreNoCameraChangeNothing)
{
    const int32_t slot = MakeGameCamera();
    const plat::Matrix view = Transform(plat::TS_VIEW);

    // For GetPosition -1 means the active camera, but here it has to be ignored like the numbers
    // past the last slot, 31.
    for (int32_t none : {-1, 32, 33, 1000, -2}) {
        KestaCamera::CreateProjection(none, 0.5f, 2.0f, 50.0f, 1.0f);
        KestaCamera::TransformReset(none);
        KestaCamera::LookAt(none, CVector3(1, 2, 3), CVector3(4, 5, 6), nullptr);
        KestaCamera::TransformUpdate(none);
        KestaCamera::Apply(none);
        Kesta3D::SetCamera(none);
        EXPECT_EQ(Kesta3D::GetCamera(), slot) << none;
    }
    const plat::Matrix after = Transform(plat::TS_VIEW);
    EXPECT_EQ(std::memcmp(&after, &view, sizeof view), 0);

    CVector3 out(7, 8, 9);
    // Slot 32 is the first past the table, and the output must keep all three of its values.
    KestaCamera::GetPosition(32, out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(out.z, 9.0f);
}

TEST_F(KestaCameraTest, PositionOfASlotAndOfTheActiveCamera)
{
    const int32_t game = MakeGameCamera();
    const int32_t other = KestaCamera::Create();
    // Aiming alone is enough for the slot's position to be readable; the device and the active
    // camera don't change until SetCamera below.
    KestaCamera::LookAt(other, CVector3(1, 2, 3), CVector3(1, 2, 10), nullptr);

    CVector3 p;
    KestaCamera::GetPosition(other, p);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    KestaCamera::GetPosition(-1, p);
    EXPECT_EQ(p.z, -50.0f) << "the active camera is still the game's";

    KestaCamera::TransformUpdate(other);
    Kesta3D::SetCamera(other);
    KestaCamera::GetPosition(-1, p);
    EXPECT_EQ(p.z, 3.0f);
    // Making another camera active leaves the first one's slot as it was.
    KestaCamera::GetPosition(game, p);
    EXPECT_EQ(p.z, -50.0f);
}

TEST_F(KestaCameraTest, FinalizeFreesEverySlot)
{
    MakeGameCamera();
    KestaCamera::Create();
    KestaCamera::Finalize();
    EXPECT_EQ(KestaCamera::Create(), -1) << "no table after Finalize";
    ASSERT_TRUE(KestaCamera::Initialize());
    // Slot 0 comes first again, so neither of the two cameras made before Finalize still holds its
    // slot.
    EXPECT_EQ(KestaCamera::Create(), 0);
}
