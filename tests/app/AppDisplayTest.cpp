// The real program under an X display: the white 1280 x 720 window with the
// game's title, centred, and the end of the program when it is closed; the
// program's own message boxes, drawn in the game's face (their pixels are
// those the box module paints) and answered with a key or a click: the
// music library's box on a machine without a sound device, after which the
// game goes on, and the box of missing data, after which the program ends.
#include "platform/PlatMessageBox.h"
#include "platform/PlatMessageWindow.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramFolder.h"

// Before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::ChildProcess;
using apptest::WaitFor;

const char kTitle[] = u8"Miraveth　ver1.20";
const char kBoxCaption[] = u8"エラー";
// CP932, as the program holds it.
const char kMusicBox[] = "音声デバイスを開けませんでした。\r\nゲームは続行できますが、BGMは鳴りません。";

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

std::string WindowName(Display* display, Window window)
{
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8String, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// The top-level window with the name, searched depth first; None when absent.
Window FindWindow(Display* display, Window parent, const std::string& name)
{
    if (WindowName(display, parent) == name)
        return parent;
    Window root = None, up = None, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, parent, &root, &up, &children, &count)) {
        for (unsigned int i = 0; i < count && found == None; ++i)
            found = FindWindow(display, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

uint32_t PixelAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

void SendClose(Display* display, Window window)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
}

// A key or button event at (x, y) in the window: the key and button events
// share their layout up to the key code or button.
void SendInput(Display* display, Window window, int type, long mask, int x, int y, unsigned state,
               unsigned detail)
{
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = state;
    e.xbutton.button = detail;
    e.xbutton.same_screen = True;
    XSendEvent(display, window, True, mask, &e);
}

void SendKey(Display* display, Window window, KeySym key)
{
    const unsigned code = XKeysymToKeycode(display, key);
    SendInput(display, window, KeyPress, KeyPressMask, 0, 0, 0, code);
    SendInput(display, window, KeyRelease, KeyReleaseMask, 0, 0, 0, code);
    XFlush(display);
}

// The pointer moved to (x, y) in the window, then the left button clicked.
void SendClick(Display* display, Window window, int x, int y)
{
    SendInput(display, window, MotionNotify, PointerMotionMask, x, y, 0, 0);
    SendInput(display, window, ButtonPress, ButtonPressMask, x, y, 0, Button1);
    SendInput(display, window, ButtonRelease, ButtonReleaseMask, x, y, Button1Mask, Button1);
    XFlush(display);
}

// The window's pixels as RGB, rows top down; empty when they cannot be read.
std::vector<uint32_t> WindowPixels(Display* display, Window window, int width, int height)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<uint32_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return rgb;
}

// The virtual display. When its last client leaves (the previous test's
// connection and program), the server starts itself afresh and refuses
// connections for a moment.
Display* OpenDisplay()
{
    Display* display = nullptr;
    WaitFor(10, [&] { return (display = XOpenDisplay(nullptr)) != nullptr; });
    return display;
}

// Windows come and go while the tree is searched (the program makes and
// drops helper windows); a request on one that is gone only fails.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

