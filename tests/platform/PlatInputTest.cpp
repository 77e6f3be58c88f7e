// The input stand-in: the key code table, data formats applied to devices,
// acquisition and buffers, virtual pads, enumeration and the observer.
#include "platform/PlatInput.h"
#include "platform/PlatInputInject.h"
#include "platform/PlatWindow.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace plat;

// These tests run the input layer without real hardware. Keys, mouse and virtual pads are injected
// and then read back through the device interface, either as a state laid out by a data format or
// as buffered events. A device needs a data format and a cooperative level before it can be
// acquired, and a buffer size has to be set before that too. The injected state belongs to the
// whole process, so the fixture resets it before and after each test.
TEST(PlatInputKeys, ScancodesGiveThePcKeyCodes)
{
    // Keys of the extended group carry the top bit: the right Ctrl key is 0x1D + 0x80 = 0x9D, and
    // keypad Enter is 0x1C + 0x80 = 0x9C. The last rows cover negative numbers and numbers past
    // the table, which must give 0 and not be used as an index.
    const struct {
        int scancode;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_A, 0x1E},           {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_1, 0x02},        {SDL_SCANCODE_0, 0x0B},           {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_UP, 0xC8},       {SDL_SCANCODE_DOWN, 0xD0},        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},    {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_LCTRL, 0x1D},    {SDL_SCANCODE_RCTRL, 0x9D},       {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_KP_7, 0x47},     {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_F11, 0x57},      {SDL_SCANCODE_F13, 0x64},         {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_PAUSE, 0xC5},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_GRAVE, 0x29},
        // The Japanese keyboard's own keys.
        {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_AUDIOPREV, 0x90},
        // No code.
        {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_F24, 0}, {-1, 0}, {SDL_NUM_SCANCODES, 0}, {100000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.code) << "scancode " << c.scancode;
}

// ---- Devices ---------------------------------------------------------------------------

// A format of one byte per key, like the engine's.
InputDataFormat KeyFormat(std::vector<InputObjectFormat>* objects)
{
    objects->clear();
    // Key code i is looked for as instance i and stored at byte i, so the state array can be
    // indexed by key code. Optional entries keep codes without a key from making the whole format
    // fail.
    for (uint32_t i = 0; i < 256; ++i)
        objects->push_back({INPUT_GUID_KEY, i, INPUT_OBJ_BUTTON | INPUT_OBJ_OPTIONAL | InputInstance(i), 0});
    // The format only points into `objects`, so the vector must outlive the use of the format and
    // must not be changed meanwhile.
    return {sizeof(InputObjectFormat), INPUT_DF_RELAXIS, 256, 256, objects->data()};
}

// A small pad format: X and Y, one slider, two hats, four buttons.
struct SmallPad {
    int32_t x, y, slider;
    uint32_t hat[2];
    uint8_t buttons[4];
};
// The offsets in the table below are written by hand, so a change of layout has to stop the build:
// three axes of 4 bytes, two hats of 4 and four buttons of 1 make 24.
static_assert(sizeof(SmallPad) == 24);

