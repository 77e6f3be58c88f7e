// KestaInput: key names, axis scaling and the data formats on their own;
// then the module in a running engine (a small game on the harness), fed
// through the platform's injected devices as a player's input would be.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaLog.h"
#include "engine/input/KestaInput.h"
#include "platform/PlatText.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The unknown rows cover three kinds of code: gaps between named keys (0x54, 0x55, 0x59, 0x63),
// byte values at the ends without a name (0, 0xEE, 0xFF), and numbers that do not fit a byte (-1,
// 256, INT_MIN). The last kind means a code has to be checked against both ends of the range, not
// only the upper one.
TEST(KestaKeyName, NamesComeFromTheKeyTableAndEverythingElseIsUnknown)
{
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0xC8, "UP"},         {0x01, "ESCAPE"},      {0x02, "1"},          {0x0B, "0"},
        {0x0E, "BACK"},       {0x1D, "LCONTROL"},    {0x2C, "Z"},          {0x39, "SPACE"},
        {0x47, "NUMPAD7"},    {0x56, "OEM_102"},     {0x64, "F13"},        {0x70, "KANA"},
        {0x79, "CONVERT"},    {0x7B, "NOCONVERT"},   {0x7D, "YEN"},        {0x90, "PREVTRACK"},
        {0x9C, "NUMPADENTER"}, {0xB7, "SYSRQ"},      {0xB8, "RMENU"},      {0xC9, "PRIOR"},
        {0xDB, "LWIN"},       {0xED, "MEDIASELECT"},
        {0x54, "unknown"},    {0x55, "unknown"},     {0x59, "unknown"},    {0x63, "unknown"},
        {0, "unknown"},       {0xEE, "unknown"},     {0xFF, "unknown"},    {-1, "unknown"},
        {256, "unknown"},     {INT_MIN, "unknown"},
    };
    // EXPECT_STREQ compares characters and fails on a null pointer, so an unknown code must still
    // yield a readable string.
    for (const auto& c : cases)
        EXPECT_STREQ(GetKeyName(c.code), c.name) << "code " << c.code;
}

// The expected values follow (value - centre) * 65535 / halfRange, cut towards zero: a value of 0
// about 32767 gives -32767 * 65535 / 32768 = -65533.00003, hence -65533 and not -65535. A result
// whose size is below 3276 becomes 0, one beyond 65535 is held at 65535 with its sign, and a half
// range of zero or less gives 0.
TEST(KestaInputScale, AxesScaleToTheirHalfRangeWithADeadZone)
{
    const struct {
        int32_t value, centre, halfRange, scaled;
    } cases[] = {
        {32767, 32767, 32768, 0},            // at the centre
        {65535, 32767, 32768, 65535},        // at the maximum of 0..65535
        {0, 32767, 32768, -65533},           // at the minimum
        {3275, 0, 65535, 0},                 // scales to 3275: inside the dead zone
        {3276, 0, 65535, 3276},              // scales to 3276: passes
        {-3275, 0, 65535, 0},
        {-3276, 0, 65535, -3276},
        {INT_MAX, 0, INT_MAX, 65535},        // a 32-bit range does not overflow
        {INT_MIN, 0, INT_MAX, -65535},
        {INT_MAX, INT_MIN, 1, 65535},        // far outside the range: kept at the end of the scale
        {INT_MIN, INT_MAX, 1, -65535},
        {123, 5, 0, 0},                      // a range of one value: nothing to divide by
        {123, 5, -10, 0},
    };
    // For INT_MAX about INT_MIN the difference alone is 4294967295, and INT_MAX * 65535 is about
    // 1.4e14, so both the subtraction and the product need more than 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(KestaInput::ScaleAxis(c.value, c.centre, c.halfRange), c.scaled)
            << c.value << " about " << c.centre << " over " << c.halfRange;
}

