// The update-check scene through the headless harness with the game's own
// hooks: the program folder is a private folder holding "Version.dat" and
// "UpdateURL.dat", a scripted server publishes a version, and the player
// answers the prompt with keys.
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessInput.h"
#include "tests/harness/DrawRecorder.h"
#include "tests/harness/SampleGame.h"

#include "engine/file/KestaFile.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/sound/KestaSound.h"
#include "game/save/UpdateCheckScene.h"
#include "game/save/VersionCheck.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatProcess.h"
#include "tests/platform/GfxTestSupport.h"
#include "tests/platform/ImageFixtures.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

const KestaGameHooks kGame{&GameInit, &GameMain};
constexpr int kKeyRight = 0xCD;
// The frames the uncovering white wipe takes to clear the screen.
constexpr int kUncoverFrames = 28;

// The line end after the number makes the body look like a text file, so the reader has to cope
// with it.
testhttp::Answer Publish(const std::string& version)
{
    testhttp::Answer a;
    a.body = version + "\r\n";
    return a;
}

// One relative path serves three uses: writing the file, loading it, and picking its plays out of
// the recorded sound calls.
constexpr char kDecideSound[] = "update_scene_sound/decide.wav";

// A short sound beside the test program (where the engine finds loose
// files) in the decide sound's handle, so that its plays are recorded.
void LoadDecideSound()
{
    const fs::path file = fs::path(plat::ExecutableFolder()) / kDecideSound;
    fs::create_directories(file.parent_path());
    const audiotest::Bytes wav = audiotest::PcmWave(1, 22050, 16, audiotest::Square(64, 1, 8, 1000));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
    // A handle of -1 means that no sound was made, and the play count in the test would then prove
    // nothing.
    g_SeTitleFocusdecide = static_cast<int32_t>(KestaSound::CreateFromFile(kDecideSound, 1, true, true, 1));
    ASSERT_NE(g_SeTitleFocusdecide, -1);
}

// Filters by operation and by file, so other sounds and other calls on this one do not raise the
// count.
int DecidePlays(const harness::Harness& h)
{
    return static_cast<int>(std::count_if(h.SoundCalls().begin(), h.SoundCalls().end(), [](const plat::SoundCall& c) {
        return c.op == plat::SoundCall::Play && c.file == kDecideSound;
    }));
}

// Gives each test a private program folder and puts back the process-wide state the tests touch:
// injected keys, the program folder, the spawn recorder, the worker's time bound and the shell.
class UpdateCheckScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetInputInjection();
        SetExeFolderForTests(folder_.Path());
    }
    void TearDown() override
    {
        plat::ResetInputInjection();
        plat::SetProgramSpawnRecorder(nullptr);
        // One test shortens the bound to 300 milliseconds; this returns it to 5000 for those that
        // follow.
        SetVersionCheckBoundForTests(5000);
        SetExeFolderForTests("");
        ResetGameShell();
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    // A server publishing `published`, "Version.dat" holding `local` and
    // "UpdateURL.dat" its address.
    void Offer(const std::string& published, const std::string& local)
    {
        // The server has to run before its address can be written. The fixture owns it, so it
        // stays up until the test is over, or until another Offer replaces it.
        server_ = std::make_unique<testhttp::Server>(Publish(published));
        Write("Version.dat", local);
        Write("UpdateURL.dat", server_->Url() + "\r\n");
    }
    // Boots with the worker's answer in: the next step shows what the scene
    // makes of it.
    void BootAndWaitForTheWorker(harness::Harness& h)
    {
        ASSERT_TRUE(h.Boot());
        // The wait is twice the 5000 bound that TearDown restores, so a worker that runs into that
        // bound still ends within it. A failed check leaves just this helper, not the test.
        ASSERT_TRUE(WaitForVersionCheckForTests(10000));
    }
    // Input given now reaches the virtual buttons two steps later.
    static void Press(harness::Harness& h, int key)
    {
        // The key is held through both steps and released without a further one, so the game sees
        // the release in whatever step the test takes next.
        harness::PressKey(key);
        ASSERT_TRUE(h.Step(2));
        harness::ReleaseKey(key);
    }

    testfiles::TempFolder folder_{"mv_update_scene"};
    std::unique_ptr<testhttp::Server> server_;
};

