// The 2D handle modules: null handles everywhere, what the draw observer
// hears, and the modules' place in the engine's start, device reset and
// shutdown.
#include "engine/core/CDeviceObject.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/gfx/CSheet.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "engine/gfx/KestaLine2D.h"
#include "engine/gfx/KestaPoint2D.h"
#include "engine/gfx/KestaPrimitive2D.h"
#include "engine/gfx/KestaSheet.h"
#include "engine/gfx/KestaSimple.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "platform/PlatMessageBox.h"

#include "tests/engine/gfx/Draw2DTestSupport.h"
#include "tests/support/ResetProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace enginetest;

namespace {

// Keeps what the engine tells it.
class Observer final : public IKestaDrawRecorder {
public:
    // Copies the request and puts the texture name into a string owned here. Both lists grow
    // together, so names[i] belongs to requests[i].
    void Record(const KestaDrawRequest& r) override
    {
        requests.push_back(r);
        names.push_back(r.textureName);
    }
    std::vector<KestaDrawRequest> requests;
    std::vector<std::string> names;
};

// Runs both before the engine starts and while it is up. There is nothing to compare inside: the
// calls must return without touching the null handle, and the callers check that the observer
// heard nothing.
void CallEveryHandleWithNull()
{
    const KestaRect rect{1, 2, 3, 4};
    KestaSprite::SetTexture(nullptr, 0, nullptr);
    KestaSprite::DrawSquare(nullptr, rect, 0.0f, &rect, 0xFFFFFFFF, 1, false);
    KestaSprite::DrawSquareRotate(nullptr, rect, 0.0f, &rect, 0xFFFFFFFF, 100, 1, 0.0f, 0.0f, true);
    KestaSprite::Begin(nullptr);
    KestaSprite::End(nullptr);
    KestaSprite::Rendering(nullptr);
    KestaSprite::Release(nullptr);
}

TEST(Draw2DModules, BeforeTheEngineStartsEveryCallDoesNothing)
{
    // A plain TEST without the fixture, because the modules must not be initialized here: Create
    // has no manager to make a sprite and returns null.
    Observer observer;
    KestaDrawRecord::SetRecorder(&observer);
    CallEveryHandleWithNull();
    EXPECT_EQ(KestaSprite::Create(6, 1, false), nullptr);
    EXPECT_EQ(KestaSprite::GetManager(), nullptr);
    EXPECT_EQ(KestaSheet::GetManager(), nullptr);
    // The functions share one signature, so a list of pointers can call them in turn. A device
    // loss or reset may thus arrive while no manager exists.
    for (auto call : {&KestaSprite::OnLost, &KestaSprite::OnReset, &KestaLine2D::OnLost, &KestaLine2D::OnReset,
                      &KestaPoint2D::OnLost, &KestaPoint2D::OnReset, &KestaPrimitive2D::OnLost,
                      &KestaPrimitive2D::OnReset, &KestaSimple::OnLost})
        call();
    Kesta3D::Set2DZoom(true, 1, 2, 3);
    Kesta3D::Set2DPerspective(true, 1, 2, 3);
    // Draw gets vertices it could modify. The first one must keep its x, as a call before the
    // start may not move them.
    Vertex2D fan[3] = {V(0, 0), V(1, 0), V(1, 1)};
    KestaSimple::Draw(fan, 3, nullptr, 0);
    EXPECT_EQ(fan[0].x, 0.0f);
    EXPECT_FALSE(KestaSimple::IsReady());
    EXPECT_TRUE(observer.requests.empty());
    // The recorder is kept as a bare pointer to a local object, so it has to be taken out before
    // the test returns.
    KestaDrawRecord::SetRecorder(nullptr);
}

class Draw2DHandleTest : public Draw2DTest {};

TEST_F(Draw2DHandleTest, NullHandlesAreSkippedAndTheObserverHearsTheRest)
{
    Observer observer;
    KestaDrawRecord::SetRecorder(&observer);
    CallEveryHandleWithNull();
    EXPECT_TRUE(observer.requests.empty());

    WritePng("img/face.png", 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFF));
    CTexture* face = KestaTexture::CreateFromFile("img/face.png", FORMAT_TEXTURE32, 0);
    CSprite2D* sprite = KestaSprite::Create(12, 1, false);
    ASSERT_TRUE(face && sprite);
    // Setting the same texture twice must leave one reference for the sprite: the count is 2, one
    // from creation and one from the sprite, and not 3.
    KestaSprite::SetTexture(sprite, 0, face);
    KestaSprite::SetTexture(sprite, 0, face);
    EXPECT_EQ(face->GetRefCount(), 2u);
    const KestaRect dest{10, 20, 30, 40}, source{1, 2, 3, 4};
    KestaSprite::Begin(sprite);
    KestaSprite::DrawSquare(sprite, dest, 123.0f, &source, 0x80FF0000, 1, true);
    KestaSprite::DrawSquareRotate(sprite, dest, 5.0f, &source, 0xFF00FF00, 16384, 1, 2.0f, 3.0f, false);
    KestaSprite::End(sprite);
    Frame([&] { KestaSprite::Rendering(sprite); });
    // Detached before the next draw, which proves that a call without a recorder still works and
    // adds nothing to the list.
    KestaDrawRecord::SetRecorder(nullptr);
    KestaSprite::DrawSquare(sprite, dest, 0.0f, &source, 0, 1, false);  // not heard

