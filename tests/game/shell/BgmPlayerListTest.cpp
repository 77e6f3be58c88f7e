// Music by id over the music library's stand-in: the calls each id makes,
// as the library records them, the volume, the library's start and end, and
// the ways the library or a track can be missing.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/sound/KestaSound.h"
#include "game/save/SaveData.h"
#include "game/shell/BgmPlayerList.h"
#include "platform/AudioRecord.h"
#include "platform/PlatMessageBox.h"
#include "platform/PlatModule.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using audiotest::Bytes;

// Plays tracks by id through the global g_BgmPlayers and checks each step from outside: by the
// library calls a recorder keeps, by the samples mixed from a capturing sink, by the text printed
// to stdout and by the message boxes. The fixture packs three tones into a temporary archive and
// installs the recorders; each test then calls InitBgmPlayerDll itself, after choosing which
// library that start will find. Reading the recorded calls also empties them, so a test drops the
// calls of its preparation before the ones it compares. The player, the function table, the save
// data and the module overrides are process-wide, so they have to be put back after each test.
constexpr char kLibraryFile[] = "BGMPlayer2.dll";
const char kStartFailedBox[] =
    "音声デバイスを開けませんでした。\r\nゲームは続行できますが、BGMは鳴りません。";

// Three short tones of their own pitch: enough to hear which track plays.
Bytes Tone(uint32_t period) { return audiotest::OggVorbis(2, 44100, audiotest::Square(4410, 2, period, 8000)); }

class BgmPlayerListTest : public ::testing::Test {
protected:
    // The archive is on disk before KestaFile is told its name, and both pack slots are named
    // before a test can start the library, since the roots expected from InitBgmPlayerDll are
    // these same two pairs. ResetBgmPlayerDll and InitStatic clear what an earlier test may have
    // left in the globals.
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        WriteArchive({{"BGM/title.ogg", Tone(100)}, {"BGM/battle.ogg", Tone(60)}, {"BGM/gameover.ogg", Tone(140)}});
        Kesta::SetProgramFolder(m_folder.Path());
        ASSERT_TRUE(KestaFile::Initialize());
        KestaFile::SetPackFile(0, "data2", "data2.bin");
        KestaFile::SetPackFile(1, "data", "data.bin");
        KestaSound::ConnectMusicLibrary();
        plat::SetAudioRecorder(&m_record);
        plat::SetMessageBoxRecorder(&m_boxes);
        ResetBgmPlayerDll();
        g_SaveData.InitStatic();
    }
    void TearDown() override
    {
        // The release comes first, while the function table, the overrides and the recorders a
        // test used are still in place; it may still have a player to delete through them.
        ReleaseBgmPlayerDll();
        ResetBgmPlayerDll();
        SetBgmLibraryFactory(nullptr);
        plat::ResetModuleOverrides();
        // Both recorders point at members of this fixture, so they are detached before the fixture
        // is destroyed.
        plat::SetMessageBoxRecorder(nullptr);
        plat::SetAudioRecorder(nullptr);
        KestaSound::Reset();
        KestaFile::Finalize();
        Kesta::ResetConfig();
        g_SaveData.InitStatic();
        // Runs before m_folder is destroyed, because members outlive TearDown.
        ASSERT_EQ(chdir(m_oldCwd), 0);
    }

    // Packs the members into data.bin, replacing an earlier one whole. A failed ASSERT returns
    // from this helper only, and the caller goes on.
    void WriteArchive(const std::vector<KestaFile::PackMember>& members)
    {
        std::vector<uint8_t> pack;
        std::string error;
        ASSERT_TRUE(KestaFile::BuildPack(members, &pack, &error)) << error;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when the helper returns.
        std::ofstream(m_folder / "data.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    }

    // The calls recorded since the last look, each as one line; players are
    // named by the order of their creation in the test ("p1", "p2" ...).
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> lines;
        for (const plat::MusicCall& c : m_record.music) {
            // The new player is listed before the names are looked up, so the line of its own
            // creation already carries its number.
            if (c.call == "CreateSoundPlayer")
                m_players.push_back(c.player);
            std::string who;
            // A call with player 0, or with a player whose creation was not seen, gets no name;
            // that is how library-wide calls such as XAudio2LibEnd appear bare.
            for (size_t i = 0; i < m_players.size(); ++i)
                if (c.player != 0 && m_players[i] == c.player)
                    who = "p" + std::to_string(i + 1) + " ";
            std::string line = who + c.call;
            if (c.call == "CreateSoundPlayer")
                line += " " + c.text + " " + std::to_string(c.number);
            else if (c.call == "SetVolume")
                line += " " + std::to_string(c.value).substr(0, 4) + " " + std::to_string(c.number);
            else if (c.call == "SetRootPath")
                line += " " + std::to_string(c.number) + " " + c.text + " " + c.text2;
            else if (c.call == "PlayOnce" || c.call == "PlayLoop" || c.call == "Stop")
                line += " " + std::to_string(c.number);
            lines.push_back(line);
        }
        // Only the calls are dropped. m_players stays, so numbering runs on through the test and a
        // second track is p2 even when p1's creation was read long before.
        m_record.music.clear();
        return lines;
    }

    // Mixing moves playback on, so successive calls hear successive parts of a track.
    std::vector<int16_t> Mix(uint32_t frames) { return m_sink.Mix(frames); }

    // Being a member, the sink exists before SetUp connects the music library.
    audiotest::CaptureSink m_sink;
    testfiles::TempFolder m_folder{"mv_bgm"};
    char m_oldCwd[4096];
    plat::AudioRecord m_record;
    std::vector<plat::MessageBoxRecord> m_boxes;
    std::vector<uint32_t> m_players;
};