// ANYINSTANCE lets each entry take the next unused object of its kind, so the order of the entries
// decides which button or hat goes where. The entries are optional, so a pad with fewer controls
// still accepts the format.
const InputObjectFormat kSmallPadObjects[] = {
    {INPUT_GUID_XAXIS, 0, INPUT_OBJ_AXIS | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, INPUT_ASPECT_POSITION},
    {INPUT_GUID_YAXIS, 4, INPUT_OBJ_AXIS | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, INPUT_ASPECT_POSITION},
    {INPUT_GUID_SLIDER, 8, INPUT_OBJ_AXIS | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, INPUT_ASPECT_POSITION},
    {INPUT_GUID_POV, 12, INPUT_OBJ_POV | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
    {INPUT_GUID_POV, 16, INPUT_OBJ_POV | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
    {INPUT_GUID_BUTTON, 20, INPUT_OBJ_BUTTON | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
    {INPUT_GUID_BUTTON, 21, INPUT_OBJ_BUTTON | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
    {INPUT_GUID_BUTTON, 22, INPUT_OBJ_BUTTON | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
    {INPUT_GUID_BUTTON, 23, INPUT_OBJ_BUTTON | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0},
};
// The 9 must match the number of entries above.
const InputDataFormat kSmallPadFormat{sizeof(InputObjectFormat), INPUT_DF_ABSAXIS, sizeof(SmallPad), 9,
                                      kSmallPadObjects};

// Gives each test a window, an initialised input system and a clean injection state, with real
// devices off so that the machine's own keyboard and pads cannot disturb the results.
class PlatInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetInputInjection();
        // This has to follow the reset, because the reset turns real devices on again.
        SetRealInputDevices(false);
        // A device refuses a cooperative level without a window.
        window = Window::Create("input test", 64, 48);
        ASSERT_TRUE(window);
        system = InputSystem::Create();
        ASSERT_TRUE(system);
        ASSERT_EQ(system->Initialize(0x0800), RESULT_OK);
    }

    void TearDown() override
    {
        // Devices are local to the test bodies and are gone by now. The system goes next, then the
        // window they were tied to.
        system.reset();
        window.reset();
        ResetInputInjection();
    }

    // A keyboard ready to read, with a buffer of `entries` events.
    std::unique_ptr<InputDevice> Keyboard(uint32_t entries = 32)
    {
        std::unique_ptr<InputDevice> kb;
        EXPECT_EQ(system->CreateDevice(kSysKeyboardGuid, &kb), RESULT_OK);
        // The order matters: once a device is acquired it refuses a new format or buffer size, and
        // without a format and a cooperative level it cannot be acquired at all.
        EXPECT_EQ(kb->SetDataFormat(KeyFormat(&keyObjects)), RESULT_OK);
        EXPECT_EQ(kb->SetCooperativeLevel(window.get(), INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND), RESULT_OK);
        EXPECT_EQ(kb->SetBufferSize(entries), RESULT_OK);
        EXPECT_EQ(kb->Acquire(), RESULT_OK);
        return kb;
    }

    // Opens the pad at the given place in the enumeration, counted from 0. The count covers
    // attached pads only, so unplugging one moves those behind it forward. The result is null when
    // there is no such pad or when it cannot be created.
    std::unique_ptr<InputDevice> Pad(int number)
    {
        std::vector<InputDeviceInstance> found;
        system->EnumDevices(
            INPUT_CLASS_GAMECTRL,
            [&](const InputDeviceInstance& d) {
                found.push_back(d);
                return InputEnum::Continue;
            },
            INPUT_ENUM_ATTACHEDONLY);
        std::unique_ptr<InputDevice> pad;
        // The result of CreateDevice is not checked here; a failure leaves `pad` null, and tests
        // rely on that.
        if (number < static_cast<int>(found.size()))
            system->CreateDevice(found[static_cast<size_t>(number)].instance, &pad);
        return pad;
    }

    // Takes up to `want` events out of the device's buffer and hands the result code back if it is
    // asked for.
    std::vector<InputEvent> Events(InputDevice& device, uint32_t want, Result* result = nullptr)
    {
        std::vector<InputEvent> events(want);
        // Goes in as the room in the array and comes out as the number of events delivered.
        uint32_t count = want;
        const Result r = device.GetDeviceData(sizeof(InputEvent), events.data(), &count, 0);
        if (result)
            *result = r;
        // An overflow counts as success, since the events that were kept are delivered along with
        // it. A real failure gives an empty list.
        events.resize(Succeeded(r) ? count : 0);
        return events;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<InputSystem> system;
    // Storage for the key format. It is a member so that it outlives the Keyboard() call whose
    // format points at it.
    std::vector<InputObjectFormat> keyObjects;
};

TEST_F(PlatInputTest, KeysReadAsTheirStateAndAsBufferedEventsInOrder)
{
    auto kb = Keyboard();
    // Four calls make only three changes: 0x1E goes down, then 0x30 goes down and up again. Three
    // events are expected.
    InjectKey(0x1E, true);
    InjectKey(0x30, true);
    InjectKey(0x30, false);
    InjectKey(0x1E, true);  // already down: nothing happens
    uint8_t keys[256];
    // Reading the state must not use up the buffered events, which are fetched afterwards.
    ASSERT_EQ(kb->GetDeviceState(256, keys), RESULT_OK);
    EXPECT_EQ(keys[0x1E], kInputDown);
    EXPECT_EQ(keys[0x30], 0);
    const std::vector<InputEvent> events = Events(*kb, 32);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t want[3][2] = {{0x1E, kInputDown}, {0x30, kInputDown}, {0x30, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].offset, want[i][0]);
        EXPECT_EQ(events[i].data, want[i][1]);
        if (i > 0) {
            // Sequence numbers must rise strictly, so that events can be put in order even within
            // the same moment.
            EXPECT_GT(events[i].sequence, events[i - 1].sequence);
        }
    }
    EXPECT_TRUE(Events(*kb, 32).empty()) << "read events are gone";
}

TEST_F(PlatInputTest, AFullBufferKeepsItsEventsAndReportsTheLoss)
{
    // Room for two events and three presses: 0x10 and 0x11 are kept and 0x12 is lost.
    auto kb = Keyboard(2);
    for (uint8_t code : {0x10, 0x11, 0x12})
        InjectKey(code, true);
    Result result = RESULT_FAIL;
    // Only one event is asked for. The overflow is reported with this first read, and the next one
    // returns plain success with the event that is left.
    std::vector<InputEvent> events = Events(*kb, 1, &result);
    ASSERT_EQ(result, INPUT_BUFFEROVERFLOW);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].offset, 0x10u);
    events = Events(*kb, 8, &result);
    EXPECT_EQ(result, RESULT_OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].offset, 0x11u) << "the newest event was the one lost";
    uint8_t keys[256];
    ASSERT_EQ(kb->GetDeviceState(256, keys), RESULT_OK);
    EXPECT_EQ(keys[0x12], kInputDown) << "the state holds every key";
}