TEST(AppDisplay, TitledWindowShowsTheTitleAndClosingItEndsTheProgram)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    XSetErrorHandler(&IgnoreXError);
    std::unique_ptr<Display, DisplayCloser> display(OpenDisplay());
    ASSERT_TRUE(display);
    Display* d = display.get();

    std::string folder = (std::filesystem::temp_directory_path() / "mv_display_XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The virtual display has no graphics card: SDL's own software presenter
    // stands in for a software OpenGL driver, which now and then never showed
    // a frame under Xvfb.
    // The dummy sound driver: whether this machine has a sound device is
    // not this test's business (the music box's test is below).
    ChildProcess game(apptest::StartableProgram(), {{"XDG_RUNTIME_DIR", folder},
                                                    {"MIRAVETH_HEADLESS", ""},
                                                    {"SDL_AUDIODRIVER", "dummy"},
                                                    {"SDL_RENDER_DRIVER", "software"},
                                                    {"SDL_FRAMEBUFFER_ACCELERATION", "0"}});

    Window window = None;
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, [&] { return (window = FindWindow(d, DefaultRootWindow(d), kTitle)) != None; }))
        << game.StandardError();
    XWindowAttributes attributes{};
    ASSERT_TRUE(WaitFor(apptest::kRunSeconds, [&] {
        return XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable;
    }));
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, (WidthOfScreen(DefaultScreenOfDisplay(d)) - 1280) / 2);
    EXPECT_EQ(y, (HeightOfScreen(DefaultScreenOfDisplay(d)) - 720) / 2);
    // The title over the generated data: its top bar, drawn above
    // everything once the uncovering wipe has gone, is neither the white of
    // a cleared frame nor the black of a window never drawn. A build without
    // the data (the sanitizer tree) runs the title with nothing to show, so
    // there the frame only has to have been drawn.
    const bool hasData =
        std::filesystem::exists(std::filesystem::path(apptest::StartableProgram()).parent_path() / "data.bin");
    EXPECT_TRUE(WaitFor(apptest::kRunSeconds, [&] {
        const uint32_t bar = PixelAt(d, window, 40, 30);
        return bar != 0 && (!hasData || bar != 0xFFFFFF);
    })) << (hasData ? "with" : "without") << " data.bin";

    SendClose(d, window);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << game.StandardError();
    std::filesystem::remove_all(folder);
}

// A viewable window of that name, or None after the program's start time.
Window WaitForViewable(Display* d, const std::string& name, XWindowAttributes* attributes)
{
    Window window = None;
    if (!WaitFor(apptest::kRunSeconds, [&] { return (window = FindWindow(d, DefaultRootWindow(d), name)) != None; }))
        return None;
    if (!WaitFor(apptest::kRunSeconds, [&] {
            return XGetWindowAttributes(d, window, attributes) && attributes->map_state == IsViewable;
        }))
        return None;
    return window;
}

// The box on the screen shows exactly what the box module paints for the
// text: the game's face, not a missing-glyph square in sight.
::testing::AssertionResult ShowsTheBox(Display* d, Window window, const XWindowAttributes& attributes,
                                       uint32_t flags, const std::string& textCp932)
{
    auto box = plat::MessageWindow::Create(flags, textCp932, nullptr);
    if (!box)
        return ::testing::AssertionFailure() << "IPAGothic is not installed";
    if (attributes.width != box->Width() || attributes.height != box->Height())
        return ::testing::AssertionFailure() << "a box of " << attributes.width << " x " << attributes.height
                                             << ", painted " << box->Width() << " x " << box->Height();
    const std::vector<uint32_t> painted = box->Paint();
    std::vector<uint32_t> shown;
    // The first frames may still be on their way.
    WaitFor(10, [&] {
        shown = WindowPixels(d, window, attributes.width, attributes.height);
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != (painted[i] & 0xFFFFFF))
                return false;
        return !shown.empty();
    });
    for (size_t i = 0; i < painted.size(); ++i)
        if (i >= shown.size() || shown[i] != (painted[i] & 0xFFFFFF))
            return ::testing::AssertionFailure() << "pixel (" << i % box->Width() << ", " << i / box->Width()
                                                 << ") differs from the painted box";
    return ::testing::AssertionSuccess();
}

class AppDisplayBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        XSetErrorHandler(&IgnoreXError);
        display.reset(OpenDisplay());
        ASSERT_TRUE(display);
    }

    std::map<std::string, std::string> Environment(const char* audioDriver) const
    {
        return {{"XDG_RUNTIME_DIR", locks.Path()},
                {"MIRAVETH_HEADLESS", ""},
                {"SDL_AUDIODRIVER", audioDriver},
                {"SDL_RENDER_DRIVER", "software"},
                {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
    }

    std::unique_ptr<Display, DisplayCloser> display;
    testfiles::TempFolder locks{"mv_display_locks"};
};

TEST_F(AppDisplayBox, WithoutASoundDeviceTheMusicBoxIsAnsweredWithEnterAndTheGameGoesOn)
{
    Display* d = display.get();
    // A sound driver that does not exist: no device can be opened.
    ChildProcess game(apptest::StartableProgram(), Environment("nonexistent"));
    XWindowAttributes attributes{};
    const Window box = WaitForViewable(d, kBoxCaption, &attributes);
    ASSERT_NE(box, None) << game.StandardError();
    EXPECT_TRUE(ShowsTheBox(d, box, attributes, plat::MSGBOX_ICONERROR, kMusicBox));
    // Centred on the screen: the box has no owner.
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, box, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, (WidthOfScreen(DefaultScreenOfDisplay(d)) - attributes.width) / 2);
    EXPECT_EQ(y, (HeightOfScreen(DefaultScreenOfDisplay(d)) - attributes.height) / 2);

    SendKey(d, box, XK_Return);
    EXPECT_TRUE(WaitFor(apptest::kRunSeconds, [&] { return FindWindow(d, DefaultRootWindow(d), kBoxCaption) == None; }))
        << "Enter closes the box";
    const Window window = WaitForViewable(d, kTitle, &attributes);
    ASSERT_NE(window, None);
    const bool hasData =
        std::filesystem::exists(std::filesystem::path(apptest::StartableProgram()).parent_path() / "data.bin");
    EXPECT_TRUE(WaitFor(apptest::kRunSeconds, [&] {
        const uint32_t bar = PixelAt(d, window, 40, 30);
        return bar != 0 && (!hasData || bar != 0xFFFFFF);
    })) << "the game goes on to its title";
    SendClose(d, window);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << game.StandardError();
}

TEST_F(AppDisplayBox, MissingDataShowsItsBoxAndAClickOnOkEndsTheProgramWithCode1)
{
    Display* d = display.get();
    apptest::ProgramFolder folder;
    ChildProcess game(folder.Program(), Environment("dummy"));
    XWindowAttributes attributes{};
    const Window box = WaitForViewable(d, kBoxCaption, &attributes);
    ASSERT_NE(box, None) << game.StandardError();
    const std::string& f = folder.Path();
    const std::string text = "ゲームのデータが見つかりません。\n次のどれもありません:\n" + f + "/data2/\n" + f +
                             "/data2.bin\n" + f + "/data/\n" + f + "/data.bin\nゲームを終了します。";
    EXPECT_TRUE(ShowsTheBox(d, box, attributes, plat::MSGBOX_ICONERROR, text));
    EXPECT_EQ(FindWindow(d, DefaultRootWindow(d), kTitle), None) << "the game's window never opened";
    EXPECT_TRUE(game.IsRunning()) << "the box waits for its answer";

    auto painted = plat::MessageWindow::Create(plat::MSGBOX_ICONERROR, text, nullptr);
    ASSERT_TRUE(painted);
    const plat::MessageRect ok = painted->Buttons()[0].rect;
    SendClick(d, box, ok.x + ok.width / 2, ok.y + ok.height / 2);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 1) << game.StandardError();
}

TEST_F(AppDisplayBox, WithoutTheFaceTheBoxIsItsLineOnStandardErrorAndNoWindow)
{
    Display* d = display.get();
    apptest::ProgramFolder folder;
    // A fontconfig that knows no font at all.
    const std::string config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    std::map<std::string, std::string> env = Environment("dummy");
    env["FONTCONFIG_FILE"] = config;
    ChildProcess game(folder.Program(), env);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 1) << game.StandardError();
    EXPECT_NE(game.StandardError().find(u8"エラー: ゲームのデータが見つかりません。"), std::string::npos)
        << game.StandardError();
    EXPECT_EQ(FindWindow(d, DefaultRootWindow(d), kBoxCaption), None);
}

}  // namespace