// The 168 bytes add up as 24 axes of 4 bytes (0 to 95), 2 sliders of 4 (96 to 103), 4 hats of 4
// (104 to 119) and 48 button bytes (120 to 167). There are more objects than places because eight
// slider objects share two places: 24 + 8 + 4 + 48 = 84.
TEST(KestaInputFormat, PadFormatCoversTheWholePadState)
{
    const plat::InputDataFormat& f = KestaInput::PadFormat();
    EXPECT_EQ(f.objectSize, 16u);
    EXPECT_EQ(f.dataSize, 168u);
    EXPECT_EQ(f.flags, plat::INPUT_DF_ABSAXIS);
    // Stops the test on a wrong count, since the checks below index the table up to object 83.
    ASSERT_EQ(f.objectCount, 84u);
    const plat::InputObjectFormat* o = f.objects;
    // Axes: position X at 0, then Y...; velocity X at 24; force Rz at 92.
    EXPECT_EQ(o[0].guid, plat::INPUT_GUID_XAXIS);
    // Taken from the struct itself, so the test fails if the axes move inside KestaPadState while
    // the format stays as it was.
    EXPECT_EQ(o[0].offset, offsetof(KestaPadState, axes));
    EXPECT_EQ(o[0].flags, plat::INPUT_ASPECT_POSITION);
    EXPECT_EQ(o[5].guid, plat::INPUT_GUID_RZAXIS);
    // Six axes make one aspect, so object 6 begins the second group at 6 * 4 = 24, and object 23
    // closes the fourth at 23 * 4 = 92.
    EXPECT_EQ(o[6].offset, 24u);
    EXPECT_EQ(o[6].flags, plat::INPUT_ASPECT_VELOCITY);
    EXPECT_EQ(o[23].offset, 92u);
    EXPECT_EQ(o[23].flags, plat::INPUT_ASPECT_FORCE);
    // Sliders: two places shared by the four aspects.
    for (int i = 24; i < 32; ++i) {
        EXPECT_EQ(o[i].guid, plat::INPUT_GUID_SLIDER);
        // Objects 24, 26, 28 and 30 all write to the first slider's place, the odd ones to the
        // second.
        EXPECT_EQ(o[i].offset, i % 2 == 0 ? 96u : 100u);
    }
    EXPECT_EQ(o[31].flags, plat::INPUT_ASPECT_FORCE);
    for (int i = 32; i < 36; ++i) {
        EXPECT_EQ(o[i].guid, plat::INPUT_GUID_POV);
        EXPECT_EQ(o[i].offset, 104u + 4u * static_cast<uint32_t>(i - 32));
    }
    for (int i = 36; i < 84; ++i) {
        EXPECT_EQ(o[i].guid, plat::INPUT_GUID_BUTTON);
        // A button takes one byte where a hat takes four: object 36 lies at 120 and object 83 at
        // 167, the last byte of the state.
        EXPECT_EQ(o[i].offset, 120u + static_cast<uint32_t>(i - 36));
    }
    // The optional flag lets a pad with fewer objects take the format; pads in the tests below
    // with 2 axes, 8 buttons and 1 hat still have to open.
    for (uint32_t i = 0; i < f.objectCount; ++i)
        EXPECT_NE(o[i].type & plat::INPUT_OBJ_OPTIONAL, 0u) << i;
}

// Object i stands for key code i and writes to byte i, so the keyboard state can be indexed
// directly with a key code.
TEST(KestaInputFormat, KeyboardFormatIsOneByteForEachKeyCode)
{
    const plat::InputDataFormat& f = KestaInput::KeyboardFormat();
    EXPECT_EQ(f.dataSize, 256u);
    EXPECT_EQ(f.flags, plat::INPUT_DF_RELAXIS);
    ASSERT_EQ(f.objectCount, 256u);
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(f.objects[i].guid, plat::INPUT_GUID_KEY);
        EXPECT_EQ(f.objects[i].offset, i);
        // The type packs three things into one value: the kind of object, the optional flag and
        // the instance number. The instance ties the entry to one particular key instead of to
        // whichever key comes next.
        EXPECT_EQ(f.objects[i].type, plat::INPUT_OBJ_BUTTON | plat::INPUT_OBJ_OPTIONAL | plat::InputInstance(i));
    }
}

// ---- The module in a running engine -----------------------------------------------------

struct GameSettings {
    uint32_t options = Kesta::USE_INPUT;
    std::string logPath;
    bool started = false;
};
// The harness is given plain function pointers without arguments, so a test passes its choices to
// the game through this global. The game writes one field back, the result of its start.
GameSettings g_settings;