TEST_F(PlatInputTest, OnlyAnAcquiredDeviceBuffersAndEachKeyboardHasItsOwnBuffer)
{
    auto first = Keyboard();
    auto second = Keyboard();
    // The first key goes down while the second keyboard is not acquired, so only the first one
    // records it. 0x2D comes after the second is acquired again, which makes two events against
    // one.
    ASSERT_EQ(second->Unacquire(), RESULT_OK);
    InjectKey(0x2C, true);
    ASSERT_EQ(second->Acquire(), RESULT_OK);
    InjectKey(0x2D, true);
    EXPECT_EQ(Events(*first, 32).size(), 2u);
    const std::vector<InputEvent> late = Events(*second, 32);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].offset, 0x2Du);
    uint8_t keys[256];
    ASSERT_EQ(second->GetDeviceState(256, keys), RESULT_OK);
    EXPECT_EQ(keys[0x2C], kInputDown) << "a key held before the acquisition reads down";
}

TEST_F(PlatInputTest, CallsOutOfTurnOrWithBadArgumentsFailAndChangeNothing)
{
    std::unique_ptr<InputDevice> kb;
    ASSERT_EQ(system->CreateDevice(kSysKeyboardGuid, &kb), RESULT_OK);
    uint8_t keys[256];
    // The array has room for four events, so the failures below come from the device's condition
    // or from the one bad argument, not from lack of room.
    uint32_t count = 4;
    InputEvent events[4];
    EXPECT_EQ(kb->Acquire(), INPUTERR_INVALIDPARAM) << "no format yet";
    EXPECT_EQ(kb->GetDeviceState(256, keys), INPUTERR_NOTACQUIRED);
    ASSERT_EQ(kb->SetDataFormat(KeyFormat(&keyObjects)), RESULT_OK);
    EXPECT_EQ(kb->Acquire(), INPUTERR_INVALIDPARAM) << "no cooperative level yet";
    EXPECT_EQ(kb->SetCooperativeLevel(nullptr, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND), INPUTERR_INVALIDPARAM);
    // Exactly one flag of each pair is needed: exclusive or not, foreground or background. The
    // three values have none, both of the first pair, and both of the second.
    for (uint32_t flags : {0u, INPUT_COOP_EXCLUSIVE | INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND,
                           INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND | INPUT_COOP_BACKGROUND})
        EXPECT_EQ(kb->SetCooperativeLevel(window.get(), flags), INPUTERR_INVALIDPARAM) << flags;
    ASSERT_EQ(kb->SetCooperativeLevel(window.get(), INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_BACKGROUND), RESULT_OK);
    ASSERT_EQ(kb->Acquire(), RESULT_OK);
    // Repeating a call that is already satisfied is reported as without effect, which is not an
    // error; the same goes for Unacquire below.
    EXPECT_EQ(kb->Acquire(), INPUT_NOEFFECT);
    EXPECT_EQ(kb->SetDataFormat(KeyFormat(&keyObjects)), INPUTERR_ACQUIRED);
    EXPECT_EQ(kb->SetBufferSize(8), INPUTERR_ACQUIRED);
    // The size has to equal the data size of the format, so one byte less is refused.
    EXPECT_EQ(kb->GetDeviceState(255, keys), INPUTERR_INVALIDPARAM);
    EXPECT_EQ(kb->GetDeviceState(256, nullptr), INPUTERR_INVALIDPARAM);
    // No buffer size was set on this device, so it has a state to read but no events.
    EXPECT_EQ(kb->GetDeviceData(sizeof(InputEvent), events, &count, 0), INPUTERR_NOTBUFFERED);
    // A wrong event size or a null count is reported as a bad parameter even though the device has
    // no buffer: the arguments are looked at first.
    EXPECT_EQ(kb->GetDeviceData(16, events, &count, 0), INPUTERR_INVALIDPARAM);
    EXPECT_EQ(kb->GetDeviceData(sizeof(InputEvent), events, nullptr, 0), INPUTERR_INVALIDPARAM);
    EXPECT_EQ(kb->Unacquire(), RESULT_OK);
    EXPECT_EQ(kb->Unacquire(), INPUT_NOEFFECT);

    std::unique_ptr<InputDevice> none;
    EXPECT_EQ(system->CreateDevice(InputGuid{{'n', 'o', 'n', 'e'}}, &none), INPUTERR_NOTFOUND);
    // A failed creation must leave the caller's pointer empty.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(system->CreateDevice(kSysKeyboardGuid, nullptr), INPUTERR_INVALIDPARAM);
    // A system that was created but not initialised must refuse to make devices.
    const auto fresh = InputSystem::Create();
    EXPECT_EQ(fresh->CreateDevice(kSysKeyboardGuid, &none), INPUTERR_NOTINITIALIZED);
    EXPECT_EQ(fresh->Initialize(0x0700), INPUTERR_INVALIDPARAM);
}