// Walks the "no" path: 121 against 120 opens the prompt, Right moves from choice 0 to 1, and Enter
// leaves for the title without starting a program.
TEST_F(UpdateCheckScene, ANewerVersionIsOfferedAndNoGoesToTheTitle)
{
    Offer("121", "120\r\n");
    std::vector<plat::SpawnRecord> starts;
    plat::SetProgramSpawnRecorder(&starts);
    harness::Harness h(kGame);
    BootAndWaitForTheWorker(h);
    // The file holds "120" and a line end, and the line end does not disturb the number.
    EXPECT_EQ(g_LocalVersion, 120);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    EXPECT_EQ(g_UpdatePromptState, 1);
    EXPECT_EQ(g_UpdatePromptChoice, 0);
    EXPECT_FALSE(g_VersionCheckThread.joinable());  // joined once done
    // Thirty idle frames without a key must change nothing.
    ASSERT_TRUE(h.Step(30));
    EXPECT_EQ(g_UpdatePromptState, 1);  // the prompt waits for an answer

    Press(h, kKeyRight);
    EXPECT_EQ(g_UpdatePromptChoice, 1);
    Press(h, kKeyEnter);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(h.Spawns().empty());
    // The worker asks once. Waiting in the prompt and answering it cause no second request.
    EXPECT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(g_UpdateNeedsElevation, 0);
    EXPECT_FALSE(fs::exists(folder_ / "TeshmirUpdater.exe"));
}

TEST_F(UpdateCheckScene, NoNewerVersionGoesStraightToTheTitle)
{
    // Opens a server just to learn a free port and closes it at the end of the inner block, so
    // that the address built from the port has nothing listening.
    int closedPort = 0;
    {
        testhttp::Server gone;
        closedPort = gone.Port();
    }
    testhttp::Server server(Publish("121"));
    // The last row pins down how versions compare. With a signed comparison 121 would be greater
    // than -1 and the prompt would open; the expected title scene needs -1 to count as a huge
    // unsigned number. The equal row shows that 121 does not offer 121.
    const struct {
        const char* what;
        const char* local;
        std::string url;
    } kCases[] = {
        {"equal versions", "121", server.Url()},
        {"an older one", "200", server.Url()},
        {"nothing listening", "120", "http://127.0.0.1:" + std::to_string(closedPort) + "/version"},
        {"a local version above every signed number", "-1", server.Url()},
    };
    // Each case overwrites both files before its own boot, since the worker is started while
    // booting.
    for (const auto& c : kCases) {
        Write("Version.dat", c.local);
        Write("UpdateURL.dat", c.url);
        harness::Harness h(kGame);
        BootAndWaitForTheWorker(h);
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(g_Scene, SCENE_TITLE) << c.what;
        EXPECT_EQ(g_UpdatePromptState, 0) << c.what;
        EXPECT_EQ(h.Finish(), 0) << c.what;
    }
}

// With no "UpdateURL.dat" the boot starts neither the thread nor its clock, and the first step
// already reaches the title. The last check makes sure that the game did not create the missing
// file.
TEST_F(UpdateCheckScene, WithoutAnAddressNoWorkerAndNoProbe)
{
    Write("Version.dat", "120");
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    EXPECT_EQ(g_NoUpdateUrl, 1);
    EXPECT_FALSE(g_VersionCheckThread.joinable());
    EXPECT_EQ(g_VersionCheckStartTime, 0);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(g_UpdateSceneStarted, 1);
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_FALSE(fs::exists(folder_ / "UpdateURL.dat"));
}

// Looks at the folder after the boot and the first step: the missing "Version.dat" must still be
// missing, and the elevation flag must stay 0.
TEST_F(UpdateCheckScene, TheProbeMakesNoFile)
{
    testhttp::Server server(Publish("1"));
    Write("UpdateURL.dat", server.Url());  // no Version.dat
    harness::Harness h(kGame);
    BootAndWaitForTheWorker(h);
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);  // 1 is newer than the missing file's 0
    EXPECT_FALSE(fs::exists(folder_ / "Version.dat"));
    EXPECT_EQ(g_UpdateNeedsElevation, 0);
    EXPECT_EQ(h.Finish(), 0);
}