// Reads g_settings at the moment it runs, so a test must change the options or the log path before
// Boot.
bool InputGameInit()
{
    Kesta::SetWindowTitle(u"Input test");
    Kesta::SetScreenInfo(64, 48, true);
    Kesta::SetFrameRate(60);
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetUseOption(g_settings.options);
    KestaLog::SetFileName(g_settings.logPath);
    return true;
}

void InputGameMain()
{
    // The result is kept because a failed start is one of the tested outcomes; the game then
    // returns without entering its loop.
    g_settings.started = Kesta::Start();
    if (!g_settings.started)
        return;
    // The body is empty: the input that the tests read is refreshed by the loop call itself, not
    // by game code.
    while (Kesta::MainLoop(false)) {
    }
}

constexpr int kA = 0x1E, kB = 0x30, kZ = 0x2C;

// GoogleTest builds a new fixture for each test, so the harness and the folder member start fresh.
// The settings and the injected devices are global and would carry over from test to test if SetUp
// and TearDown did not clear them.
class KestaInputRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_settings = GameSettings();
        plat::ResetInputInjection();
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the path, one after the other, which is why TearDown
        // deletes it.
        folder = std::filesystem::temp_directory_path() / ("mv_input_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override
    {
        // The engine has to stop before its injected devices are cleared and the folder holding
        // its log is deleted. After a test that called Log this is a second Finish, which must do
        // no harm.
        h.Finish();
        plat::ResetInputInjection();
        std::filesystem::remove_all(folder);
    }

    bool Boot() { return h.Boot(); }

    // The log of a finished run.
    std::string Log()
    {
        // The shutdown writes lines of its own, such as the device releases, so the run has to end
        // before the file is read. Tests therefore query pads and keys before they call Log.
        h.Finish();
        return testfiles::ReadWholeFile(g_settings.logPath);
    }

    // Has to come before Boot, because InputGameInit hands the path to the log.
    void UseLog() { g_settings.logPath = (folder / "log.html").string(); }

    static KestaPadState Pad(int number, bool* connected = nullptr)
    {
        KestaPadState state;
        // Filling the state with 0xAB shows up any byte that GetJoystickData leaves unwritten: an
        // untouched field would read as 0xABAB... and not as the zero a test expects.
        std::memset(&state, 0xAB, sizeof state);
        const bool present = KestaInput::GetJoystickData(number, &state);
        if (connected)
            *connected = present;
        return state;
    }

    std::filesystem::path folder;
    // The same two functions serve every Boot of a test, so tests with a table of cases can finish
    // one run and boot the next on this one harness.
    harness::Harness h{{&InputGameInit, &InputGameMain}};
};

// Each text appears in the log after the one before it.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts)
{
    // The search resumes behind the last match, so matches cannot overlap and a text listed twice
    // must occur twice. In a log of "ab", the list "ab", "b" fails, as the second search starts at
    // 2.
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = log.find(text, at);
        // The search compares raw bytes; the conversion only makes the failure message readable.
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, or out of order: " << plat::Cp932ToUtf8(text);
        at = found + text.size();
    }
    return ::testing::AssertionSuccess();
}