TEST_F(PlatInputTest, DataFormatsThatCannotBeMetAreRefused)
{
    AttachVirtualPad({});
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    // Without the OPTIONAL flag an object has to be present on the device, and this pad has no Z
    // axis.
    const InputObjectFormat required[] = {{INPUT_GUID_ZAXIS, 0, INPUT_OBJ_AXIS | INPUT_OBJ_ANYINSTANCE, 0}};
    // An axis value takes 4 bytes and has to start at a multiple of 4, so offset 2 is refused.
    const InputObjectFormat misaligned[] = {
        {INPUT_GUID_XAXIS, 2, INPUT_OBJ_AXIS | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0}};
    // The data is 8 bytes long, so a button can stand at 0 to 7, and offset 8 is the first one
    // outside.
    const InputObjectFormat outside[] = {
        {INPUT_GUID_BUTTON, 8, INPUT_OBJ_BUTTON | INPUT_OBJ_ANYINSTANCE | INPUT_OBJ_OPTIONAL, 0}};
    // Names button 40 itself instead of any free button, and the pad does not have that many.
    const InputObjectFormat wrongInstance[] = {{INPUT_GUID_BUTTON, 0, INPUT_OBJ_BUTTON | InputInstance(40), 0}};
    const struct {
        const char* what;
        InputDataFormat format;
    } cases[] = {
        {"a required object the pad lacks", {sizeof(InputObjectFormat), 0, 8, 1, required}},
        {"an axis off its 4-byte boundary", {sizeof(InputObjectFormat), 0, 8, 1, misaligned}},
        {"an object past the data", {sizeof(InputObjectFormat), 0, 8, 1, outside}},
        {"a required instance the pad lacks", {sizeof(InputObjectFormat), 0, 8, 1, wrongInstance}},
        {"a size that is no multiple of 4", {sizeof(InputObjectFormat), 0, 6, 0, nullptr}},
        {"objects of another size", {12, 0, 8, 1, required}},
        {"objects missing", {sizeof(InputObjectFormat), 0, 8, 3, nullptr}},
    };
    // All cases run on the same device, and the valid format at the end shows that the refusals
    // left it usable.
    for (const auto& c : cases)
        EXPECT_EQ(pad->SetDataFormat(c.format), INPUTERR_INVALIDPARAM) << c.what;
    EXPECT_EQ(pad->SetDataFormat(kSmallPadFormat), RESULT_OK);
}

