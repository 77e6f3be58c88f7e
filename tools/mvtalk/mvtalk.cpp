// Plays one talk of the data set on the game's own talk managers, so that
// any talk can be looked at without playing up to it.
//
//   mvtalk ID                         a full-screen talk by id
//   mvtalk --map ID [--unit N]        a talk over the battle map by id
//   mvtalk --path talk/script/...     a full-screen talk by path
//   mvtalk --map --path ... [--unit N]
//   options: --data FILE (default: the build's sample data.bin),
//            --frames N --screenshot OUT.png (headless: N frames, then the
//            last frame as a PNG)
//
// The talk keys are the game's default key map (Z decide, X cancel, up for
// the log, Ctrl to skip, Escape to the end). The program ends when the talk
// has finished, or after N frames.
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "game/adv/ADVManager.h"
#include "game/adv/BasicADVLayer.h"
#include "game/shell/KeyMap.h"
#include "platform/GfxDevice.h"
#include "platform/GfxScreenshot.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

struct Options {
    bool map = false;
    bool byPath = false;
    int32_t id = 0;
    int32_t unit = -1;
    std::string path;
    std::string data = MVTALK_DEFAULT_DATA;
    long frames = 0;  // 0: until the talk ends
    std::string screenshot;
};

Options g_options;
int g_status = 0;

int Usage()
{
    std::fprintf(stderr,
                 "usage: mvtalk ID\n"
                 "       mvtalk --map ID [--unit N]\n"
                 "       mvtalk [--map] --path talk/script/NAME.lua [--unit N]\n"
                 "options: --data FILE, --frames N, --screenshot OUT.png (needs --frames)\n");
    return 2;
}

bool ParseInt(const char* text, long long low, long long high, long long& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    bool haveTalk = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long long value = 0;
        if (arg == "--map") {
            options.map = true;
        } else if (arg == "--path" && next) {
            options.byPath = true;
            options.path = next;
            haveTalk = true;
            ++i;
        } else if (arg == "--unit" && ParseInt(next, INT_MIN, INT_MAX, value)) {
            options.unit = static_cast<int32_t>(value);
            ++i;
        } else if (arg == "--data" && next) {
            options.data = next;
            ++i;
        } else if (arg == "--frames" && ParseInt(next, 1, 1000000, value)) {
            options.frames = static_cast<long>(value);
            ++i;
        } else if (arg == "--screenshot" && next) {
            options.screenshot = next;
            ++i;
        } else if (!haveTalk && ParseInt(arg.c_str(), INT_MIN, INT_MAX, value)) {
            options.id = static_cast<int32_t>(value);
            haveTalk = true;
        } else {
            return false;
        }
    }
    return haveTalk && (options.screenshot.empty() || options.frames > 0);
}

bool Init()
{
    Kesta::SetWindowTitle(u"mvtalk");
    Kesta::SetScreenInfo(1280, 720, true);
    Kesta::SetFrameRate(60);
    Kesta::SetSleepWhenInactive(false);
    Kesta::SetUseOption(Kesta::USE_INPUT);
    KestaFile::SetPackFile(0, "", g_options.data.c_str());
    return true;
}

void UseDefaultKeyMap()
{
    std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), g_KeyboardKeyMap);
    std::copy(std::begin(kDefaultPadButtons), std::end(kDefaultPadButtons), g_PadButtonMap);
    g_PadNumber = 0;
}

// Starts the talk; the manager that runs it.
ADVManagerBase* StartTalk()
{
    if (g_options.map) {
        ADVMapManager* manager = ADVMapManager::getInstance();
        if (g_options.byPath)
            manager->playScript(g_options.path, g_options.unit);
        else
            manager->playTalk(g_options.id, g_options.unit);
        return manager;
    }
    ADVManager* manager = ADVManager::getInstance();
    if (g_options.byPath)
        manager->playScript(g_options.path);
    else
        manager->playTalk(g_options.id);
    return manager;
}

bool SaveBackBuffer(const std::string& path)
{
    plat::GfxDevice* device = Kesta3D::GetDevice();
    plat::GfxRef<plat::GfxSurface> backBuffer;
    return device && plat::Succeeded(device->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO, backBuffer.Put())) &&
           plat::Succeeded(plat::SaveSurfacePng(backBuffer.Get(), path));
}

void Main()
{
    if (!Kesta::Start()) {
        g_status = 1;
        return;
    }
    Kesta3D::SetAlphaTestEnable(true);
    Kesta3D::SetFilterEnable(false);
    Kesta3D::SetBlendingType(BLEND_ALPHA);
    UseDefaultKeyMap();
    ADVManagerBase* manager = StartTalk();
    if (manager->isFinished() && manager->layer() && manager->layer()->requestedScript().empty()) {
        std::fprintf(stderr, "mvtalk: no talk has that id\n");
        g_status = 1;
    }
    long frame = 0;
    while (g_status == 0 && Kesta::MainLoop(false)) {
        Kesta3D::Clear(plat::CLEAR_TARGET, 0xFF203040, 1.0f, 0, nullptr);
        manager->update();
        const bool begun = Kesta3D::BeginScene();
        if (begun)
            manager->draw();
        Kesta3D::EndScene();
        ++frame;
        const bool last = g_options.frames > 0 ? frame >= g_options.frames : manager->isFinished();
        if (last && !g_options.screenshot.empty() && !SaveBackBuffer(g_options.screenshot)) {
            std::fprintf(stderr, "mvtalk: cannot write %s\n", g_options.screenshot.c_str());
            g_status = 1;
        }
        Kesta3D::Refresh();
        if (last)
            break;
    }
    manager->endTalk();
    DestroyTalkManagers();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ParseArguments(argc, argv, g_options))
        return Usage();
    // The boot makes the program's folder the current one.
    if (char* absolute = realpath(g_options.data.c_str(), nullptr)) {
        g_options.data = absolute;
        std::free(absolute);
    } else {
        std::fprintf(stderr, "mvtalk: cannot open %s\n", g_options.data.c_str());
        return 1;
    }
    if (!g_options.screenshot.empty() && g_options.screenshot[0] != '/') {
        char* folder = getcwd(nullptr, 0);
        if (folder) {
            g_options.screenshot = std::string(folder) + "/" + g_options.screenshot;
            std::free(folder);
        }
    }
    if (g_options.frames > 0)
        setenv("MIRAVETH_HEADLESS", "1", 1);
    char program[] = "mvtalk";
    char* bootArgs[] = {program, nullptr};
    const int booted = Kesta::Boot(1, bootArgs, {&Init, &Main});
    return booted != 0 ? booted : g_status;
}
