// What talk scripts see: the classes and the "ADV" commands, their
// argument conventions and their errors.
#include "tests/game/adv/TalkLayerFixture.h"

#include "game/adv/ImageDrawObject.h"

#include <lua.hpp>

namespace {

// Runs short Lua scripts against a recording talk layer and checks what they print, what the layer
// records and what state they leave. Run() makes the layer on first use, registers two characters,
// writes the script and lets Start() play one frame, after which the script has ended, failed or
// is still held by a wait or a message. Later scripts of the same test go to the same layer.
// Results come back as captured output, as the layer's log and members, and as Lua globals that a
// script sets for the test to read from the script state.
class ScriptInterfaceTest : public TalkLayerTest {
protected:
    // Runs `text` as a talk script with "ann" and "bob" registered; returns
    // what it printed.
    std::string Run(const std::string& text)
    {
        // A test may make the layer itself first, or call Run() many times; the one layer then
        // serves them all until TearDown() drops it.
        if (!layer) {
            MakeLayer();
        }
        layer->registerChara({"ann", "<tume>Ann</tume>", ""});
        layer->registerChara({"bob", "<tume>Bob</tume>", ""});
        Script("talk/t.lua", text);
        // Cleared after registration, so the log holds only what the request and the first frame
        // record.
        layer->log.clear();
        return Start("talk/t.lua");
    }