TEST_F(PlatInputTest, APadFillsItsFormatAndHatsItLacksReadCentred)
{
    VirtualPadDesc desc;
    desc.axes = 7;  // X, Y, Z, Rx, Ry, Rz and one slider
    desc.hats = 1;
    desc.buttons = 3;
    // The middle of this range is 0, which is where the axes should rest before anything is moved.
    desc.range = {-100, 100};
    ASSERT_EQ(AttachVirtualPad(desc), 0);
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->SetDataFormat(kSmallPadFormat), RESULT_OK);
    ASSERT_EQ(pad->SetCooperativeLevel(window.get(), INPUT_COOP_EXCLUSIVE | INPUT_COOP_BACKGROUND), RESULT_OK);
    ASSERT_EQ(pad->Acquire(), RESULT_OK);
    // Left unset on purpose of the check: the read must fill the places the pad has nothing for as
    // well, such as the second hat.
    SmallPad state;
    ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), RESULT_OK);
    EXPECT_EQ(state.x, 0) << "axes rest in the middle of their range";
    EXPECT_EQ(state.hat[0], kHatCentred);
    EXPECT_EQ(state.hat[1], kHatCentred) << "no second hat: centred";

    SetVirtualPadAxis(0, 0, -100);
    SetVirtualPadAxis(0, 1, 55);
    // The pad's axes are numbered in order, so the seventh, number 6, is the slider, and the
    // format puts it at offset 8.
    SetVirtualPadAxis(0, 6, 77);
    SetVirtualPadHat(0, 0, 9000);
    SetVirtualPadButton(0, 2, true);
    SetVirtualPadButton(0, 3, true);  // the pad has three buttons
    SetVirtualPadAxis(0, 9, 1);      // and eight axes at most: ignored
    ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), RESULT_OK);
    EXPECT_EQ(state.x, -100);
    EXPECT_EQ(state.y, 55);
    EXPECT_EQ(state.slider, 77);
    EXPECT_EQ(state.hat[0], 9000u);
    EXPECT_EQ(state.hat[1], kHatCentred);
    // The format has four places but the pad only three buttons. The press of button 3 must leave
    // its byte at 0.
    const uint8_t buttons[4] = {0, 0, kInputDown, 0};
    EXPECT_EQ(std::memcmp(state.buttons, buttons, 4), 0);

    InputRange range;
    EXPECT_EQ(pad->GetAxisRange(INPUT_OBJ_ABSAXIS | InputInstance(1), &range), RESULT_OK);
    EXPECT_EQ(range.min, -100);
    EXPECT_EQ(range.max, 100);
    // Seven axes have the instances 0 to 6, so 7 is the first one missing.
    EXPECT_EQ(pad->GetAxisRange(INPUT_OBJ_ABSAXIS | InputInstance(7), &range), INPUTERR_NOTFOUND);
    InputCaps caps;
    ASSERT_EQ(pad->GetCapabilities(&caps), RESULT_OK);
    EXPECT_EQ(caps.axes, 7u);
    EXPECT_EQ(caps.buttons, 3u);
    EXPECT_EQ(caps.povs, 1u);
}

