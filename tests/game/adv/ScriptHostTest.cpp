// The script host: loading talk scripts through the file system, the
// coroutine's life, the start-up scripts, the error report, the bounds a
// script runs under and the functions the host supplies for scripts.
#include "tests/engine/file/ToolRunner.h"
#include "tests/game/adv/TalkLayerFixture.h"

#include "platform/PlatRand.h"

#include <lua.hpp>

#include <cmath>

namespace {

// These tests feed small Lua scripts to the talk layer and compare three results: the text
// printed, the calls recorded by the draw layer, and the globals left in the script state.
// Start-up scripts have to be written before the layer is made, because setup runs them, while a
// talk script has to exist only before Start requests it. A script that shows a message or waits
// stays suspended across frames, so many tests check whether the talk is finished as well as what
// it did.
std::string GlobalText(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // The text is copied before the pop, since Lua may free the string once its value leaves the
    // stack. A nil or a table has no text and gives "<nil>".
    std::string out = text ? text : "<nil>";
    lua_pop(L, 1);
    return out;
}

TEST_F(TalkLayerTest, ScriptThatReturnsEndsInTheLoadingFrame)
{
    Script("talk/a.lua", "local x = 1\nreturn x");
    MakeLayer();
    EXPECT_TRUE(layer->isFinished());
    layer->requestScript("talk/a.lua");
    // The request alone already makes the talk unfinished, before any frame has loaded the script.
    EXPECT_FALSE(layer->isFinished());
    EXPECT_EQ(Start("talk/a.lua"), "");
    EXPECT_TRUE(layer->isFinished());
    EXPECT_FALSE(layer->hasCoroutine());
    EXPECT_EQ(Calls("reset").size(), 2u);  // the load's reset and the scene end's
}

// Each broken script prints its report and ends the talk in the frame that
// loaded it; the layer goes on and runs the next script.
TEST_F(TalkLayerTest, BrokenScriptsEndTheirTalkWithAReport)
{
    struct Case {
        const char* name;
        std::string text;
        // A part that the output must contain, not the whole output.
        std::string printed;
    };
    // The binary and lzss texts contain zero bytes, so they are built with explicit lengths (12
    // and 11); a plain C string would end at the first zero.
    const std::vector<Case> cases = {
        {"syntax", "x = = 1\n", "talk/bad.lua:1: unexpected symbol near '='\n"},
        {"binary", std::string("\x1bLua\x52\x00\x01\x04\x08\x04\x08\x00", 12), "attempt to load a binary chunk"},
        {"lzss", std::string("LZSS\x20\x00\x00\x00\xff\x01\x02", 11), "talk/bad.lua:1:"},
        {"runtime", "local t = nil\nt.x = 1\n", "ERROR: talk/bad.lua:2: attempt to index local 't'"},
        {"endless", "while true do end\n", "script ran more than 2000000 instructions without waiting"},
        {"memory", "local t = {}\nwhile true do t[#t + 1] = {1, 2, 3, 4} end\n", "ERROR: not enough memory"},
        {"overload", "g_ADVObject:messageNoName(1, 2, 3)\n", "No matching overload found"},
        {"string library", "local s = ('x'):rep(3)\n", "attempt to index"},
        {"io library", "io.write('x')\n", "attempt to index global 'io'"},
    };
    MakeLayer();
    // Tight bounds let the endless and memory cases fail quickly. The first number comes back in
    // the endless case's report, so the two have to be changed together.
    layer->setScriptBounds(2000000, 4u << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file and uses the same layer, so each one also shows that
        // the failure before it left the layer usable.
        Script("talk/bad.lua", c.text);
        std::string printed = Start("talk/bad.lua");
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_TRUE(layer->isFinished());
        EXPECT_FALSE(layer->hasCoroutine());
    }
    Script("talk/good.lua", "g_ADVObject:messageNoName('fine', nil)\n");
    Start("talk/good.lua");
    EXPECT_FALSE(layer->isFinished());
    EXPECT_EQ(Calls("showMessage").back(), "showMessage 0 fine 0 0");
}

TEST_F(TalkLayerTest, MissingScriptPrintsTheOpenFailure)
{
    MakeLayer();
    EXPECT_EQ(Start("talk/none.lua"), "cannot fopen talk/none.lua: No such file or directory\n");
    EXPECT_TRUE(layer->isFinished());
}

TEST_F(TalkLayerTest, ReportListsTheCallLevels)
{
    Script("talk/t.lua", "function f()\n  error('boom')\nend\nf()\n");
    MakeLayer();
    EXPECT_EQ(Start("talk/t.lua"),
              "ERROR: talk/t.lua:2: boom\n\nBacktrace:\n"
              "#1 <global> \"f\" (called at line 2 in function block between line 1..3 of talk/t.lua)\n"
              "#2 -- (called at line 4 in talk/t.lua)\n\n");

    // A level in C has no line: no " at line " part and no function block.
    Script("talk/c.lua", "local t = {1, 2}\ntable.sort(t, function(a, b) error('cmp') end)\n");
    // The comparison function fails while the C function sort is calling it, so the report has a
    // Lua level first and a C level next.
    std::string printed = Start("talk/c.lua");
    EXPECT_NE(printed.find("#1 -- (called at line 2 in function block between line 2..2 of talk/c.lua)\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("#2 <field> \"sort\" (called in [C])\n"), std::string::npos) << printed;
}

TEST_F(TalkLayerTest, StartupFailureLeavesNoStateAndEveryTalkEndsAtOnce)
{
    struct Case {
        const char* name;
        const char* lib;
        const char* regData;
        const char* printed;
    };
    // The last case fails because start-up scripts run outside a coroutine, so a wait there has
    // nothing to yield from.
    const Case cases[] = {
        {"error in regData", "", "local a = nil\na()\n", "ERROR: talk/script/regData.lua:2: attempt to call local 'a'"},
        {"syntax in lib", "x = = 1", "", "ERROR: talk/script/lib.lua:1:"},
        {"yield in lib", "g_ADVObject:wait(1)\n", "", "attempt to yield from outside a coroutine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script("talk/script/lib.lua", c.lib);
        Script("talk/script/regData.lua", c.regData);
        // Setup runs the start-up scripts and prints their report, so the capture has to begin
        // before the layer is made.
        testing::internal::CaptureStdout();
        MakeLayer();
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_FALSE(layer->hasScriptState());
        Script("talk/a.lua", "g_ADVObject:messageNoName('x', nil)\n");
        // The failure was reported during setup. Later talks end silently, without repeating it
        // and without running the script.
        EXPECT_EQ(Start("talk/a.lua"), "");
        EXPECT_TRUE(layer->isFinished());
        EXPECT_TRUE(Calls("showMessage").empty());
    }
}

TEST_F(TalkLayerTest, MissingStartupScriptIsReported)
{
    Script("talk/script/regData.lua", "");
    testing::internal::CaptureStdout();
    layer = std::make_unique<TestADVLayer>();
    layer->setup();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot fopen talk/script/lib.lua"), std::string::npos);
    EXPECT_FALSE(layer->hasScriptState());
}

TEST_F(TalkLayerTest, StartupScriptsRunInOrderBeforeTheTalk)
{
    Script("talk/script/lib.lua", "order = 'lib'\nfunction say(t) g_ADVObject:messageNoName(t, nil) end\n");
    // Appending to order raises an error while it is nil, so this script works only if lib.lua ran
    // first in the same state.
    Script("talk/script/regData.lua", "order = order .. ',regData'\n");
    Script("talk/a.lua", "say(order)\n");
    MakeLayer();
    Start("talk/a.lua");
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 lib,regData 0 0"});
}

TEST_F(TalkLayerTest, ScriptsFindTheirArchiveMembers)
{
    // The script is written under packsrc, so no loose file exists at the path requested below,
    // and only the archive can supply it.
    Script("packsrc/talk/script/scenario/p.lua", "g_ADVObject:messageNoName('packed', nil)\n");
    ASSERT_EQ(filetest::RunTool(MVPACK_PATH, {"build", P("scripts.bin"), P("packsrc")}, P("err.txt")).status, 0);
    ASSERT_TRUE(KestaFile::SetPackFile(0, "", "scripts.bin"));
    MakeLayer();
    Start("talk/script/scenario/p.lua");
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 packed 0 0"});
}

TEST_F(TalkLayerTest, HostFunctionsForScriptsWrittenFor51)
{
    // Each run adds one to loaded. The loadfile call only compiles the chunk, so running f() and
    // then dofile gives 2.
    Script("talk/other.lua", "loaded = (loaded or 0) + 1\nreturn 7\n");
    Script("talk/a.lua",
           "a, b, c = unpack({1, 2, 3})\n"
           "math.randomseed(5)\n"
           "r1 = math.random(1, 100)\n"
           "r2 = math.random()\n"
           "local f, e = loadfile('talk/other.lua')\n"
           "viaLoadfile = f()\n"
           "local g, e2 = loadfile()\n"
           "noPath = tostring(g) .. ' ' .. e2\n"
           "local h, e3 = loadfile('talk/none.lua')\n"
           "missing = e3\n"
           "viaDofile = dofile('talk/other.lua')\n"
           "local ok, e4 = pcall(dofile)\n"
           "dofileNoPath = e4\n"
           "local l, e5 = load('\\27Lua')\n"
           "binaryLoad = e5\n"
           "print('\x95\\\\', 1, nil)\n");
    MakeLayer();
    std::string printed = Start("talk/a.lua");
    // Lua receives 0x95 and two backslashes, and reads the pair as one. The string is then 0x95
    // 0x5C, one Shift-JIS character, which print writes as UTF-8 with tabs between its arguments.
    EXPECT_EQ(printed, u8"表\t1\tnil\n");
    lua_State* L = layer->scriptState();
    EXPECT_EQ(GlobalText(L, "a") + GlobalText(L, "b") + GlobalText(L, "c"), "123");
    // The same seed replays the numbers the script drew, so r1 and r2 have to be computed in the
    // script's order.
    plat::CrtSrand(5);
    // The remainder is 0 to 32766, so the fraction stays below 1 and the result lies in 1 to 100.
    // A remainder of 16383 gives 49.998, cut to 49, plus 1 makes 50.
    const double r1 = std::floor(static_cast<double>(plat::CrtRand() % 32767) / 32767.0 * 100) + 1;
    const double r2 = static_cast<double>(plat::CrtRand() % 32767) / 32767.0;
    lua_getglobal(L, "r1");
    EXPECT_EQ(lua_tonumber(L, -1), r1);
    lua_getglobal(L, "r2");
    EXPECT_EQ(lua_tonumber(L, -1), r2);
    lua_pop(L, 2);
    EXPECT_EQ(GlobalText(L, "viaLoadfile"), "7");
    EXPECT_EQ(GlobalText(L, "loaded"), "2");
    EXPECT_EQ(GlobalText(L, "viaDofile"), "7");
    // Without a path, loadfile returns nil and a message, whereas dofile raises an error, which is
    // why the script wraps only dofile in pcall.
    EXPECT_EQ(GlobalText(L, "noPath"), "nil loadfile: a path is required");
    EXPECT_EQ(GlobalText(L, "missing"), "cannot fopen talk/none.lua: No such file or directory");
    EXPECT_NE(GlobalText(L, "dofileNoPath").find("dofile: a path is required"), std::string::npos);
    EXPECT_NE(GlobalText(L, "binaryLoad").find("attempt to load a binary chunk (mode is 't')"), std::string::npos);
}

// luabind keeps its objects in userdata and needs them 16-byte aligned.
TEST(ScriptHost, UserdataIsSixteenByteAligned)
{
    ScriptHost host;
    lua_State* L = host.open();
    ASSERT_NE(L, nullptr);
    for (size_t size : {1u, 16u, 40u, 1000u}) {
        void* p = lua_newuserdata(L, size);
        // The blocks stay on the stack, so all four are alive together, and sizes 1, 40 and 1000
        // are not multiples of 16 themselves.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    }
    // Growing and shrinking keep the contents.
    lua_newtable(L);
    for (int i = 1; i <= 1000; ++i) {
        lua_pushinteger(L, i);
        lua_rawseti(L, -2, i);
    }
    lua_rawgeti(L, -1, 777);
    EXPECT_EQ(lua_tointeger(L, -1), 777);
    // Emptying the stack drops the last references to the blocks and the table, so the full
    // collection below really frees them.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The open state itself still takes memory, so the count has to stay above zero after the
    // collection.
    EXPECT_GT(host.budget().used, 0u);
}

TEST_F(TalkLayerTest, DofileMayWait)
{
    Script("talk/part.lua", "g_ADVObject:messageNoName('inner', nil)\nreturn 'back'\n");
    Script("talk/a.lua", "local r = dofile('talk/part.lua')\ng_ADVObject:messageNoName(r, nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    // The script is suspended inside the file that dofile runs. The recording draw layer reports
    // no typing, so one press resumes it, and its return value reaches the outer script as r.
    Frames(1, {ADV_KEY_DECIDE});
    EXPECT_EQ(Calls("showMessage"), (std::vector<std::string>{"showMessage 0 inner 0 0", "showMessage 0 back 0 0"}));
}

// A Shift-JIS text whose trail byte is 0x5C must be written with the byte
// doubled inside a quoted string; the message arrives as the one character.
TEST_F(TalkLayerTest, ShiftJisTrailBackslashInQuotedStrings)
{
    Script("talk/a.lua", "g_ADVObject:messageNoName(\"\x95\\\\\", nil)\n");
    MakeLayer();
    EXPECT_EQ(Start("talk/a.lua"), "");
    EXPECT_EQ(Calls("showMessage"), std::vector<std::string>{"showMessage 0 表 0 0"});
}

TEST_F(TalkLayerTest, RequestWhileWaitingDropsTheRunningScript)
{
    Script("talk/a.lua", "g_ADVObject:messageNoName('first', nil)\ng_ADVObject:messageNoName('never', nil)\n");
    Script("talk/b.lua", "g_ADVObject:messageNoName('second', nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    // Only the calls made from the second request on are of interest.
    layer->log.clear();
    Start("talk/b.lua");
    // There is one reset more than a load makes by itself, because the waiting talk is dropped
    // first. The text 'never' must not appear.
    EXPECT_EQ(layer->log,
              (std::vector<std::string>{"reset", "reset", "restoreWindow", "showMessage 0 second 0 0"}));
    EXPECT_FALSE(layer->isFinished());
}

TEST_F(TalkLayerTest, ReloadKeyRebuildsTheStateAndReloadsTheScript)
{
    // The count tells a new state from a reused one: it would reach 2 if the globals survived the
    // reload, and starts again at 1 if they did not.
    Script("talk/script/lib.lua", "count = (count or 0) + 1\n");
    Script("talk/a.lua", "g_ADVObject:messageNoName(tostring(count), nil)\n");
    MakeLayer();
    Start("talk/a.lua");
    layer->scriptState();
    Frames(1, {ADV_KEY_RELOAD});
    EXPECT_EQ(Calls("showMessage"), (std::vector<std::string>{"showMessage 0 1 0 0", "showMessage 0 1 0 0"}));
    EXPECT_FALSE(layer->isFinished());
}

}  // namespace