    // Leaves the Lua stack as it found it. lua_tonumber gives 0 for nil and for booleans, so
    // scripts must store a number for the result to mean anything.
    double Number(const char* name)
    {
        lua_State* L = layer->scriptState();
        lua_getglobal(L, name);
        double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
};

// Position 3 is accepted and 4 refused by each command tried with them, and negative numbers are
// refused as well.
TEST_F(ScriptInterfaceTest, PositionsZeroToTheCountAreValid)
{
    struct Case {
        const char* name;
        const char* call;
        const char* error;  // null: accepted
    };
    // The message quotes the position after its conversion to an integer: 1e300 is reported as
    // 2147483647, the largest 32-bit value. The last case calls a method on the returned object,
    // so it also fails if position 0 yields nil.
    const Case cases[] = {
        {"active 3", "g_ADVObject:active('ann', 3, nil)", nullptr},
        {"active 4", "g_ADVObject:active('ann', 4, nil)", u8"ポジション番号が不正です: 4"},
        {"inactive -1", "g_ADVObject:inactive('ann', -1, nil)", u8"ポジション番号が不正です: -1"},
        {"messageNoName 3", "g_ADVObject:messageNoName('x', 3)", nullptr},
        {"messageNoName 4", "g_ADVObject:messageNoName('x', 4)", u8"ポジション番号が不正です: 4"},
        {"messageNoName huge", "g_ADVObject:messageNoName('x', 1e300)", u8"ポジション番号が不正です: 2147483647"},
        {"getCharDrawObjByPos 4", "g_ADVObject:getCharDrawObjByPos(4)", u8"ポジション番号が不正です: 4"},
        {"getCharDrawObjByPos -7", "g_ADVObject:getCharDrawObjByPos(-7)", u8"ポジション番号が不正です: -7"},
        {"getCharDrawObjByPos 0", "g_ADVObject:getCharDrawObjByPos(0):SetAlpha(3)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait holds an accepted script open past its first frame, which is how isFinished()
        // tells acceptance from an error: an error ends the script before the wait is reached.
        std::string printed = Run(std::string(c.call) + "\ng_ADVObject:wait(1)\n");
        if (c.error) {
            // rfind with start 0 matches only at the beginning, so this is a prefix test; the
            // backtrace lines themselves are left open.
            EXPECT_EQ(printed.rfind(std::string("ERROR: ") + c.error + "\n\nBacktrace:\n", 0), 0u) << printed;
            EXPECT_TRUE(layer->isFinished());
        } else {
            EXPECT_EQ(printed, "");
            EXPECT_FALSE(layer->isFinished());
        }
    }
}

TEST_F(ScriptInterfaceTest, CharacterErrors)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // Being registered and being placed are separate: Run() registers ann but no case places her,
    // so speaking, or activating her with a nil position, fails. For zed even the valid position 0
    // does not help, as the key is unknown.
    const Case cases[] = {
        {"g_ADVObject:message('ann', 'hi', nil)", u8"キャラが設置されていません: ann"},
        {"g_ADVObject:active('ann', nil, nil)", u8"キャラが設置されていません: ann"},
        {"g_ADVObject:active('zed', 0, nil)", u8"キャラが登録されていません: zed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        std::string printed = Run(c.call);
        EXPECT_EQ(printed.rfind(std::string("ERROR: ") + c.error + "\n", 0), 0u) << printed;
        EXPECT_TRUE(layer->isFinished());
    }
}

// Operators on bound objects: a plain value on the left used to abort the
// program inside the binding library; every form ends the script with an
// error, as any other script error does.
TEST_F(ScriptInterfaceTest, OperatorsOnBoundObjectsAreScriptErrors)
{
    struct Case {
        const char* expression;
        const char* error;  // the start of the printed error
    };
    // With a plain value on the left, Lua's own message is expected word for word; with the bound
    // object on the left, only the fact of an error is fixed.
    const Case cases[] = {
        {"2 * e", "ERROR: talk/t.lua:2: attempt to perform arithmetic on a userdata value"},
        {"2 ^ g_ADVObject", "ERROR: talk/t.lua:2: attempt to perform arithmetic on a userdata value"},
        {"'x' .. e", "ERROR: talk/t.lua:2: attempt to concatenate a userdata value"},
        {"1 < e", "ERROR: talk/t.lua:2: attempt to compare number with userdata"},
        {"2 <= CADVPoint(1, 2)", "ERROR: talk/t.lua:2: attempt to compare number with userdata"},
        {"e * 2", "ERROR: "},
        {"e .. 'x'", "ERROR: "},
        {"-e", "ERROR: "},
        {"e + g_ADVObject:drawImage(3, 'x.png', CADVPoint(1, 2), CADVRect(0, 0, 8, 8), false)", "ERROR: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The expression stands on the script's second line, which is where the ":2:" in the
        // expected errors comes from.
        std::string printed = Run(std::string("local e = DrawEffect(1)\nlocal v = ") + c.expression +
                                  "\ng_ADVObject:wait(1)\n");
        EXPECT_EQ(printed.rfind(c.error, 0), 0u) << printed;
        EXPECT_TRUE(layer->isFinished());
    }
    // Comparing bound objects for identity still works.
    EXPECT_EQ(Run("local e = DrawEffect(1)\nsame = (e == e) and 1 or 0\ng_ADVObject:wait(1)\n"), "");
    // The script turns the comparison into 1 or 0 because Number() would read a Lua boolean as 0
    // either way.
    EXPECT_EQ(Number("same"), 1);
}

TEST_F(ScriptInterfaceTest, ArgumentConventions)
{
    struct Case {
        const char* name;
        const char* call;
        bool accepted;
    };
    // An optional argument may be nil but must still be passed. Required ones are matched strictly
    // by type: 1 is no bool, and '3' is no integer although Lua itself would convert it. An
    // optional integer lets even 'x' through.
    const Case cases[] = {
        {"all passed", "g_ADVObject:active('ann', 0, nil)", true},
        {"optional left out", "g_ADVObject:active('ann', 0)", false},
        {"number for a key", "g_ADVObject:active(1, 0, nil)", false},
        {"number for a bool", "g_ADVObject:setMirror(0, 1)", false},
        {"bool", "g_ADVObject:setMirror(0, true)", true},
        {"string for an int", "g_ADVObject:drawBG('3')", false},
        {"string for an optional int", "g_ADVObject:active('ann', 0, 'x')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed = Run(std::string(c.call) + "\ng_ADVObject:wait(1)\n");
        // Both sides are booleans, so one comparison covers accepted and refused calls.
        EXPECT_EQ(printed.find("No matching overload found") == std::string::npos, c.accepted) << printed;
        EXPECT_EQ(layer->isFinished(), !c.accepted);
    }
    // A present non-number optional integer reads as 0.
    Run("g_ADVObject:active('bob', 2, {})\ng_ADVObject:wait(1)\n");
    EXPECT_EQ(layer->positions()[2].face, 0);
    Run("g_ADVObject:active('bob', 2, 5.9)\ng_ADVObject:wait(1)\n");
    // The fraction is cut off, not rounded: 5.9 becomes face 5.
    EXPECT_EQ(layer->positions()[2].face, 5);
}

TEST_F(ScriptInterfaceTest, SpokenMessagesMakeTheSpeakerActive)
{
    Run("g_ADVObject:active('ann', 1, 2)\n"
        "g_ADVObject:inactive('bob', 3, nil)\n"
        "g_ADVObject:messageWithVoice('bob', 'yo', 7, nil)\n");
    // The old speaker goes inactive before the new one goes active, and the message comes last.
    // charaAppear ends in 1 for ann, placed by active, and in 0 for bob, placed by inactive.
    EXPECT_EQ(layer->log, (std::vector<std::string>{"reset", "restoreWindow", "charaAppear 1 1", "charaAppear 3 0",
                                                    "charaInactive 1", "charaActive 3", "showMessage 3 yo 0 14"}));
    // Only one message has been shown so far, so the front entry is bob's.
    const auto& entry = layer->messageLog().front();
    EXPECT_EQ(entry.speakerName, "<tume>Bob</tume>");
    EXPECT_EQ(entry.speakerKey, "bob");
    // Both nil faces, at placing and at speaking, leave bob with face 0.
    EXPECT_EQ(entry.face, 0);
    EXPECT_EQ(entry.logFlag, 100);
    EXPECT_EQ(entry.voice, 7);
    EXPECT_FALSE(layer->positions()[1].active);
    EXPECT_TRUE(layer->positions()[3].active);

    // A new face makes the speaker appear anew at its place.
    layer->log.clear();
    layer->message("bob", "again", 4);
    // Bob is already active, so he reappears with a final 1 and no charaInactive or charaActive
    // line is recorded.
    EXPECT_EQ(layer->log, (std::vector<std::string>{"charaRemove 3", "charaAppear 3 1", "showMessage 3 again 4 0"}));
    EXPECT_EQ(layer->positions()[3].face, 4);

    // A message without a name makes the active speaker inactive.
    layer->log.clear();
    layer->messageNoName("narration", boost::none);
    // With no position given, the message is shown at 0.
    EXPECT_EQ(layer->log, (std::vector<std::string>{"charaInactive 3", "showMessage 0 narration 0 0"}));
}

TEST_F(ScriptInterfaceTest, PlacingOverAnotherCharacterRemovesIt)
{
    Run("g_ADVObject:active('ann', 2, nil)\n"
        "g_ADVObject:active('bob', 2, 1)\n"
        "g_ADVObject:wait(1)\n");
    EXPECT_EQ(layer->positions()[2].key, "bob");
    EXPECT_EQ(layer->positions()[2].previousKey, "ann");
    // Just one removal, that of ann, when bob takes her place.
    EXPECT_EQ(Calls("charaRemove"), std::vector<std::string>{"charaRemove 2"});
    layer->deleteChara("bob");
    EXPECT_FALSE(layer->positions()[2].used);
    layer->log.clear();
    layer->deleteAllChara();
    // Four removals are recorded although nobody is placed any more, so empty positions are
    // cleared too.
    EXPECT_EQ(Calls("charaRemove").size(), 4u);
}

TEST_F(ScriptInterfaceTest, ImagesAreCachedByNormalisedPath)
{
    // After C++ and Lua escaping, the second path holds a single backslash; it must give the same
    // handle as the first.
    Run("h1 = g_ADVObject:CreateImage('a/b.png')\n"
        "h2 = g_ADVObject:CreateImage('a\\\\b.png')\n"
        "h3 = g_ADVObject:CreateImage('a/c.png')\n"
        "g_ADVObject:ReleaseImage(h1)\n"
        "g_ADVObject:createCache('a/c.png')\n"
        "same = h1 == h2\n"
        "other = h1 ~= h3\n"
        "kind = type(h1)\n");
    lua_State* L = layer->scriptState();
    lua_getglobal(L, "same");
    lua_getglobal(L, "other");
    lua_getglobal(L, "kind");
    // Three values were pushed in order, so -3 is same, -2 is other and -1 is kind.
    EXPECT_TRUE(lua_toboolean(L, -3));
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_STREQ(lua_tostring(L, -1), "userdata");
    lua_pop(L, 3);
    // Four requests, three CreateImage and one createCache, cause two loads: the backslash path
    // and the createCache call both find their image already cached.
    EXPECT_EQ(layer->textures->loads, (std::vector<std::string>{"a/b.png", "a/c.png"}));
}

TEST_F(ScriptInterfaceTest, DrawImageAndItsSourceRectangle)
{
    // SetSrcRect() without an argument hands back the image's own rectangle, so the later writes
    // to src change the image without being set again.
    Run("local r = CADVRect()\n"
        "r:set(1, 2, 10, 20, 2)\n"
        "img = g_ADVObject:drawImage(5, 'x.png', CADVPoint(3, 4), r, true)\n"
        "local src = img:SetSrcRect()\n"
        "src.Sx = 7\n"
        "src.p.Px = 9\n"
        "img:SetColor('0x80FF0000')\n"
        "alpha = img:GetAlpha()\n"
        "local e = DrawEffect()\n"
        "e:move(0, 10, 5, 5, 0)\n"
        "img:SetDrawEffect(e)\n"
        "right, left = eDir.right, eDir.left\n"
        "g_ADVObject:wait(1)\n");
    // A script error would have finished the layer; stop here, since the rest reads what the
    // script made.
    ASSERT_FALSE(layer->isFinished());
    auto entries = layer->container()->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, 5);
    auto* image = dynamic_cast<ImageDrawObject*>(entries[0].second.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->SetSrcRect().Sx, 7.0f);
    // Still the value computed by r:set(), which shows that writing Sx left Sy alone.
    EXPECT_EQ(image->SetSrcRect().Sy, 40.0f);
    // The script's Px is the C++ member x.
    EXPECT_EQ(image->SetSrcRect().p.x, 9.0f);
    EXPECT_EQ(image->GetPosition().x, 3.0f);
    EXPECT_TRUE(image->mirror());
    EXPECT_EQ(image->GetColor(), 0x80FF0000u);
    // The alpha is the top byte of the colour 0x80FF0000.
    EXPECT_EQ(Number("alpha"), 0x80);
    EXPECT_EQ(image->effectList().size(), 1u);
    EXPECT_EQ(Number("right"), 0);
    EXPECT_EQ(Number("left"), 1);
}

TEST_F(ScriptInterfaceTest, RegCharaFolderDisplayNameAndGlobal)
{
    // The third file serves owl, whose empty folder makes the path a bare setting.xml.
    for (const char* file : {"talk/chara/cat/setting.xml", "talk/chara/dog/setting.xml", "setting.xml"}) {
        Script(file, "<talk/>");
    }
    // regChara also defines a global named after the key: active(cat, ...) is written without
    // quotes.
    Run("g_ADVObject:regChara('cat', 'talk/chara/cat', 'Kitty')\n"
        "g_ADVObject:regChara('dog', 'talk/chara/dog\\\\', 'Rex')\n"
        "g_ADVObject:regChara('owl', '', 'Hoo')\n"
        "g_ADVObject:active(cat, 0, nil)\n"
        "g_ADVObject:wait(1)\n");
    EXPECT_FALSE(layer->isFinished());
    EXPECT_EQ(layer->findChara("cat").displayName, "<tume>Kitty</tume>");
    // A slash is added when the folder lacks a closing separator. Dog's folder already ends in a
    // backslash and is kept, and owl's empty one stays empty.
    EXPECT_EQ(layer->findChara("cat").folder, "talk/chara/cat/");
    EXPECT_EQ(layer->findChara("dog").folder, "talk/chara/dog\\");
    EXPECT_EQ(layer->findChara("owl").folder, "");
    EXPECT_EQ(layer->positions()[0].key, "cat");
    ASSERT_TRUE(layer->getCharaAtPosition(0));
    EXPECT_EQ(layer->getCharaAtPosition(0)->name, "cat");
    // An empty position and one out of range both give null here, without an error.
    EXPECT_FALSE(layer->getCharaAtPosition(1));
    EXPECT_FALSE(layer->getCharaAtPosition(99));
}

TEST_F(ScriptInterfaceTest, CommandsWhileFastForwarding)
{
    // The first message holds the script in its opening frame, so all later commands run in the
    // frame that has the fast-forward key down.
    Script("talk/t.lua",
           "g_ADVObject:messageNoName('start', nil)\n"
           "g_ADVObject:active('ann', 0, nil)\n"
           "g_ADVObject:drawBG(2)\n"
           "g_ADVObject:setMirror(0, true)\n"
           "g_ADVObject:playSE(4)\n"
           "g_ADVObject:setAutoMode(true, 9, nil, nil)\n"
           "cw = 0\n"
           "g_ADVObject:regChara('eve', 'f', 'Eve')\n"
           "obj = g_ADVObject:getCharDrawObjByPos(99)\n"
           "count = obj:GetCount()\n"
           "sel = g_ADVObject:getSelectResult()\n");
    // Eve's folder has only old_setting.xml, and regChara must still register her from it.
    Script("f/old_setting.xml", "<talk/>");
    MakeLayer();
    layer->registerChara({"ann", "<tume>Ann</tume>", ""});
    Start("talk/t.lua");
    layer->log.clear();
    std::string printed = Frames(1, {ADV_KEY_FAST_FORWARD});
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(layer->isFinished());
    // None of the placing, background, mirror or sound commands leaves a line in the log.
    EXPECT_EQ(layer->log, std::vector<std::string>{"reset"});
    EXPECT_EQ(Number("sel"), 0);
    // Position 99 raises no error while fast-forwarding; the script gets an object whose
    // GetCount() is 0.
    EXPECT_EQ(Number("count"), 0);
    EXPECT_NO_THROW(layer->findChara("eve"));  // regChara runs
    EXPECT_EQ(layer->settings().characterWait, 4);  // restored by the scene end
}

}  // namespace