    // One request each for Begin, the two squares, End and Rendering. The two SetTexture calls and
    // the null handles add none.
    ASSERT_EQ(observer.requests.size(), 5u);
    const KestaDrawKind kinds[5] = {KestaDrawKind::Begin, KestaDrawKind::Square, KestaDrawKind::SquareRotate,
                                    KestaDrawKind::End, KestaDrawKind::Render};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(observer.requests[i].kind, kinds[i]);
        EXPECT_EQ(observer.requests[i].object, sprite);
        EXPECT_EQ(observer.names[i], face->GetName());
    }
    // The third number of a KestaRect is its width, so dest.w is 30 and source.y is 2. The values
    // arrive as the caller passed them, and `stages` is the 1 given to Create.
    const KestaDrawRequest& square = observer.requests[1];
    EXPECT_EQ(square.dest.w, 30.0f);
    EXPECT_EQ(square.source.y, 2.0f);
    EXPECT_EQ(square.z, 123.0f);
    EXPECT_EQ(square.color, 0x80FF0000u);
    EXPECT_TRUE(square.flip);
    EXPECT_EQ(square.stages, 1u);
    const KestaDrawRequest& turned = observer.requests[2];
    EXPECT_EQ(turned.angle, 16384);
    EXPECT_EQ(turned.pivotX, 2.0f);
    EXPECT_EQ(turned.pivotY, 3.0f);
    // Equal to the 12 given to Create.
    EXPECT_EQ(observer.requests[4].vertices, 12u);

    // Release goes through the module; the sprite's texture reference with it.
    KestaSprite::Release(sprite);
    EXPECT_EQ(face->GetRefCount(), 1u);
    KestaTexture::Release(face);
}

TEST_F(Draw2DHandleTest, FinalizingAModuleDestroysWhatTheGameStillHolds)
{
    CTexture* face = MakeTexture(8, 8, 0xFFFFFFFF);
    CSprite2D* sprite = KestaSprite::Create(12, 1, false);
    KestaSprite::SetTexture(sprite, 0, face);
    ASSERT_EQ(face->GetRefCount(), 2u);
    EXPECT_EQ(Sprites().GetCount(), 1u);
    // The manager destroys its sprites, which drop their texture references. `sprite` dangles from
    // here on, so its end is read from the texture's count, which falls from 2 to 1.
    KestaSprite::Finalize();
    EXPECT_EQ(KestaSprite::GetManager(), nullptr);
    EXPECT_EQ(face->GetRefCount(), 1u);  // the sprite is gone
    face->Release();
    // Leaves the module running, as the test found it.
    EXPECT_TRUE(KestaSprite::Initialize());
}

// ---- In the engine's start, reset and shutdown -----------------------------------------


std::function<void()> g_main;
bool SmallWindow()
{
    Kesta::SetWindowTitle(u"2D modules test");
    Kesta::SetScreenInfo(320, 240, true);
    return true;
}
// Boot is given plain functions, which cannot capture anything. The test's lambda therefore
// travels through the global g_main, which Boot below sets first.
void RunMain() { g_main(); }

