// The main window's message procedure: the engine's message table first,
// then the dialog module, then the default handling.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaCDDA.h"
#include "engine/core/KestaDialog.h"
#include "engine/core/KestaFEP.h"
#include "engine/core/KestaMedia.h"
#include "engine/core/KestaModuleHooks.h"
#include "engine/core/KestaNetwork.h"
#include "engine/core/KestaRunState.h"
#include "platform/PlatDesktop.h"

#include <iterator>

namespace Kesta {
namespace {

using detail::Run;
using detail::RunState;
using plat::Message;

// True when the message is answered (with 0) at once.
using Handler = bool (*)(const Message&);

struct MessageEntry {
    uint32_t id;
    Handler handle;
};

void Call(void (*hook)())
{
    if (hook)
        hook();
}

bool OnCreate(const Message&)
{
    if (!GetShowCursor())
        plat::ShowCursor(false);
    return false;
}

bool OnDestroy(const Message&)
{
    plat::PostQuitMessage(0);
    return false;
}

bool OnMove(const Message&)
{
    RunState& run = Run();
    if (run.cursorClipped && run.windowHandle)
        run.windowHandle->ConfineCursor(true);
    return false;
}

bool OnClose(const Message&)
{
    if (!GetShowCursor())
        plat::ShowCursor(true);
    Run().windowHandle = nullptr;
    WindowProc({plat::MSG_DESTROY, 0, 0});
    return false;
}

bool OnActivateApp(const Message& m)
{
    Run().active = m.wParam != 0;
    return false;
}

bool OnChar(const Message& m)
{
    KestaFEP::OnChar(static_cast<uint8_t>(m.wParam));
    return false;
}

bool OnSysKeyDown(const Message& m)
{
    if (m.wParam == plat::KEY_RETURN)
        ChangeScreenMode();
    else if (m.wParam == plat::KEY_F4)
        Exit();
    return false;
}

// No screen saver and no monitor power-off while the program runs.
bool OnSysCommand(const Message& m)
{
    const uint64_t command = m.wParam & 0xFFF0;
    return command == plat::SYSCOMMAND_SCREENSAVE || command == plat::SYSCOMMAND_MONITORPOWER;
}

bool OnLeftDoubleClick(const Message&)
{
    Call(GetInputHooks().onLeftDoubleClick);
    return false;
}

bool OnRightDoubleClick(const Message&)
{
    Call(GetInputHooks().onRightDoubleClick);
    return false;
}

bool OnMiddleDoubleClick(const Message&)
{
    Call(GetInputHooks().onMiddleDoubleClick);
    return false;
}

bool OnMouseWheel(const Message& m)
{
    if (GetInputHooks().onMouseWheel)
        GetInputHooks().onMouseWheel(static_cast<int16_t>(static_cast<uint16_t>(m.wParam >> 16)));
    return false;
}

bool OnMciNotify(const Message& m)
{
    KestaCDDA::OnNotify(m.wParam, m.lParam);
    return false;
}

bool OnSocket(const Message& m)
{
    KestaNetwork::OnSocketMessage(Run().windowHandle, m.wParam, m.lParam);
    return false;
}

bool OnMediaEvent(const Message&)
{
    KestaMedia::OnGraphNotify();
    return false;
}

const MessageEntry kMessageTable[] = {
    {plat::MSG_CREATE, &OnCreate},
    {plat::MSG_DESTROY, &OnDestroy},
    {plat::MSG_MOVE, &OnMove},
    {plat::MSG_CLOSE, &OnClose},
    {plat::MSG_ACTIVATEAPP, &OnActivateApp},
    {plat::MSG_CHAR, &OnChar},
    {plat::MSG_SYSKEYDOWN, &OnSysKeyDown},
    {plat::MSG_SYSCOMMAND, &OnSysCommand},
    {plat::MSG_LBUTTONDBLCLK, &OnLeftDoubleClick},
    {plat::MSG_RBUTTONDBLCLK, &OnRightDoubleClick},
    {plat::MSG_MBUTTONDBLCLK, &OnMiddleDoubleClick},
    {plat::MSG_MOUSEWHEEL, &OnMouseWheel},
    {plat::MSG_MCINOTIFY, &OnMciNotify},
    {plat::MSG_USER + 1, &OnSocket},
    {plat::MSG_USER + 2, &OnMediaEvent},
};

// What the window system does with a message nobody answered: a close takes
// the window off the screen (the object itself lives until the boot ends,
// as the device still refers to it).
intptr_t DefaultProc(const Message& m)
{
    if (m.id == plat::MSG_CLOSE && Run().window)
        Run().window->Hide();
    return 0;
}

}  // namespace

intptr_t WindowProc(const Message& message)
{
    for (const MessageEntry& e : kMessageTable)
        if (e.id == message.id && e.handle(message))
            return 0;
    intptr_t result = 0;
    if (KestaDialog::MessageHook(message, &result))
        return result;
    return DefaultProc(message);
}

}  // namespace Kesta