TEST_F(PlatInputTest, EnumObjectsListsTheAxesWithTheirPlacesInTheFormat)
{
    VirtualPadDesc desc;
    desc.axes = 3;
    ASSERT_EQ(AttachVirtualPad(desc), 0);
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->SetDataFormat(kSmallPadFormat), RESULT_OK);
    std::vector<InputObjectInstance> axes;
    // The offsets reported depend on the format set before, so the format has to come first.
    ASSERT_EQ(pad->EnumObjects(
                  [&](const InputObjectInstance& o) {
                      axes.push_back(o);
                      return InputEnum::Continue;
                  },
                  INPUT_OBJ_AXIS),
              RESULT_OK);
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[0].guid, INPUT_GUID_XAXIS);
    EXPECT_EQ(axes[0].offset, 0u);
    EXPECT_EQ(axes[1].offset, 4u);
    EXPECT_EQ(axes[2].guid, INPUT_GUID_ZAXIS);
    EXPECT_EQ(axes[2].offset, 0xFFFFFFFFu) << "the small format has no place for Z";
    EXPECT_STREQ(axes[0].name, "X Axis");
    int seen = 0;
    // A filter of 0 passes objects of each kind. The callback stops at the second one, so a count
    // of 2 shows that no further call was made.
    pad->EnumObjects([&](const InputObjectInstance&) { return ++seen == 2 ? InputEnum::Stop : InputEnum::Continue; },
                     0);
    EXPECT_EQ(seen, 2);
}

TEST_F(PlatInputTest, AnUnpluggedPadFailsItsReadsUntilItIsPluggedInAgain)
{
    ASSERT_EQ(AttachVirtualPad({}), 0);
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->SetDataFormat(kSmallPadFormat), RESULT_OK);
    ASSERT_EQ(pad->SetCooperativeLevel(window.get(), INPUT_COOP_EXCLUSIVE | INPUT_COOP_BACKGROUND), RESULT_OK);
    ASSERT_EQ(pad->Acquire(), RESULT_OK);
    SmallPad state;
    SetVirtualPadConnected(0, false);
    // The first read after the loss reports it and also ends the acquisition, which is why the
    // second read gets a different error. A caller has to acquire the pad again, and that fails
    // while it is unplugged.
    EXPECT_EQ(pad->GetDeviceState(sizeof state, &state), INPUTERR_INPUTLOST);
    EXPECT_EQ(pad->GetDeviceState(sizeof state, &state), INPUTERR_NOTACQUIRED);
    EXPECT_EQ(pad->Acquire(), INPUTERR_INPUTLOST);
    EXPECT_FALSE(Pad(0)) << "an unplugged pad is not enumerated";
    SetVirtualPadConnected(0, true);
    // Pressed before the device is acquired again: the state must show it all the same.
    SetVirtualPadButton(0, 0, true);
    // Neither the format nor the cooperative level is set again, so both have to survive the loss.
    ASSERT_EQ(pad->Acquire(), RESULT_OK);
    ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), RESULT_OK);
    EXPECT_EQ(state.buttons[0], kInputDown);
}