size_t Count(const std::string& log, const std::string& text)
{
    size_t n = 0;
    // Moving on by one byte and not by the length of the text counts overlapping matches too: "aa"
    // occurs twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// Pads -1 and 16 lie just outside the slots 0 to 15 and must behave like an empty slot. An empty
// slot is zero throughout, hats included, whereas an opened pad reports -1 for a centred hat.
TEST_F(KestaInputRun, WithoutAPadNoPadReadsAndEveryStateIsZero)
{
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(KestaInput::GetPadCount(), 0u);
    EXPECT_EQ(KestaInput::GetPadMaximum(), 16u);
    const KestaPadState zero{};
    for (int pad = -1; pad <= 16; ++pad) {
        bool connected = true;
        const KestaPadState state = Pad(pad, &connected);
        EXPECT_FALSE(connected) << pad;
        EXPECT_EQ(std::memcmp(&state, &zero, sizeof zero), 0) << pad;
    }
}

// GetKeyBuffer gives three answers: true with the code for a press, false with 0 for a release,
// and false with the code untouched when nothing is left. A loop that stops at the first false
// therefore stops at a release as well. The buffer keeps the short press of the second key, while
// GetKeyData shows only how the frame ended.
TEST_F(KestaInputRun, TwoPressesAndAReleaseInOneFrameReadBackInArrivalOrder)
{
    ASSERT_TRUE(Boot());
    harness::PressKey(kA);
    harness::PressKey(kB);
    harness::ReleaseKey(kB);
    ASSERT_TRUE(h.Step(1));
    int key = 0x77;
    EXPECT_TRUE(KestaInput::GetKeyBuffer(&key));
    EXPECT_EQ(key, kA);
    EXPECT_TRUE(KestaInput::GetKeyBuffer(&key));
    EXPECT_EQ(key, kB);
    EXPECT_FALSE(KestaInput::GetKeyBuffer(&key));
    EXPECT_EQ(key, 0) << "the release";
    // Set again because the release has just stored 0; without this, an untouched code could not
    // be told from another stored 0.
    key = 0x77;
    EXPECT_FALSE(KestaInput::GetKeyBuffer(&key));
    EXPECT_EQ(key, 0x77) << "nothing left: the code stays";
    EXPECT_TRUE(KestaInput::GetKeyData(kA));
    EXPECT_FALSE(KestaInput::GetKeyData(kB));
    EXPECT_FALSE(KestaInput::GetKeyData(-1));
    EXPECT_FALSE(KestaInput::GetKeyData(256));

    ASSERT_TRUE(h.Step(1));
    EXPECT_FALSE(KestaInput::GetKeyBuffer(&key)) << "each frame reads its own events";
    EXPECT_TRUE(KestaInput::GetKeyData(kA)) << "a held key stays down";
    harness::ReleaseKey(kA);
    ASSERT_TRUE(h.Step(1));
    EXPECT_FALSE(KestaInput::GetKeyData(kA));
}

TEST_F(KestaInputRun, AFrameBuffersAtMost32KeyEvents)
{
    ASSERT_TRUE(Boot());
    // Presses codes 2 to 41. The first 32 are kept, 2 to 33, and the last eight are dropped from
    // the buffer, yet code 41 still reads as held because the key state does not depend on the
    // buffer.
    for (int code = 0x02; code < 0x02 + 40; ++code)
        harness::PressKey(code);
    ASSERT_TRUE(h.Step(1));
    std::vector<int> presses;
    // Ends at the first false, which marks the end of the buffer here only because no key was
    // released.
    for (int key = 0; KestaInput::GetKeyBuffer(&key);)
        presses.push_back(key);
    ASSERT_EQ(presses.size(), 32u);
    EXPECT_EQ(presses.front(), 0x02);
    EXPECT_EQ(presses.back(), 0x02 + 31);
    EXPECT_TRUE(KestaInput::GetKeyData(0x02 + 39)) << "every key still reads held";
    // The eight dropped presses must not turn up one frame late.
    ASSERT_TRUE(h.Step(1));
    int key = 0;
    EXPECT_FALSE(KestaInput::GetKeyBuffer(&key));
}

TEST_F(KestaInputRun, APadReadsScaledAxesHatsInDegreesAndButtonsAsOnes)
{
    plat::VirtualPadDesc desc;
    desc.name = "Test pad";
    desc.axes = 6;
    desc.buttons = 48;
    desc.hats = 2;
    // Pads are enumerated while the engine starts, so a pad has to be attached before Boot; its
    // axes, hats and buttons can be set afterwards.
    ASSERT_EQ(harness::AttachPad(desc), 0);
    ASSERT_TRUE(Boot());
    harness::SetPadAxis(0, 0, 65535);
    harness::SetPadAxis(0, 1, 0);
    // With a centre of 32767 and a half range of 32768, an offset of 1638 gives 3275.95, cut to
    // 3275 and so inside the dead zone, while 1639 gives 3277.95, cut to 3277 and passed on.
    harness::SetPadAxis(0, 2, 32767 + 1638);  // scales to 3275
    harness::SetPadAxis(0, 3, 32767 + 1639);  // scales to 3277
    // The device counts hats in hundredths of a degree, so 9000 reads as 90 and 31500 further down
    // as 315.
    harness::SetPadHat(0, 0, 9000);
    harness::SetPadButton(0, 3, true);
    harness::SetPadButton(0, 47, true);
    ASSERT_TRUE(h.Step(1));
    bool connected = false;
    KestaPadState state = Pad(0, &connected);
    EXPECT_TRUE(connected);
    EXPECT_EQ(state.axes[0], 65535);
    EXPECT_EQ(state.axes[1], -65533);
    EXPECT_EQ(state.axes[2], 0);
    EXPECT_EQ(state.axes[3], 3277);
    EXPECT_EQ(state.axes[4], 0) << "at rest";
    EXPECT_EQ(state.axes[6], 0) << "velocities stay raw: the pad has none";
    EXPECT_EQ(state.pov[0], 90);
    EXPECT_EQ(state.pov[1], -1);
    EXPECT_EQ(state.pov[2], -1) << "hats the pad lacks read centred";
    for (int b = 0; b < 47; ++b)
        EXPECT_EQ(state.buttons[b], b == 3 ? 1 : 0) << b;
    EXPECT_EQ(state.buttons[47], 0x80) << "byte 47 keeps what the device delivered";

    harness::SetPadHat(0, 0, plat::kHatCentred);
    harness::SetPadHat(0, 1, 31500);
    ASSERT_TRUE(h.Step(1));
    state = Pad(0);
    EXPECT_EQ(state.pov[0], -1);
    EXPECT_EQ(state.pov[1], 315);

    // The record holds what ScaleAxis needs: for a range of 0 to 65535 the centre is 65535 / 2 =
    // 32767, cut down, and the half range is 65535 - 32767 = 32768. Slot 16 is one past the last
    // and has no record.
    const KestaPadRecord* record = KestaInput::GetPadRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->productName, "Test pad");
    EXPECT_EQ(record->centreXYZ[0], 32767);
    EXPECT_EQ(record->halfRangeRotation[2], 32768);
    EXPECT_EQ(record->polled, 0);
    EXPECT_EQ(KestaInput::GetPadRecord(16), nullptr);
}

