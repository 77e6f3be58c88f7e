// The full-screen talk layer over stand-in physical layers: fake texture
// handles, fixed font metrics and talk keys from a stand-in keyboard, with
// its scripts and fixture characters written into a scratch program folder.
#pragma once

#include "game/adv/OrvaneADV.h"
#include "tests/engine/file/FileSystemTest.h"
#include "tests/game/adv/RecordingADVLayer.h"
#include "tests/game/adv/StubFontLayer.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

class TestOrvaneADV : public OrvaneADV {
public:
    explicit TestOrvaneADV(std::shared_ptr<FakeInputLayer> keys)
        : OrvaneADV(std::make_shared<FakeTextureLayer>(), std::make_shared<StubFontLayer>(),
                    TestADVLayer::MakeInput(keys)),
          keyboard(std::move(keys))
    {
    }
    using ADVLayer::addLogEntry;

    // Scripts get "probe()", which keeps what the draw layer hands out for
    // position 1 at that moment.
    void registerScript() override
    {
        OrvaneADV::registerScript();
        lua_State* L = scriptState();
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &Probe, 1);
        lua_setglobal(L, "probe");
    }
    static int Probe(lua_State* L)
    {
        auto* self = static_cast<TestOrvaneADV*>(lua_touserdata(L, lua_upvalueindex(1)));
        self->probes.push_back(self->drawLayer()->getCharaDrawObject(1));
        return 0;
    }
    std::vector<std::shared_ptr<IDrawObject>> probes;

    FakeTextureLayer& textures() { return static_cast<FakeTextureLayer&>(*container()->drawLayer()); }

    void frame(const std::set<int>& talkKeys = {})
    {
        HoldTalkKeys(*keyboard, talkKeys);
        update();
    }

    std::shared_ptr<FakeInputLayer> keyboard;
};

// An old-format sheet of 100 x 200 pictures, centre line at x 30, two a row.
inline std::string OldFormatImage(const std::string& name, int faces)
{
    return "<image><name>" + name + "</name><ext>png</ext><width>100</width><height>200</height>"
           "<center_x>30</center_x><side_face_num>2</side_face_num><face_num>" +
           std::to_string(faces) + "</face_num></image>";
}

class OrvaneTalkTest : public filetest::FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        KestaFile::SetPackFile(0, "", "scripts.bin");
        Script("chara/o/old_setting.xml", "<talk>" + OldFormatImage("o", 4) + "</talk>");
    }
    void TearDown() override
    {
        layer.reset();
        FileSystemTest::TearDown();
    }

    void Script(const std::string& path, const std::string& text) { filetest::WriteFile(P(path), filetest::B(text)); }

    TestOrvaneADV& MakeLayer()
    {
        for (const char* startup : {"talk/script/lib.lua", "talk/script/regData.lua"})
            if (access(P(startup).c_str(), F_OK) != 0)
                Script(startup, "");
        layer = std::make_unique<TestOrvaneADV>(std::make_shared<FakeInputLayer>());
        layer->setup();
        return *layer;
    }

    OrvaneADVDrawLayer& Draw() { return *layer->drawLayer(); }
    DrawFunctionLayer& Container() { return *layer->container(); }

    int32_t PriorityOf(const std::shared_ptr<IDrawObject>& object) { return PriorityIn(Container(), object); }

    std::unique_ptr<TestOrvaneADV> layer;
};
