#include "tests/harness/Harness.h"

#include "engine/core/Kesta.h"
#include "engine/core/KestaFrame.h"
#include "engine/core/KestaMath.h"
#include "engine/gfx/Kesta3D.h"
#include "game/shell/GameShell.h"
#include "engine/gfx/KestaDrawRecorder.h"
#include "platform/GfxScreenshot.h"
#include "platform/PlatProcess.h"
#include "platform/PlatRand.h"
#include "tests/harness/SessionRecorder.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace harness {
namespace {

Harness* g_current = nullptr;

// A clock that only moves when it is read or slept on: each reading is one
// microsecond later, each sleep moves it on by the time slept.
class VirtualClock final : public KestaClock {
public:
    uint64_t Now() override { return m_now += kReadStep; }
    void Sleep(uint32_t ms) override { m_now += uint64_t{ms} * 1000000u; }

private:
    static constexpr uint64_t kReadStep = 1000;
    uint64_t m_now = 1000000000;
};

VirtualClock g_virtualClock;

// The game ending its process: thrown by the process-end hook and caught
// where the boot was called, so the test process lives on.
struct ProcessEnded {
    int code;
};

void ThrowProcessEnded(int code) { throw ProcessEnded{code}; }

constexpr uint32_t kRandSeed = 20240601;

// One private folder per test process for the single-instance lock files,
// so that tests running side by side never refuse each other. It is removed
// when the process ends; a child forked from the test leaves it to its parent.
class LockFolder {
public:
    ~LockFolder()
    {
        if (getpid() != m_owner)
            (void)m_folder.release();
    }
    const std::string& Path() const { return m_folder->Path(); }

private:
    std::unique_ptr<testfiles::TempFolder> m_folder = std::make_unique<testfiles::TempFolder>("miraveth-harness");
    pid_t m_owner = getpid();
};

void UsePrivateLockFolder()
{
    static const LockFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
}

}  // namespace

Harness::Harness(KestaGameHooks game, Options options) : m_game(game), m_options(options)
{
    if (m_options.dataHome) {
        m_dataHome = *m_options.dataHome;
    } else {
        m_privateData = std::make_unique<testfiles::TempFolder>("miraveth-data");
        m_dataHome = m_privateData->Path();
    }
    m_argStrings.push_back("miraveth");
    m_argStrings.insert(m_argStrings.end(), m_options.arguments.begin(), m_options.arguments.end());
    for (std::string& a : m_argStrings)
        m_argv.push_back(a.data());
    m_argv.push_back(nullptr);
}

Harness::~Harness() { Finish(); }

bool Harness::Boot()
{
    if (m_thread || g_current)
        return false;
    if (m_options.headless)
        setenv("MIRAVETH_HEADLESS", "1", 1);
    setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
    UsePrivateLockFolder();
    Kesta::ResetEngine();
    ResetGameShell();
    // A boot is a fresh process: the runtime library's generator (the map's
    // jitter, the movement search's tie-breaks) starts from its first number,
    // so a scenario plays the same whatever ran before it in the binary.
    plat::CrtRandReset();
    StartInput();
    m_spawns.clear();
    plat::SetSpawnRecorder(&m_spawns, m_options.spawnsStart);
    plat::SetProcessEndHook(&ThrowProcessEnded);
    if (!m_options.realTime)
        Kesta::SetClock(&g_virtualClock);
    m_boxes.clear();
    plat::SetMessageBoxRecorder(&m_boxes);
    m_draws.Clear();
    KestaDrawRecord::SetRecorder(m_options.recordDraws ? &m_draws : nullptr);
    StartAudio();
    Kesta::SetFrameHook(&OnFrame);
    g_current = this;
    m_ended = m_exitAsked = m_processEnded = false;
    m_frames = 0;
    m_turn = Turn::Game;
    m_thread = SDL_CreateThread(&Harness::RunGame, "game", this);
    if (!m_thread) {
        g_current = nullptr;
        EndInput();
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_turn == Turn::Test; });
    // Every run draws the same random numbers, so recorded sessions replay alike.
    KestaMath::SetRandSeed(kRandSeed);
    return !m_ended;
}

bool Harness::Step(int frames)
{
    for (int i = 0; i < frames && IsRunning(); ++i)
        Resume(false);
    return IsRunning();
}

int Harness::Finish()
{
    if (!m_thread)
        return m_result;
    if (IsRunning())
        Resume(true);
    SDL_WaitThread(m_thread, nullptr);
    m_thread = nullptr;
    Kesta::ResetEngine();
    EndInput();
    plat::SetMessageBoxRecorder(nullptr);
    plat::SetSpawnRecorder(nullptr);
    plat::SetProcessEndHook(nullptr);
    KestaDrawRecord::SetRecorder(nullptr);
    StopAudio();
    g_current = nullptr;
    return m_result;
}

bool Harness::EndedItsProcess() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_processEnded;
}

bool Harness::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread && !m_ended;
}

uint64_t Harness::FrameCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

plat::GfxRef<plat::GfxSurface> BackBuffer()
{
    plat::GfxDevice* device = Kesta3D::GetDevice();
    plat::GfxRef<plat::GfxSurface> backBuffer;
    if (!device || plat::Failed(device->GetBackBuffer(0, 0, plat::BACKBUFFER_TYPE_MONO, backBuffer.Put())))
        backBuffer.Reset();
    return backBuffer;
}

bool Harness::SaveScreenshot(const std::string& pathUtf8) const
{
    const plat::GfxRef<plat::GfxSurface> backBuffer = BackBuffer();
    return backBuffer && plat::Succeeded(plat::SaveSurfacePng(backBuffer.Get(), pathUtf8));
}

void Harness::OnFrame()
{
    if (!g_current)
        return;
    g_current->MixFrameAudio();
    g_current->PauseInFrame();
}

void Harness::PauseInFrame()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_frames;
    m_draws.StartFrame(m_frames);
    if (!m_exitAsked) {
        m_turn = Turn::Test;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_turn == Turn::Game; });
    }
    if (m_exitAsked)
        Kesta::Exit();
}

int Harness::RunGame(void* harness)
{
    Harness& h = *static_cast<Harness*>(harness);
    int result = 0;
    bool processEnded = false;
    try {
        result = Kesta::Boot(static_cast<int>(h.m_argStrings.size()), h.m_argv.data(), h.m_game);
    } catch (const ProcessEnded& end) {
        result = end.code;
        processEnded = true;
    }
    std::lock_guard<std::mutex> lock(h.m_mutex);
    h.m_result = result;
    h.m_processEnded = processEnded;
    h.m_ended = true;
    h.m_turn = Turn::Test;
    h.m_changed.notify_all();
    return result;
}

void Harness::Resume(bool askExit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_exitAsked = m_exitAsked || askExit;
    m_turn = Turn::Game;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_turn == Turn::Test; });
}

}  // namespace harness
