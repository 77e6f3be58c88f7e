// The real program under an X display: the white 1280 x 720 window with the
// game's title, centred, and the end of the program when it is closed.
#include "tests/app/ChildProcess.h"

// Before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using apptest::ChildProcess;
using apptest::WaitFor;

const char kTitle[] = u8"Miraveth　ver1.20";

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

// Windows come and go while the tree is searched (the program makes and
// drops helper windows); a request on one that is gone only fails.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

TEST(AppDisplay, TitledWindowShowsTheTitleAndClosingItEndsTheProgram)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    XSetErrorHandler(&IgnoreXError);
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display);
    Display* d = display.get();

    std::string folder = (std::filesystem::temp_directory_path() / "mv_display_XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The virtual display has no graphics card: SDL's own software presenter
    // stands in for a software OpenGL driver, which now and then never showed
    // a frame under Xvfb.
    ChildProcess game(MV_MIRAVETH, {{"XDG_RUNTIME_DIR", folder},
                                    {"MIRAVETH_HEADLESS", ""},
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
    const bool hasData = std::filesystem::exists(std::filesystem::path(MV_MIRAVETH).parent_path() / "data.bin");
    EXPECT_TRUE(WaitFor(apptest::kRunSeconds, [&] {
        const uint32_t bar = PixelAt(d, window, 40, 30);
        return bar != 0 && (!hasData || bar != 0xFFFFFF);
    })) << (hasData ? "with" : "without") << " data.bin";

    SendClose(d, window);
    EXPECT_EQ(game.WaitExit(apptest::kRunSeconds), 0) << game.StandardError();
    std::filesystem::remove_all(folder);
}

}  // namespace
