/*
 * Checks how managers count device references, keep their objects in a list and pass device events
 * on. A fake device counts references in a plain field, and each Recorder appends a line to the
 * fixture's event vector when it is lost, reset or destroyed, so a test can compare a whole
 * history in order. Objects are made with new and handed to a manager's list: they go either by
 * their own Release or when the manager is torn down.
 */
#include "engine/core/CBaseMgr.h"
#include "engine/core/CDeviceObject.h"
#include "engine/core/CDeviceObjectMgr.h"
#include "engine/gfx/Kesta3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Release lowers the count without deleting, so the device can be a plain fixture member and be
// inspected after a manager lets go. The count starts at 1 for the fixture itself.
class FakeDevice : public IKestaDevice {
public:
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    void* GetFocusWindow() override { return &window; }

    uint32_t refs = 1;
    int window = 0;
};

// A device object that records what happens to it.
class Recorder : public CDeviceObject {
public:
    // Passing the manager to the base constructor is what puts the object in its list; the tests
    // make no separate insert call.
    Recorder(CBaseMgr* manager, std::vector<std::string>& events, const char* name)
        : CDeviceObject(manager), m_events(events)
    {
        SetName(name);
    }
    // The name is still readable here because the base part is destroyed after this body.
    ~Recorder() override { m_events.push_back(std::string("destroy ") + GetName()); }
    void OnLostDevice() override { m_events.push_back(std::string("lost ") + GetName()); }
    void OnResetDevice() override { m_events.push_back(std::string("reset ") + GetName()); }

private:
    std::vector<std::string>& m_events;
};

class ManagerTest : public ::testing::Test {
protected:
    Recorder* Make(CBaseMgr* manager, const char* name) { return new Recorder(manager, m_events, name); }

    FakeDevice m_device;
    std::vector<std::string> m_events;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(ManagerTest, HoldsTheDeviceForItsLifetime)
{
    {
        CBaseMgr manager(&m_device);
        // 1 for the fixture plus 1 for the manager.
        EXPECT_EQ(m_device.refs, 2u);
        EXPECT_EQ(manager.GetDevicePointer(), &m_device);
        // GetDevicePointer lends the device: the count stays at 2, so the caller has nothing to
        // release.
        EXPECT_EQ(m_device.refs, 2u);

        IKestaDevice* device = nullptr;
        EXPECT_TRUE(manager.GetDevice(&device));
        EXPECT_EQ(device, &m_device);
        // GetDevice adds a reference, 2 to 3, which the caller must give back.
        EXPECT_EQ(m_device.refs, 3u);
        device->Release();
        EXPECT_EQ(manager.GetFocusWindow(), &m_device.window);
    }
    EXPECT_EQ(m_device.refs, 1u);

    CBaseMgr none(nullptr);
    // Starts non-null so that the check below proves the failing call writes null.
    IKestaDevice* device = &m_device;
    EXPECT_FALSE(none.GetDevice(&device));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(none.GetFocusWindow(), nullptr);
}

TEST_F(ManagerTest, ObjectsJoinInCreationOrderAndHoldTheManager)
{
    auto manager = std::make_unique<CDeviceObjectMgr>(&m_device);
    Recorder* a = Make(manager.get(), "a");
    Recorder* b = Make(manager.get(), "b");
    EXPECT_EQ(manager->GetCount(), 2u);
    EXPECT_EQ(manager->GetTop(), a);
    EXPECT_EQ(CBaseList::GetNext(a), b);
    // The manager's own reference plus one from each of its two objects.
    EXPECT_EQ(manager->GetRefCount(), 3u);
    EXPECT_EQ(a->GetManager(), manager.get());
    EXPECT_EQ(a->GetDevice(), &m_device);
    EXPECT_EQ(a->GetFocusWindow(), &m_device.window);

    a->Release();
    EXPECT_EQ(manager->GetCount(), 1u);
    EXPECT_EQ(manager->GetTop(), b);
    EXPECT_EQ(manager->GetRefCount(), 2u);
    b->Release();
    EXPECT_EQ(manager->GetCount(), 0u);
    EXPECT_EQ(manager->GetRefCount(), 1u);
    EXPECT_EQ(m_events, (Events{"destroy a", "destroy b"}));
}

TEST_F(ManagerTest, DeviceLossAndResetReachEveryObjectOnceInCreationOrder)
{
    CDeviceObjectMgr manager(&m_device);
    for (const char* name : {"a", "b", "c"})
        Make(&manager, name);
    manager.OnLostDevice();
    manager.OnResetDevice();
    // Compared while the manager is still alive, so no destroy lines are in the record yet.
    EXPECT_EQ(m_events, (Events{"lost a", "lost b", "lost c", "reset a", "reset b", "reset c"}));
}

TEST_F(ManagerTest, PlainManagerPassesNoDeviceLossOn)
{
    CBaseMgr manager(&m_device);
    Make(&manager, "font");
    manager.OnLostDevice();
    manager.OnResetDevice();
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ManagerTest, TeardownReleasesEachObjectOnceInListOrder)
{
    auto manager = std::make_unique<CDeviceObjectMgr>(&m_device);
    for (const char* name : {"a", "b", "c"})
        Make(manager.get(), name);
    manager.reset();
    EXPECT_EQ(m_events, (Events{"destroy a", "destroy b", "destroy c"}));
    EXPECT_EQ(m_device.refs, 1u);
}

TEST_F(ManagerTest, ObjectThatOutlivesItsManagerIsDetached)
{
    auto manager = std::make_unique<CDeviceObjectMgr>(&m_device);
    Make(manager.get(), "a");
    Recorder* kept = Make(manager.get(), "kept");
    Make(manager.get(), "c");
    // Raises the count to 2. Teardown takes one back, which leaves 1 and keeps the object alive
    // while its neighbours go.
    kept->AddRef();

    manager.reset();
    EXPECT_EQ(m_events, (Events{"destroy a", "destroy c"}));
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_EQ(kept->GetManager(), nullptr);
    EXPECT_EQ(kept->GetDevice(), nullptr);
    EXPECT_EQ(kept->GetFocusWindow(), nullptr);

    // Its last release must not touch the freed manager (the sanitizer build
    // reports it if it does).
    kept->Release();
    EXPECT_EQ(m_events.back(), "destroy kept");
}

TEST_F(ManagerTest, ErrorStringGivesTheDeviceTextInItsOwnBuffer)
{
    CDeviceObjectMgr manager(&m_device);
    Recorder* object = Make(&manager, "a");

    // Copied into a string, since the later call with another code may overwrite the module's
    // buffer.
    const std::string deviceLost = Kesta3D::GetErrorString(plat::GFXERR_DEVICELOST);
    const char* text = object->GetErrorString(static_cast<plat::Result>(0x88760868u));
    EXPECT_EQ(std::string(text), deviceLost);
    // The device module's own buffer changing does not change this one.
    Kesta3D::GetErrorString(plat::GFXERR_INVALIDCALL);
    EXPECT_EQ(std::string(text), deviceLost);

    EXPECT_STREQ(object->GetErrorString(0x12345678), "未知のエラー。");
    object->Release();
}