// An unplugged pad stays connected as far as GetJoystickData tells, so a caller cannot detect the
// loss from its result. The hat must read -1 and not 0, since 0 would be a direction.
TEST_F(KestaInputRun, AnUnpluggedPadReadsReleasedUntilItAnswersAgain)
{
    ASSERT_EQ(harness::AttachPad({}), 0);
    ASSERT_TRUE(Boot());
    harness::SetPadButton(0, 0, true);
    harness::SetPadAxis(0, 0, 65535);
    harness::SetPadHat(0, 0, 18000);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(Pad(0).buttons[0], 1);
    harness::PlugPad(0, false);
    ASSERT_TRUE(h.Step(1));
    bool connected = false;
    KestaPadState state = Pad(0, &connected);
    EXPECT_TRUE(connected) << "the pad keeps its slot";
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.axes[0], 0);
    EXPECT_EQ(state.pov[0], -1);
    harness::PlugPad(0, true);
    ASSERT_TRUE(h.Step(2));  // the first frame acquires it again
    state = Pad(0);
    // The button and the hat were not set again: the injected values outlive the unplugging and
    // show once the pad has been reacquired.
    EXPECT_EQ(state.buttons[0], 1);
    EXPECT_EQ(state.pov[0], 180);
}

// The wide range spans 4294967295 values, more than 32 bits with a sign can hold. The flat one has
// a half range of 0, for which ScaleAxis answers 0 instead of dividing, even for a value of
// 1000000 far outside it.
TEST_F(KestaInputRun, PadsWithRangesTooWideOrOfOneValueReadSafely)
{
    plat::VirtualPadDesc wide;
    wide.range = {INT32_MIN, INT32_MAX};
    plat::VirtualPadDesc flat;
    flat.range = {5, 5};
    ASSERT_EQ(harness::AttachPad(wide), 0);
    ASSERT_EQ(harness::AttachPad(flat), 1);
    ASSERT_TRUE(Boot());
    harness::SetPadAxis(0, 0, INT32_MAX);
    harness::SetPadAxis(0, 1, INT32_MIN);
    harness::SetPadAxis(1, 0, 5);
    harness::SetPadAxis(1, 1, 1000000);
    ASSERT_TRUE(h.Step(1));
    KestaPadState state = Pad(0);
    EXPECT_EQ(state.axes[0], 65535);
    EXPECT_EQ(state.axes[1], -65535);
    state = Pad(1);
    EXPECT_EQ(state.axes[0], 0);
    EXPECT_EQ(state.axes[1], 0);
    EXPECT_EQ(KestaInput::GetPadRecord(1)->halfRangeXYZ[0], 0);
}