class Draw2DBootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment has to be in place before a test boots the engine.
        setenv("MIRAVETH_HEADLESS", "1", 1);
        // mkdtemp replaces the six X's in the string itself, so it needs a writable buffer, and
        // m_folder takes the name only after that succeeded.
        std::string folder = (std::filesystem::temp_directory_path() / "mv_draw2d_XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_folder = folder;
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
        Kesta::ResetEngine();
        plat::SetMessageBoxRecorder(&m_boxes);
    }
    void TearDown() override
    {
        // The engine is reset while the recorder is still set, so a message box raised by it still
        // goes to m_boxes. The recorder is then removed, because m_boxes goes away with the
        // fixture.
        Kesta::ResetEngine();
        plat::SetMessageBoxRecorder(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    int Boot(std::function<void()> main)
    {
        g_main = std::move(main);
        char name[] = "test";
        char* argv[] = {name, nullptr};
        return Kesta::Boot(1, argv, {&SmallWindow, &RunMain});
    }

private:
    std::string m_folder;
    std::vector<plat::MessageBoxRecord> m_boxes;
};

TEST_F(Draw2DBootTest, TheEngineStartsTheModulesResetsThemInOrderAndEndsThem)
{
    // Declared outside the lambda because the probes write to it during the shutdown, after the
    // lambda has returned.
    std::vector<std::string> events;
    CTexture* kept = nullptr;
    Boot([&] {
        // A failing ASSERT leaves only the lambda, not the test. `kept` is then still null, which
        // the ASSERT_NE after the shutdown catches.
        ASSERT_TRUE(Kesta::Start());
        ASSERT_NE(KestaSprite::GetManager(), nullptr);
        ASSERT_NE(KestaPrimitive2D::GetManager(), nullptr);
        ASSERT_NE(KestaLine2D::GetManager(), nullptr);
        ASSERT_NE(KestaPoint2D::GetManager(), nullptr);
        ASSERT_NE(KestaSheet::GetManager(), nullptr);
        EXPECT_TRUE(KestaSimple::IsReady());
        // Sprites made now start with the effects off (the start's settings reached none).
        CSprite2D* sprite = KestaSprite::Create(6, 1, false);
        EXPECT_FALSE(sprite->IsZoomOn() || sprite->IsPerspectiveOn());
        kept = KestaTexture::Create(8, 8, FORMAT_TEXTURE32);
        KestaSprite::SetTexture(sprite, 0, kept);
        // The third reference, after those of creation and the sprite. It keeps the texture alive
        // past the shutdown so that its count can be read there.
        kept->AddRef();
        // Probes in the reverse of the reset order, so that the order seen
        // is the device module's.
        new ResetProbe(KestaPoint2D::GetManager(), &events, "points");
        // The probes are not deleted here: they end with the managers they are attached to and
        // report it as "deleted" events.
        new ResetProbe(KestaLine2D::GetManager(), &events, "lines");
        new ResetProbe(KestaPrimitive2D::GetManager(), &events, "triangles");
        new ResetProbe(KestaSprite::GetManager(), &events, "sprites");
        Kesta3D::ResetDevice(true);
        // Every module loses its resources before the first one is reset, and both rounds go in
        // the same order.
        EXPECT_EQ(events, (std::vector<std::string>{"lost sprites", "lost triangles", "lost lines", "lost points",
                                                     "reset sprites", "reset triangles", "reset lines",
                                                     "reset points"}));
        EXPECT_TRUE(KestaSimple::IsReady());
        EXPECT_NE(sprite->GetVertexBuffer(), nullptr);
        // Drops the lost and reset events, so that the list checked after Boot holds those of the
        // shutdown alone.
        events.clear();
        // The sprite is never released: the shutdown does it.
    });
    // Sorted because the test asks only that each probe was deleted once, not in which order.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"deleted lines", "deleted points", "deleted sprites",
                                                 "deleted triangles"}));
    EXPECT_EQ(KestaSprite::GetManager(), nullptr);
    EXPECT_EQ(KestaSheet::GetManager(), nullptr);
    EXPECT_FALSE(KestaSimple::IsReady());
    // The sprite let go of the texture before the texture manager went.
    ASSERT_NE(kept, nullptr);
    // The shutdown dropped two of the three references, and the test's own is left.
    EXPECT_EQ(kept->GetRefCount(), 1u);
    kept->Release();
}

}  // namespace