// A server with this answer keeps the connection open without replying, so the worker waits until
// the server goes away or its own bound runs out.
testhttp::Answer Stall()
{
    testhttp::Answer stall;
    stall.stall = true;
    return stall;
}

// Pins the limit from both sides: after 180 steps the scene still waits, and step 181 goes to the
// title while the worker is still running.
TEST_F(UpdateCheckScene, AWorkerThatDoesNotAnswerIn180FramesIsLeftBehind)
{
    // Held by pointer so that the test can close the server before the game finishes.
    auto server = std::make_unique<testhttp::Server>(Stall());
    Write("Version.dat", "120");
    Write("UpdateURL.dat", server->Url());
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(180));
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    EXPECT_EQ(g_UpdatePromptFrames, 180);
    EXPECT_TRUE(g_VersionCheckThread.joinable());
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    // Closing comes before Finish so that the worker is released by the lost connection and not by
    // its time bound.
    server.reset();  // the connection closes: the worker ends without a version
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_EQ(g_RemoteVersion.load(), 0);
}

TEST_F(UpdateCheckScene, AProgramClosedWhileTheWorkerWaitsJoinsItAtItsBound)
{
    testhttp::Server server(Stall());
    Write("Version.dat", "120");
    Write("UpdateURL.dat", server.Url());
    // Set before Boot, because the worker starts during the boot.
    SetVersionCheckBoundForTests(300);
    // Taken before the boot, so the measured span contains the worker's whole wait. Less than 300
    // milliseconds would mean that the program ended without waiting for it.
    const auto start = std::chrono::steady_clock::now();
    harness::Harness h(kGame);
    ASSERT_TRUE(h.Boot());
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The thread must have been joined by now: destroying a std::thread that is still joinable
    // ends the process through std::terminate.
    EXPECT_FALSE(g_VersionCheckThread.joinable());
    EXPECT_EQ(g_RemoteVersion.load(), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(UpdateCheckScene, HoldingEnterAnswersAtOnceWithTheHighlightedYes)
{
    Offer("121", "120");
    std::vector<plat::SpawnRecord> starts;
    plat::SetProgramSpawnRecorder(&starts);
    harness::Harness h(kGame);
    // Pressed before the boot and not released, so the key is already down when the prompt first
    // appears, and one step goes straight to state 2.
    harness::PressKey(kKeyEnter);
    BootAndWaitForTheWorker(h);
    // Has to come before the next step, the one in which the answer plays the sound.
    LoadDecideSound();
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(g_UpdatePromptState, 2);
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::LeftFeed_white);
    EXPECT_EQ(DecidePlays(h), 1);
    // 60 frames later the updater starts and the program ends.
    ASSERT_TRUE(h.Step(59));
    EXPECT_TRUE(starts.empty());
    // Step returns false once the game has ended. The answer's own step and 59 more passed without
    // a start, so the start falls within these two.
    EXPECT_FALSE(h.Step(2));
    EXPECT_EQ(DecidePlays(h), 1);  // once, on the answer
    // Fatal, because the lines below index the first record.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, folder_ / "TeshmirUpdater.exe");
    // The harness runs the game inside the test process, so the test's own process id is the one
    // the updater must be given.
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"-pid", std::to_string(getpid())}));
    EXPECT_EQ(h.Finish(), 0);
    fs::remove_all(fs::path(plat::ExecutableFolder()) / fs::path(kDecideSound).parent_path());
}