// A pad that fails during its setup still takes up a slot and counts in GetPadCount, so the next
// pad keeps number 1.
TEST_F(KestaInputRun, PadsThatCannotBeSetUpAreLeftOutWithTheirLogLine)
{
    const struct {
        uint32_t failure;
        const char* line;
    } cases[] = {
        {plat::INPUT_FAIL_DATA_FORMAT, "　　　エラー : データフォーマットの設定に失敗"},
        {plat::INPUT_FAIL_COOPERATIVE, "　　　エラー : 協調レベルの設定に失敗"},
        {plat::INPUT_FAIL_ENUM_OBJECTS, "　　　エラー : 軸の列挙に失敗"},
        {plat::INPUT_FAIL_AXIS_RANGE, "<FONT color=\"RED\">　　　軸データ取得に失敗</FONT>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::Cp932ToUtf8(c.line));
        UseLog();
        plat::VirtualPadDesc broken;
        // Four axes give the range failure four chances to be logged, where one line is wanted.
        broken.axes = 4;
        broken.failures = c.failure;
        // Numbering must begin at 0 again in each round, after Log has ended the run before.
        ASSERT_EQ(harness::AttachPad(broken), 0);
        ASSERT_EQ(harness::AttachPad({}), 1);
        ASSERT_TRUE(Boot());
        harness::SetPadButton(1, 0, true);
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(KestaInput::GetPadCount(), 2u);
        bool connected = true;
        Pad(0, &connected);
        EXPECT_FALSE(connected);
        EXPECT_EQ(Pad(1, &connected).buttons[0], 1) << "the next pad works";
        EXPECT_TRUE(connected);
        const std::string log = Log();
        EXPECT_EQ(Count(log, c.line), 1u) << "one line, however many axes";
        EXPECT_TRUE(InOrder(log, {"　　　デバイス番号　[ 0 ]", c.line, "　　　デバイス番号　[ 1 ]"}));
        // The count also relies on each run starting its log afresh, since all four rounds use the
        // same path.
        EXPECT_EQ(Count(log, "ジョイスティック用デバイスの解放"), 1u) << "only the working pad is released at the end";
    }
}

// Unlike a failed setup, a refused creation takes no slot: the second pad is not counted and the
// third is not reached, although it is sound. Missing device information is milder still, as the
// first pad opens with an empty name and a default GUID.
TEST_F(KestaInputRun, AFailedCreationEndsTheEnumerationAndUnreadInfoLeavesTheNameEmpty)
{
    plat::VirtualPadDesc nameless;
    nameless.name = "hidden";
    nameless.failures = plat::INPUT_FAIL_DEVICE_INFO;
    plat::VirtualPadDesc refused;
    refused.failures = plat::INPUT_FAIL_CREATE_DEVICE;
    harness::AttachPad(nameless);
    harness::AttachPad(refused);
    harness::AttachPad({});
    ASSERT_TRUE(Boot());
    EXPECT_EQ(KestaInput::GetPadCount(), 1u);
    bool connected = false;
    Pad(0, &connected);
    EXPECT_TRUE(connected);
    Pad(2, &connected);
    EXPECT_FALSE(connected) << "never opened";
    const KestaPadRecord* record = KestaInput::GetPadRecord(0);
    EXPECT_STREQ(record->productName, "");
    EXPECT_EQ(record->instanceGuid, plat::InputGuid());
}

TEST_F(KestaInputRun, TheStartAndTheEndAreLogged)
{
    UseLog();
    plat::VirtualPadDesc desc;
    desc.name = "Log pad";
    desc.polled = true;
    desc.forceFeedback = true;
    harness::AttachPad(desc);
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(h.Step(1));
    // Read while the engine runs, because Log ends the run.
    EXPECT_EQ(KestaInput::GetPadRecord(0)->polled, 1);
    EXPECT_EQ(KestaInput::GetPadRecord(0)->forceFeedback, 1);
    const std::string log = Log();
    // The release runs against the order of the start: the pads first, then the keyboard, and last
    // the DirectInput object that made them. The two range lines belong to the pad's two axes.
    EXPECT_TRUE(InOrder(log, {
                                 "KestaInputクラスの初期化",
                                 "<B>　ジョイスティック用メモリを確保</B>",
                                 "<B>　DirectInputオブジェクトを生成</B>",
                                 "<B>　DirectInputオブジェクトの初期化に成功</B>",
                                 "<B>　キーボードデバイスの初期化</B>",
                                 "　　キーボードデバイスの生成<BR>",
                                 "　　データフォーマットを設定<BR>",
                                 "　　協調レベルを設定<BR>",
                                 "　　プロパティを設定<BR>",
                                 "キー キーボード<BR>",
                                 "<B>　ジョイスティックデバイスの初期化</B>",
                                 "　　使用可能な最大ジョイスティック数 [ 16 ]<BR>",
                                 "　　ジョイスティックデバイスの列挙 [ 1 ]<BR>",
                                 "　　　デバイス番号　[ 0 ]<BR>",
                                 "　　　Log pad<BR>",
                                 "　　　2軸 8ボタン 1Pov<BR>",
                                 "　　　ForceFeedback　[ YES ]<BR>",
                                 "　　　Polling　[ YES ]<BR>",
                                 "　　　Ｘ軸　　　       　　　( 0 ～ 65535 )<BR>",
                                 "　　　Ｙ軸　　　       　　　( 0 ～ 65535 )<BR>",
                                 "KestaInputクラスの解放",
                                 "ジョイスティック用デバイスの解放 [ 0 ]<BR>",
                                 "キーボード用デバイスの解放<BR>",
                                 "DirectInputオブジェクトの解放<BR>",
                             }));
}

// Without the input system itself Kesta::Start fails, while a keyboard or a pad enumeration that
// fails leaves the engine running, as the next two tests show.
TEST_F(KestaInputRun, AnInputSystemThatCannotBeMadeFailsTheStart)
{
    const struct {
        uint32_t failure;
        const char* line;
    } cases[] = {
        {plat::INPUT_FAIL_CREATE_SYSTEM, "<FONT color=\"RED\">　エラー : DirectInputオブジェクトの生成に失敗</FONT>"},
        {plat::INPUT_FAIL_INITIALIZE, "　エラー : DirectInputオブジェクトの初期化に失敗<BR>"},
    };
    for (const auto& c : cases) {
        UseLog();
        plat::SetInputFailures(c.failure);
        EXPECT_FALSE(Boot()) << "the game's main function returns";
        EXPECT_FALSE(g_settings.started);
        EXPECT_EQ(Count(Log(), c.line), 1u) << plat::Cp932ToUtf8(c.line);
        // Clears the failure so that the next round fails for its own reason alone.
        plat::ResetInputInjection();
    }
}

TEST_F(KestaInputRun, AKeyboardThatCannotBeSetUpLeavesEveryKeyUp)
{
    UseLog();
    // No pad is attached, so the keyboard is the one device this failure can strike.
    plat::SetInputFailures(plat::INPUT_FAIL_COOPERATIVE);
    ASSERT_TRUE(Boot());
    harness::PressKey(kZ);
    // Three frames and not one, so that a keyboard coming to life later would be noticed.
    ASSERT_TRUE(h.Step(3));
    EXPECT_FALSE(KestaInput::GetKeyData(kZ));
    int key = 0;
    EXPECT_FALSE(KestaInput::GetKeyBuffer(&key));
    const std::string log = Log();
    EXPECT_TRUE(InOrder(log, {"<FONT color=\"RED\">　　エラー : 協調レベルの設定に失敗</FONT>",
                              "<B>　ジョイスティックデバイスの初期化</B>"}));
    EXPECT_EQ(Count(log, "　　プロパティを設定"), 0u) << "the start stopped at the failure";
}

TEST_F(KestaInputRun, AFailedPadEnumerationLeavesNoPadAndTheStartSucceeds)
{
    UseLog();
    harness::AttachPad({});
    plat::SetInputFailures(plat::INPUT_FAIL_ENUM_DEVICES);
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(h.Step(1));
    // The state pointer may be null for an empty slot; the call still answers. A pad was attached,
    // so its absence comes from the failed enumeration.
    EXPECT_FALSE(KestaInput::GetJoystickData(0, nullptr));
    harness::PressKey(kZ);
    ASSERT_TRUE(h.Step(1));
    EXPECT_TRUE(KestaInput::GetKeyData(kZ)) << "the keyboard works";
    EXPECT_EQ(Count(Log(), "　　エラー : ジョイスティックデバイスの列挙に失敗<BR>"), 1u);
}

// A button passes through pressed, held, released and up; pressed and released last a single
// frame.
TEST_F(KestaInputRun, MouseButtonsRunThroughTheirFourStatesAndDoubleClicksLastOneFrame)
{
    ASSERT_TRUE(Boot());
    KestaMouseState m;
    const auto step = [&] {
        EXPECT_TRUE(h.Step(1));
        KestaInput::GetMouseData(&m);
    };
    // The last argument is the whole set of buttons now down, so the later call with only
    // MOUSE_RIGHT also lets go of the left one.
    harness::MoveMouse(10, 20, plat::MOUSE_LEFT);
    harness::DoubleClick(plat::MOUSE_LEFT);
    step();
    EXPECT_EQ(m.leftState, BUTTON_PRESSED);
    EXPECT_EQ(m.leftDown, 1);
    EXPECT_EQ(m.leftDouble, 1);
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.dy, 20);
    step();
    EXPECT_EQ(m.leftState, BUTTON_HELD);
    EXPECT_EQ(m.leftDouble, 0) << "for exactly one refresh";
    EXPECT_EQ(m.dx, 0);
    harness::MoveMouse(15, 18, plat::MOUSE_RIGHT);
    step();
    EXPECT_EQ(m.leftState, BUTTON_RELEASED);
    EXPECT_EQ(m.rightState, BUTTON_PRESSED);
    // Movement is the difference from the frame before: 15 - 10 = 5 and 18 - 20 = -2.
    EXPECT_EQ(m.dx, 5);
    EXPECT_EQ(m.dy, -2);
    harness::MoveMouse(15, 18, 0);
    step();
    EXPECT_EQ(m.leftState, BUTTON_UP);
    EXPECT_EQ(m.rightState, BUTTON_RELEASED);

    harness::TurnWheel(120);
    harness::TurnWheel(-360);
    harness::DoubleClick(plat::MOUSE_MIDDLE);
    step();
    step();
    step();  // one window message a frame
    // The turns arrive in different frames and add up, 120 - 360 = -240, so the wheel value is not
    // cleared between frames.
    EXPECT_EQ(m.wheel, -240);
    EXPECT_EQ(m.middleDouble, 1);
}

// The pad and the key are injected all the same, so their silence comes from the missing option.
// Mouse data does not depend on that option.
TEST_F(KestaInputRun, WithoutTheInputOptionNoDeviceIsReadButTheMouseIsTracked)
{
    g_settings.options = 0;
    harness::AttachPad({});
    ASSERT_TRUE(Boot());
    harness::PressKey(kZ);
    harness::MoveMouse(3, 4, plat::MOUSE_LEFT);
    ASSERT_TRUE(h.Step(1));
    EXPECT_FALSE(KestaInput::GetKeyData(kZ));
    EXPECT_FALSE(KestaInput::GetJoystickData(0, nullptr));
    KestaMouseState m;
    KestaInput::GetMouseData(&m);
    EXPECT_EQ(m.y, 4);
    EXPECT_EQ(m.leftState, BUTTON_PRESSED);
}

}  // namespace