TEST_F(PlatInputTest, ControllersAreEnumeratedInTheOrderTheyWereAttached)
{
    for (const char* name : {"first", "second", "third"}) {
        // Made anew in each round, so the three pads differ only in their names.
        VirtualPadDesc desc;
        desc.name = name;
        AttachVirtualPad(desc);
    }
    std::vector<std::string> names;
    ASSERT_EQ(system->EnumDevices(
                  INPUT_CLASS_GAMECTRL,
                  [&](const InputDeviceInstance& d) {
                      names.push_back(d.productName);
                      // Stopping early is not a failure, so the enumeration still returns
                      // RESULT_OK with two names.
                      return names.size() == 2 ? InputEnum::Stop : InputEnum::Continue;
                  },
                  INPUT_ENUM_ATTACHEDONLY),
              RESULT_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    names.clear();
    system->EnumDevices(
        INPUT_CLASS_ALL,
        [&](const InputDeviceInstance& d) {
            names.push_back(d.productName);
            return InputEnum::Continue;
        },
        0);
    // With all classes asked for, the keyboard comes ahead of the pads.
    EXPECT_EQ(names, (std::vector<std::string>{"Keyboard", "first", "second", "third"}));
    // The three pads above hold the places 0 to 2, and each further one must return the next
    // number.
    for (int i = 3; i < kMaxVirtualPads; ++i)
        EXPECT_EQ(AttachVirtualPad({}), i);
    EXPECT_EQ(AttachVirtualPad({}), -1) << "sixteen at most";
}

TEST_F(PlatInputTest, FailuresAskedForHitTheirStep)
{
    // Each call replaces the set of failures asked for earlier: Initialize fails under the second
    // set and works again under the third, which leaves it out.
    SetInputFailures(INPUT_FAIL_CREATE_SYSTEM);
    EXPECT_EQ(InputSystem::Create(), nullptr);
    SetInputFailures(INPUT_FAIL_INITIALIZE | INPUT_FAIL_ENUM_DEVICES);
    auto failing = InputSystem::Create();
    EXPECT_EQ(failing->Initialize(0x0800), RESULT_FAIL);
    SetInputFailures(INPUT_FAIL_ENUM_DEVICES | INPUT_FAIL_BUFFER_SIZE);
    // A new system is made after each change of the set, so the check does not depend on what an
    // older one took over.
    failing = InputSystem::Create();
    ASSERT_EQ(failing->Initialize(0x0800), RESULT_OK);
    EXPECT_EQ(failing->EnumDevices(INPUT_CLASS_ALL, [](const InputDeviceInstance&) { return InputEnum::Continue; }, 0),
              RESULT_FAIL);
    std::unique_ptr<InputDevice> kb;
    ASSERT_EQ(failing->CreateDevice(kSysKeyboardGuid, &kb), RESULT_OK);
    EXPECT_EQ(kb->SetBufferSize(32), RESULT_FAIL);

    VirtualPadDesc desc;
    // These failures belong to one pad only. The first pad opens but fails two later calls, while
    // the second cannot be opened.
    desc.failures = INPUT_FAIL_AXIS_RANGE | INPUT_FAIL_DEVICE_INFO;
    AttachVirtualPad(desc);
    desc.failures = INPUT_FAIL_CREATE_DEVICE;
    AttachVirtualPad(desc);
    // Opened through the fixture's system, which was created before any failure was asked for and
    // must still enumerate.
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    InputRange range;
    InputDeviceInstance info;
    EXPECT_EQ(pad->GetAxisRange(INPUT_OBJ_ABSAXIS | InputInstance(0), &range), RESULT_FAIL);
    EXPECT_EQ(pad->GetDeviceInfo(&info), RESULT_FAIL);
    EXPECT_FALSE(Pad(1));
}

// Keeps what the input layer reports so that a test can compare it afterwards.
class RecordingObserver final : public InputObserver {
public:
    // One number holds both facts: a press is the code itself and a release is the same code
    // negated.
    void OnKey(uint8_t code, bool down) override { keys.push_back(down ? code : -code); }
    void OnPadCreated(uint32_t serial, const PadDescription& pad) override
    {
        created.push_back(serial);
        names.push_back(pad.name);
    }
    void OnPadRead(uint32_t serial, const PadReading& reading) override
    {
        reads.push_back(serial);
        // The first axis is enough to show that the reading carries live values.
        lastAxis = reading.axis[0];
    }
    std::vector<int> keys;
    std::vector<uint32_t> created, reads;
    std::vector<std::string> names;
    int32_t lastAxis = 0;
};

TEST_F(PlatInputTest, TheObserverSeesKeyChangesAndPadReadings)
{
    RecordingObserver observer;
    // Only a pointer is registered, and the observer is a local variable, so it has to be taken
    // out again before the test returns.
    SetInputObserver(&observer);
    InjectKey(0x2C, true);
    InjectKey(0x2C, true);
    InjectKey(0x2C, false);
    // Three calls but two changes: the second press finds the key already down and is not
    // reported.
    EXPECT_EQ(observer.keys, (std::vector<int>{0x2C, -0x2C}));

    VirtualPadDesc desc;
    desc.name = "observed";
    AttachVirtualPad(desc);
    auto pad = Pad(0);
    ASSERT_TRUE(pad);
    // Opening the pad gives one report. Its serial is the one the later readings must carry.
    ASSERT_EQ(observer.created.size(), 1u);
    EXPECT_EQ(observer.names[0], "observed");
    ASSERT_EQ(pad->SetDataFormat(kSmallPadFormat), RESULT_OK);
    ASSERT_EQ(pad->SetCooperativeLevel(window.get(), INPUT_COOP_EXCLUSIVE | INPUT_COOP_BACKGROUND), RESULT_OK);
    ASSERT_EQ(pad->Acquire(), RESULT_OK);
    SetVirtualPadAxis(0, 0, 1234);
    SmallPad state;
    ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), RESULT_OK);
    // Moving the axis alone reports nothing; the single entry comes from the single GetDeviceState
    // call.
    EXPECT_EQ(observer.reads, std::vector<uint32_t>{observer.created[0]});
    EXPECT_EQ(observer.lastAxis, 1234);
    SetInputObserver(nullptr);
}