// No spawn recorder is set here, so the game really starts a program: a shell script under the
// updater's name.
TEST_F(UpdateCheckScene, YesRunsTheUpdaterWithTheGamesPidAndEndsTheGame)
{
    Offer("121", "120");
    const std::string out = folder_ / "ran.txt";
    // The script's printf repeats its format for each argument, so "-pid" and 42 would give
    // "-pid|42|". It writes to a ".part" file and renames it at the end, so "ran.txt" never
    // appears half written. The mode set next makes the script executable, which a freshly written
    // file is not.
    Write("TeshmirUpdater.exe", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out + ".part\"\nmv \"" + out + ".part\" \"" +
                                    out + "\"\n");
    ::chmod((folder_ / "TeshmirUpdater.exe").c_str(), 0755);
    harness::Harness h(kGame);
    BootAndWaitForTheWorker(h);
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_UpdatePromptState, 1);
    Press(h, kKeyZ);
    EXPECT_EQ(g_UpdatePromptState, 2);
    EXPECT_FALSE(h.Step(100));  // the program ended
    EXPECT_EQ(h.Finish(), 0);
    // The script is a process of its own and may finish after the game, so its file is awaited for
    // up to 1000 * 10 milliseconds, or ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testfiles::ReadWholeFile(out), "-pid|" + std::to_string(getpid()) + "|");
}

// Nothing was written under the updater's name, so the start fails, and the game must report it
// and go on instead of ending.
TEST_F(UpdateCheckScene, AnUpdaterThatCannotStartLeavesTheGameOnTheTitle)
{
    Offer("121", "120");
    harness::Harness h(kGame);
    BootAndWaitForTheWorker(h);
    ASSERT_TRUE(h.Step(1));
    Press(h, kKeyZ);
    testing::internal::CaptureStderr();
    // Seventy steps reach past the 60 frames between the answer and the start. Step returning true
    // shows that the game still runs.
    ASSERT_TRUE(h.Step(70));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(err, "miraveth: the updater could not be started (error 0x80070002); the game goes on\n");
    EXPECT_EQ(h.Finish(), 0);
}

// ---- The picture ----

const char* const kImages[] = {"titlebg.png", "update.png", "jougebar.png", "wipe.png"};
// Runs parallel to kImages: the image at index i goes into the sprite slot at index i, so both
// lists must keep the same order and length.
const int kSlots[] = {0, 10, 59, 86};