using Calls = std::vector<std::string>;

TEST_F(BgmPlayerListTest, TheStartLoadsStartsAndGivesTheTwoRoots)
{
    InitBgmPlayerDll();
    EXPECT_EQ(TakeCalls(), (Calls{"XAudio2LibInit", "SetRootPath 0 data2 data2.bin", "SetRootPath 1 data data.bin"}));
    EXPECT_EQ(plat::ModuleLoadCount(kLibraryFile), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(g_BgmPlayers.currentId, 0);
    EXPECT_EQ(g_BgmPlayer, nullptr);
}

// Every id of the table, the ids between and beyond, -1 and the 32-bit
// extremes, one after another: the id's file, looping or once, the volume
// set before the start, and the previous track stopped and released first.
TEST_F(BgmPlayerListTest, EachIdPlaysItsFileAndARepeatedIdChangesNothing)
{
    const struct {
        // A plain integer, so that ids with no enumerator can be listed too; the cast is made at
        // the call.
        int32_t id;
        // An id without a track has the path "none", which still goes to CreateSoundPlayer.
        // Silence therefore takes the same calls as music, including the release of the track
        // before it.
        const char* path;
        bool once;
    } cases[] = {
        {1, "BGM/title.ogg", false},
        {2, "BGM/prepare.ogg", false},
        {3, "BGM/bgm03.ogg", false},
        {4, "BGM/battle.ogg", false},
        {5, "BGM/battle_kisyuu.ogg", false},
        {6, "BGM/hensei.ogg", false},
        {7, "BGM/hensei_serious.ogg", false},
        {8, "BGM/battle_eimy.ogg", false},
        {9, "BGM/battle_majo.ogg", false},
        {10, "BGM/grandardian.ogg", false},
        {11, "BGM/grandardian.ogg", false},  // another id of the same file starts it anew
        {12, "BGM/grandardian.ogg", false},
        {13, "BGM/grandardian_final.ogg", false},
        {14, "BGM/battle_nisehime.ogg", false},
        {15, "BGM/battle_underground.ogg", false},
        {16, "none", false},
        {19, "none", false},
        {20, "BGM/talk_sitamachi.ogg", false},
        {21, "BGM/talk_jouka.ogg", false},
        {22, "BGM/save.ogg", false},
        {23, "BGM/talk_majo.ogg", false},
        {24, "BGM/talk_kizuna_smile.ogg", false},
        {25, "BGM/talk_kizuna_journy.ogg", false},
        {26, "BGM/talk_kizuna_love.ogg", false},
        {27, "BGM/talk_joinparty.ogg", false},
        {28, "BGM/shop.ogg", false},
        {29, "none", false},
        {49, "none", false},
        {50, "BGM/event_horror.ogg", false},
        {51, "BGM/finale.ogg", true},
        {52, "BGM/parade.ogg", false},
        {53, "BGM/gameover.ogg", true},
        {0, "none", false},
        {54, "none", false},
        {-1, "none", false},
        {INT32_MIN, "none", false},
        {INT32_MAX, "none", false},
        {1000, "none", false},
    };
    InitBgmPlayerDll();
    TakeCalls();
    g_SaveData.bgmVolume = 30;
    // Most files are not in the fixture: their lines are checked elsewhere.
    testing::internal::CaptureStdout();
    // Number of the player made by the case before; 0 means there is none yet, so the first case
    // expects no Stop or Release. The table starts at id 1 because currentId is already 0 after
    // the start, and asking for 0 then would count as a repeat.
    size_t previous = 0;
    for (const auto& c : cases) {
        g_BgmPlayers.Play(static_cast<BgmId>(c.id));
        // Formed before TakeCalls adds the new player, hence the plus one: with no players listed
        // the coming one is "p1".
        const std::string p = "p" + std::to_string(m_players.size() + 1) + " ";
        Calls expected;
        if (previous) {
            const std::string q = "p" + std::to_string(previous) + " ";
            expected = {q + "Stop 0", q + "Release"};
        }
        expected.push_back(p + "CreateSoundPlayer " + c.path + " 1");
        expected.push_back(p + "SetVolume 0.30 0");
        expected.push_back(p + (c.once ? "PlayOnce 0" : "PlayLoop 0"));
        EXPECT_EQ(TakeCalls(), expected) << c.id;
        EXPECT_EQ(g_BgmPlayers.currentId, c.id);
        EXPECT_NE(g_BgmPlayer, nullptr);
        // TakeCalls has now listed this case's player, so the size is its number.
        previous = m_players.size();

        g_BgmPlayers.Play(static_cast<BgmId>(c.id));
        EXPECT_TRUE(TakeCalls().empty()) << c.id << " again";
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(BgmPlayerListTest, TheTracksSoundAndSilenceFollowsIdZero)
{
    InitBgmPlayerDll();
    g_SaveData.bgmVolume = 100;
    g_BgmPlayers.Play(BGM_TITLE);
    const std::vector<int16_t> title = Mix(2000);
    EXPECT_GT(audiotest::PeakOf(title), 6000);
    g_BgmPlayers.Play(BGM_BATTLE);
    // The battle tone has period 60 against the title's 100, so equal samples would mean the old
    // track was still playing.
    EXPECT_NE(Mix(2000), title) << "another tone";
    g_BgmPlayers.Play(BGM_NONE);
    EXPECT_EQ(audiotest::PeakOf(Mix(2000)), 0);
    // Game over plays once: the tone's 4,410 frames and then silence.
    g_BgmPlayers.Play(BGM_GAMEOVER);
    EXPECT_GT(audiotest::PeakOf(Mix(4000)), 6000);
    // Carries playback across the end: 4000 and 1000 frames make 5000, past the tone's 4410, so
    // the next mix starts well inside the silence.
    Mix(1000);
    EXPECT_EQ(audiotest::PeakOf(Mix(2000)), 0);
}

TEST_F(BgmPlayerListTest, AVolumeChangeReachesThePlayingTrackAtOnceAndTheNextOne)
{
    InitBgmPlayerDll();
    g_SaveData.bgmVolume = 100;
    g_BgmPlayers.Play(BGM_TITLE);
    TakeCalls();
    const int loud = audiotest::PeakOf(Mix(1000));
    g_SaveData.bgmVolume = 25;
    ApplyBgmVolume();
    EXPECT_EQ(TakeCalls(), (Calls{"p1 SetVolume 0.25 0"}));
    const int quiet = audiotest::PeakOf(Mix(1000));
    // A volume of 25 should give a quarter of the peak at 100, within a fiftieth of that peak: for
    // a peak of 8000, 2000 give or take 160.
    EXPECT_NEAR(quiet, loud / 4, loud / 50);
    g_BgmPlayers.Play(BGM_BATTLE);
    EXPECT_EQ(TakeCalls(), (Calls{"p1 Stop 0", "p1 Release", "p2 CreateSoundPlayer BGM/battle.ogg 1",
                                  "p2 SetVolume 0.25 0", "p2 PlayLoop 0"}));

    // A damaged global save may hold any number: the player gets 0 to 1.
    const struct {
        // The extremes show that the limits hold over the whole int range, not just near 0 and
        // 100: 150 and INT_MAX both give 1.00, -5 and INT_MIN both 0.00.
        int volume;
        const char* given;
    } volumes[] = {{-5, "0.00"}, {150, "1.00"}, {INT_MIN, "0.00"}, {INT_MAX, "1.00"}, {35, "0.35"}, {0, "0.00"}};
    for (const auto& v : volumes) {
        g_SaveData.bgmVolume = v.volume;
        ApplyBgmVolume();
        EXPECT_EQ(TakeCalls(), (Calls{std::string("p2 SetVolume ") + v.given + " 0"})) << v.volume;
    }
    // Without a player the volume has nowhere to go.
    g_BgmPlayers.Play(BGM_NONE);
    // BGM_NONE still holds a player, the one made for "none"; it is this release that takes it
    // away.
    ReleaseBgmPlayerDll();
    TakeCalls();
    ApplyBgmVolume();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(BgmPlayerListTest, TheExitDeletesThePlayerEndsAndUnloadsTheLibrary)
{
    InitBgmPlayerDll();
    g_BgmPlayers.Play(BGM_TITLE);
    TakeCalls();
    ReleaseBgmPlayerDll();
    // At the exit the player gets Delete alone, where a change of track gives Stop and Release,
    // and it must go before the library ends.
    EXPECT_EQ(TakeCalls(), (Calls{"p1 Delete", "XAudio2LibEnd"}));
    EXPECT_EQ(g_BgmPlayer, nullptr);
    EXPECT_EQ(g_BgmDll.CreateSoundPlayer, nullptr);
    EXPECT_EQ(plat::ModuleLoadCount(kLibraryFile), 0);
    // After the exit nothing is called, and the id is still kept.
    g_BgmPlayers.Play(BGM_BATTLE);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_BATTLE);
}

// ---- The library missing, incomplete or failing ----------------------------------------

bool FailingInit() { return false; }

std::vector<plat::ModuleExport> ExportsWithout(const char* left, plat::ModuleProc replaceInit = nullptr)
{
    std::vector<plat::ModuleExport> exports;
    for (size_t i = 0; i < plat::kBgmPlayerExportCount; ++i) {
        // A copy, so replacing the function below leaves the shared table as it was.
        plat::ModuleExport e = plat::kBgmPlayerExports[i];
        if (left && std::string(e.name) == left)
            continue;
        if (replaceInit && std::string(e.name) == "XAudio2LibInit")
            e.proc = replaceInit;
        exports.push_back(e);
    }
    return exports;
}

TEST_F(BgmPlayerListTest, WithoutALibraryNothingIsCalledAndTheIdFollowsEveryRequest)
{
    // Static, because the factory lambda captures nothing and the table it hands out must still be
    // there after the way that filled it has returned.
    static std::vector<plat::ModuleExport> table;
    static BgmLibraryTable given;
    const char* entries[] = {"XAudio2LibInit", "SetRootPath", "CreateSoundPlayer", "CreateSoundPlayerChain",
                             "CommitChanges", "XAudio2LibEnd"};
    // No library (hidden, or no table), then each entry missing in turn, in
    // the module and in a table.
    std::vector<std::function<void()>> ways = {
        [] { plat::HideModule(kLibraryFile, true); },
        [] { SetBgmLibraryFactory([]() -> const BgmLibraryTable* { return nullptr; }); },
    };
    for (const char* entry : entries) {
        ways.push_back([entry] { plat::HideModuleExport(kLibraryFile, entry, true); });
        ways.push_back([entry] {
            table = ExportsWithout(entry);
            // Renewed with each refill, since the assignment to `table` may move its data and
            // changes its size.
            given = {table.data(), table.size()};
            SetBgmLibraryFactory([] { return &given; });
        });
    }
    for (size_t way = 0; way < ways.size(); ++way) {
        ways[way]();
        // A load that failed must not block or spoil the next attempt: InitBgmPlayerDll tries
        // again right after it.
        EXPECT_FALSE(LoadBgmPlayerDll()) << way;
        InitBgmPlayerDll();
        for (int32_t id : {1, 4, 4, 0, -1, 53})
            g_BgmPlayers.Play(static_cast<BgmId>(id));
        EXPECT_EQ(g_BgmPlayers.currentId, 53) << way;
        ApplyBgmVolume();
        ReleaseBgmPlayerDll();
        EXPECT_TRUE(TakeCalls().empty()) << way;
        EXPECT_TRUE(m_boxes.empty()) << way;
        // Also covers a module that was found but lacks an entry: it may not stay loaded.
        EXPECT_EQ(plat::ModuleLoadCount(kLibraryFile), 0) << way;
        EXPECT_EQ(g_BgmDll.XAudio2LibEnd, nullptr) << way;
        // Each way starts from a whole library again; otherwise the hidden entries would add up
        // and a later way could fail for an earlier one's reason.
        plat::ResetModuleOverrides();
        SetBgmLibraryFactory(nullptr);
        ResetBgmPlayerDll();
    }
}

TEST_F(BgmPlayerListTest, AFailedStartShowsItsBoxOnceAndTheLibraryIsStillUsed)
{
    // Static, since TearDown releases the library and removes the factory only after this body has
    // returned.
    static const std::vector<plat::ModuleExport> table =
        ExportsWithout(nullptr, plat::AsModuleProc<plat::BgmLibInitProc>(&FailingInit));
    static const BgmLibraryTable given{table.data(), table.size()};
    SetBgmLibraryFactory([] { return &given; });
    InitBgmPlayerDll();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "エラー");
    EXPECT_EQ(m_boxes[0].text, kStartFailedBox);
    EXPECT_EQ(m_boxes[0].flags, plat::MSGBOX_ICONERROR);
    // XAudio2LibInit is absent because FailingInit took the place of the entry that records it.
    // The roots are given all the same.
    EXPECT_EQ(TakeCalls(), (Calls{"SetRootPath 0 data2 data2.bin", "SetRootPath 1 data data.bin"}));
    g_BgmPlayers.Play(BGM_TITLE);
    EXPECT_EQ(TakeCalls().size(), 3u) << "create, volume, play";
    EXPECT_EQ(audiotest::PeakOf(Mix(2000)), 0) << "the audio never started";
    ReleaseBgmPlayerDll();
    // The library's end is called even though its start reported failure.
    EXPECT_EQ(TakeCalls(), (Calls{"p1 Delete", "XAudio2LibEnd"}));
    EXPECT_EQ(m_boxes.size(), 1u);
}

// ---- Tracks that cannot be played --------------------------------------------------------

int g_createCalls = 0;
// Stands in for the recording entry, so these creations never reach TakeCalls; the counter is
// their only trace.
plat::BgmPlayer* CreateNothing(const char*, int32_t)
{
    ++g_createCalls;
    return nullptr;
}

TEST_F(BgmPlayerListTest, ANullPlayerIsNeitherSetNorStartedAndTheNextChangeWorks)
{
    static const std::vector<plat::ModuleExport> table = [] {
        // The original entry is left out before the substitute is added, so the name occurs once
        // in the table.
        std::vector<plat::ModuleExport> exports = ExportsWithout("CreateSoundPlayer");
        exports.push_back({"CreateSoundPlayer", plat::AsModuleProc<plat::BgmCreatePlayerProc>(&CreateNothing)});
        return exports;
    }();
    static const BgmLibraryTable given{table.data(), table.size()};
    SetBgmLibraryFactory([] { return &given; });
    InitBgmPlayerDll();
    TakeCalls();
    g_createCalls = 0;
    testing::internal::CaptureStdout();
    g_BgmPlayers.Play(BGM_TITLE);
    g_SaveData.bgmVolume = 80;
    ApplyBgmVolume();
    g_BgmPlayers.Play(BGM_NONE);
    const std::string out = testing::internal::GetCapturedStdout();
    // One for the title and one for "none": a failed creation still moves currentId, so the second
    // id counts as a change and is tried.
    EXPECT_EQ(g_createCalls, 2);
    EXPECT_EQ(g_BgmPlayer, nullptr);
    EXPECT_EQ(g_BgmPlayers.currentId, BGM_NONE);
    EXPECT_TRUE(TakeCalls().empty());
    // The title's file is named; "none" is silence by intent and is not.
    EXPECT_EQ(out, u8"【 ! BgmPlayer Failed】 filename: BGM/title.ogg\n");
}

TEST_F(BgmPlayerListTest, AMissingOrDamagedTrackIsSilenceWithOneLineNamingIt)
{
    const Bytes good = Tone(100);
    // One sound track and three kinds of damage: an empty file, an Ogg stream cut after 40 bytes,
    // and a PCM wave under an .ogg name. BGM_SHOP, tried below, is not in the archive at all.
    WriteArchive({{"BGM/title.ogg", good},
                  {"BGM/prepare.ogg", {}},
                  {"BGM/bgm03.ogg", Bytes(good.begin(), good.begin() + 40)},
                  {"BGM/battle.ogg", audiotest::PcmWave(1, 44100, 16, audiotest::Square(4000, 1, 50, 9000))}});
    // Slot 1 is set again because the file behind it was replaced after SetUp had named it.
    KestaFile::SetPackFile(1, "data", "data.bin");
    InitBgmPlayerDll();
    g_SaveData.bgmVolume = 100;
    // The title comes first and last, so the final case shows that a run of failures does not keep
    // a good track from playing.
    const struct {
        BgmId id;
        bool sounds;
    } tracks[] = {{BGM_TITLE, true},  {BGM_PREPARE, false}, {BGM_BGM03, false}, {BGM_BATTLE, false},
                  {BGM_SHOP, false},  {BGM_NONE, false},    {BGM_TITLE, true}};
    for (const auto& t : tracks) {
        // Captured anew for each track, so the comparison catches a second line as well as a
        // missing one.
        testing::internal::CaptureStdout();
        g_BgmPlayers.Play(t.id);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = std::string(u8"【 ! BgmPlayer Failed】 filename: ") + BgmPath(t.id) + "\n";
        // Nothing is printed for a track that sounds or for BGM_NONE; any other id must print
        // exactly its own line.
        EXPECT_EQ(out, t.sounds || t.id == BGM_NONE ? "" : line) << t.id;
        EXPECT_EQ(audiotest::PeakOf(Mix(2000)) > 0, t.sounds) << t.id;
    }
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