TEST_F(PlatInputTest, WithRealDevicesOffTheMouseIsWhatWasInjected)
{
    // The position may be negative or outside the 64 by 48 window and is not clamped. The extra
    // bit 0x80 is no known button and must be dropped from the reading.
    InjectMouse(-5, 700, MOUSE_LEFT | MOUSE_MIDDLE | 0x80);
    const MouseReading m = ReadMouse(window.get());
    EXPECT_EQ(m.x, -5);
    EXPECT_EQ(m.y, 700);
    EXPECT_EQ(m.buttons, MOUSE_LEFT | MOUSE_MIDDLE);
    ResetInputInjection();
    // The reset brings real devices back as the default state, so a test that wants them off has
    // to say so after the reset.
    EXPECT_TRUE(RealInputDevices());
}

TEST_F(PlatInputTest, RealKeyEventsReachTheKeyboardOnlyWhileRealDevicesAreOn)
{
    auto kb = Keyboard();
    // The events are put into SDL's queue by hand, so the path of a real key press is tested
    // without a keyboard.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_PushEvent(&e);
    EXPECT_TRUE(Events(*kb, 32).empty());
    SetRealInputDevices(true);
    SDL_PushEvent(&e);
    e.key.repeat = 1;  // auto-repeat is no new press
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    SDL_PushEvent(&e);
    const std::vector<InputEvent> events = Events(*kb, 32);
    // A press, a repeat and a release give two events, and the X key arrives as code 0x2D.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset, 0x2Du);
    EXPECT_EQ(events[0].data, kInputDown);
    EXPECT_EQ(events[1].data, 0u);
    // Empties SDL's queue, which the whole process shares, so that no event is left for a later
    // test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