// Small images beside the test program (where the engine finds loose
// files), one per slot of the scene.
void LoadSlots()
{
    const fs::path folder = fs::path(plat::ExecutableFolder()) / "update_scene";
    fs::create_directories(folder);
    for (int i = 0; i < 4; ++i) {
        // An 8 by 8 image has 64 pixels, all of one opaque colour that differs by slot: index 3
        // gives 0xFF0000C0.
        const imagetest::Bytes png = imagetest::PngFromArgb(8, 8, std::vector<uint32_t>(64, 0xFF000000u | (i * 0x40)));
        std::ofstream(folder / kImages[i], std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        SpritePair& pair = g_SpriteTable[kSlots[i]];
        pair.texture = KestaTexture::CreateFromFile((std::string("update_scene/") + kImages[i]).c_str(), FORMAT_TEXTURE, 0);
        pair.sprite = KestaSprite::Create(60, 1, false);
        KestaSprite::SetTexture(pair.sprite, 0, pair.texture);
    }
}

// Exact equality, so a shift by a single pixel fails.
bool SameRect(const KestaRect& a, const KestaRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST_F(UpdateCheckScene, ThePromptIsDrawnOverTheTitleBackdropInItsOrder)
{
    Offer("121", "120");
    harness::Harness h(kGame);
    BootAndWaitForTheWorker(h);
    LoadSlots();
    // The second pass relies on the first, which ends by pressing Right and so moves the choice
    // from 0 to 1.
    for (int choice : {0, 1}) {
        ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(g_UpdatePromptState, 1);
        ASSERT_EQ(g_UpdatePromptChoice, choice);
        const auto frame = h.Draws().LastFrame();
        const auto backdrop = harness::DrawRecorder::OnTexture(frame, "titlebg.png");
        const auto prompt = harness::DrawRecorder::OnTexture(frame, "update.png");
        ASSERT_EQ(backdrop.size(), 1u);
        // Both draws come from one texture: the prompt box first, then the highlighted answer.
        ASSERT_EQ(prompt.size(), 2u);
        EXPECT_TRUE(SameRect(backdrop[0].dest, {0, 0, 1280, 720}));
        EXPECT_TRUE(SameRect(backdrop[0].source, {0, 0, 1280, 720}));
        EXPECT_EQ(backdrop[0].z, 32862.0f);
        EXPECT_TRUE(SameRect(prompt[0].dest, {460, 300, 344, 162}));
        EXPECT_TRUE(SameRect(prompt[0].source, {0, 324, 344, 162}));
        // The box has the same depth as the backdrop, so depth cannot separate them and the draw
        // sequence checked below has to put the box on top.
        EXPECT_EQ(prompt[0].z, 32862.0f);
        // The two highlights lie side by side in the image: the first starts at 344 and is 118
        // wide, so the second starts at 462.
        const KestaRect answerSource = choice == 0 ? KestaRect{344, 0, 118, 32} : KestaRect{462, 0, 118, 32};
        const KestaRect answerDest = choice == 0 ? KestaRect{512, 386, 118, 32} : KestaRect{647, 386, 118, 32};
        EXPECT_TRUE(SameRect(prompt[1].dest, answerDest));
        EXPECT_TRUE(SameRect(prompt[1].source, answerSource));
        EXPECT_EQ(prompt[1].z, 32777.0f);
        for (const auto& r : {backdrop[0], prompt[0], prompt[1]})
            EXPECT_EQ(r.color, 0xFFFFFFFFu);
        EXPECT_LT(backdrop[0].sequence, prompt[0].sequence);
        EXPECT_LT(prompt[0].sequence, prompt[1].sequence);
        EXPECT_EQ(harness::DrawRecorder::RenderOrder(frame, false),
                  (std::vector<std::string>{"titlebg.png", "update.png", "jougebar.png", "wipe.png"}));
        // After the second pass this press is not needed for any further check.
        if (choice == 0)
            Press(h, kKeyRight);
    }
    EXPECT_EQ(h.Finish(), 0);
    fs::remove_all(fs::path(plat::ExecutableFolder()) / "update_scene");
}

// ---- On the sample data ----

TEST_F(UpdateCheckScene, OnTheSampleDataThePromptShowsOverTheTitleBackdropAndNoLeadsToTheTitle)
{
    // Without the sample data this test fails; it is not skipped.
    ASSERT_TRUE(harness::SampleDataExists());
    Offer("121", "120");
    std::vector<plat::SpawnRecord> starts;
    plat::SetProgramSpawnRecorder(&starts);
    harness::Harness h(harness::kGameOnSampleData);
    BootAndWaitForTheWorker(h);
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    ASSERT_EQ(g_UpdatePromptState, 1);
    // The start-up's uncovering white wipe runs on under the prompt; the
    // frame is taken once it has ended.
    EXPECT_EQ(cWipeManagerObj.pattern, cWipeManager::None_White);
    ASSERT_TRUE(h.Step(kUncoverFrames));
    ASSERT_EQ(g_UpdatePromptState, 1);
    ASSERT_EQ(g_UpdatePromptChoice, 0);
    const auto frame = h.Draws().LastFrame();
    EXPECT_EQ(harness::DrawRecorder::OnTexture(frame, "titlebg.png").size(), 1u);
    EXPECT_EQ(harness::DrawRecorder::OnTexture(frame, "update.png").size(), 2u);
    const auto wipe = harness::DrawRecorder::OnTexture(frame, "wipe.png");
    ASSERT_EQ(wipe.size(), 1u);
    // The top byte of the colour is its alpha. The wipe sprite is still drawn, but 0 there means
    // it no longer covers anything in the picture compared next.
    EXPECT_EQ(wipe[0].color >> 24, 0u) << "the wipe has cleared";
    const plat::GfxRef<plat::GfxSurface> backBuffer = harness::BackBuffer();
    ASSERT_TRUE(backBuffer);
    EXPECT_TRUE(gfxtest::MatchesGolden(backBuffer.Get(), "update_prompt"));

    Press(h, kKeyRight);
    EXPECT_EQ(g_UpdatePromptChoice, 1);
    Press(h, kKeyEnter);
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    // Ten more steps show that the game stays on the title and starts no updater late.
    ASSERT_TRUE(h.Step(10));
    EXPECT_EQ(g_Scene, SCENE_TITLE);
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(h.Spawns().empty());
}

}  // namespace
