// The headless harness: boots the engine in-process with a game's two hooks
// and lets a test step the game whole frames at a time. The game runs on a
// thread of its own, but never at the same time as the test: between steps
// it waits inside its frame pump (after the frame wait and the input refresh,
// before the frame is drawn), so the test can read and change the engine's
// state freely. Message boxes are recorded, never shown. Input comes from
// HarnessInput.h (and sessions, SessionReplay.h) through the platform's
// devices; the real keyboard, pads and mouse are ignored unless asked for.
//
//   harness::Harness h({&GameInit, &GameMain});
//   ASSERT_TRUE(h.Boot());        // paused in the pump of frame 1
//   h.Step(10);                   // frames 1 to 10 drawn and presented
//   h.SaveScreenshot("out.png");  // the back buffer: frame 10
//   EXPECT_EQ(h.Finish(), 0);     // closes the window and ends the boot
#pragma once

#include "engine/core/KestaBoot.h"
#include "platform/AudioRecord.h"
#include "platform/GfxDevice.h"
#include "platform/PlatMessageBox.h"
#include "tests/harness/DrawRecorder.h"
#include "tests/support/TempFolder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SDL_Thread;

namespace harness {

class SessionRecorder;

struct Options {
    // Frames are paced by a virtual clock that jumps over every wait, so
    // steps take no wall-clock time; true paces them by the real clock.
    bool realTime = false;
    // The command line after the program's name.
    std::vector<std::string> arguments;
    // XDG_DATA_HOME for the boot, exactly as given (empty: set but empty);
    // without it each harness gets a fresh private folder of its own, so no
    // test touches the user's save folder.
    std::optional<std::string> dataHome;
    // Starts of the program itself that the game asks for are recorded (see
    // Spawns); false makes them fail.
    bool spawnsStart = true;
    // False opens a real window when a display exists.
    bool headless = true;
    // True reads the real keyboard, pads and mouse beside the injected
    // input (HarnessInput.h); false sees injected input alone.
    bool realDevices = false;
    // Records the run's input (SessionRecorder.h) into this file at Finish.
    std::string recordPath;
    // Record what each frame draws (see DrawRecorder).
    bool recordDraws = true;
};

// The device's back buffer (empty without a device): what the last frame
// drew, for golden-frame comparisons.
plat::GfxRef<plat::GfxSurface> BackBuffer();

class Harness {
public:
    explicit Harness(KestaGameHooks game, Options options = Options());
    // Finishes a run that is still going.
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Resets the engine, forces the headless platform and boots. True once
    // the game is paused in its first frame's pump; false when the program
    // ended before it (a failed or refused start).
    bool Boot();
    // Lets the game run `frames` whole frames; false when the program ended
    // on the way.
    bool Step(int frames = 1);
    // Asks the program to end (as its quit entry would), lets it finish and
    // returns the boot's result. The engine is then reset.
    int Finish();

    bool IsRunning() const;
    // Frame pumps reached so far: 1 after Boot, 11 after Step(10).
    uint64_t FrameCount() const;
    // Writes the device's back buffer as a PNG file; false without a device
    // or when the file cannot be written.
    bool SaveScreenshot(const std::string& pathUtf8) const;
    // The message boxes asked for so far, in order.
    const std::vector<plat::MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
    // The data folder the boot gets as XDG_DATA_HOME.
    const std::string& DataHome() const { return m_dataHome; }
    // The starts of the program itself that the game asked for (argument
    // lists); nothing is started. When the game ends its process, Finish and
    // the failed Boot or Step return its exit code.
    const std::vector<std::vector<std::string>>& Spawns() const { return m_spawns; }
    // True once the game has ended its process (plat::EndProcess) instead
    // of returning from its main function: the game's own end did not run.
    bool EndedItsProcess() const;
    // What the frames drew (read it while the game waits between steps).
    DrawRecorder& Draws() { return m_draws; }

    // Sound (HarnessAudio.cpp). No audio device is opened: every frame pump
    // mixes 735 sample frames of 16-bit stereo (left, right, ...) into the
    // capture, so captures repeat byte for byte. The records hold each
    // sound-effect play, stop and volume change and each music-library call.
    const std::vector<int16_t>& AudioSamples() const { return m_audio; }
    const std::vector<plat::SoundCall>& SoundCalls() const { return m_audioRecord.sounds; }
    const std::vector<plat::MusicCall>& MusicCalls() const { return m_audioRecord.music; }
    // The files of the sound-effect plays recorded from SoundCalls()[mark] on.
    std::vector<std::string> SoundsPlayedSince(size_t mark) const;
    void ClearAudio();

private:
    enum class Turn { Test, Game };

    static void OnFrame();
    static int RunGame(void* harness);
    void PauseInFrame();
    void StartAudio();
    void MixFrameAudio();
    void StopAudio();
    // Hands the turn to the game and waits until it comes back or the game ends.
    void Resume(bool askExit);
    // Input for the run (HarnessInput.cpp).
    void StartInput();
    void EndInput();

    KestaGameHooks m_game;
    Options m_options;
    std::vector<plat::MessageBoxRecord> m_boxes;
    DrawRecorder m_draws;
    std::vector<int16_t> m_audio;
    plat::AudioRecord m_audioRecord;
    // An SDL thread, so that SDL frees what it keeps per thread when the
    // thread ends.
    SDL_Thread* m_thread = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Turn m_turn = Turn::Test;
    bool m_ended = false;
    bool m_exitAsked = false;
    bool m_processEnded = false;
    uint64_t m_frames = 0;
    int m_result = 0;
    std::unique_ptr<testfiles::TempFolder> m_privateData;
    std::string m_dataHome;
    std::vector<std::vector<std::string>> m_spawns;
    std::vector<std::string> m_argStrings;
    std::vector<char*> m_argv;
    std::unique_ptr<SessionRecorder> m_recorder;
};

}  // namespace harness
