// The real game started on the generated sample data (build/data.bin): what
// the start-up loader fills and prints, and a start on an archive in which
// one image, one font, one font sheet and one sound are damaged or empty.
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/SampleGame.h"

#include "engine/file/KestaFile.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/core/KestaLog.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/gfx/CTextureMgr.h"
#include "game/save/SaveData.h"
#include "game/shell/GameShell.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/TitleScene.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace shelltest {
namespace {

std::string g_overlay;  // the archive mounted as data2.bin, when set
std::string g_logFile;  // the engine's log, when set

// The game's own start-up, with the archives at their absolute places.
bool InitOnData()
{
    if (!GameInit())
        return false;
    if (!g_logFile.empty())
        KestaLog::SetFileName(g_logFile);
    if (!g_overlay.empty())
        KestaFile::SetPackFile(0, "data2", g_overlay.c_str());
    KestaFile::SetPackFile(1, "data", MV_DATA_BIN);
    return true;
}

const KestaGameHooks kGameOnData{&InitOnData, &GameMain};

std::string Utf8(const std::string& sjis) { return plat::Cp932ToUtf8(sjis); }
std::string LoadLine(const std::string& file) { return Utf8("【loadSprite】 filename: ") + file + "\n\n"; }
std::string FontLine(const std::string& file) { return Utf8("【loadFontSprite】 FontFileName: ") + file + "\n"; }
const std::string kFailed = Utf8("【 ! loadSprite Failed】");

class SharedResourcesOnData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness::SampleDataExists());
        g_overlay.clear();
    }
    void TearDown() override
    {
        g_overlay.clear();
        g_logFile.clear();
        KestaImagePrefetch::ResetDefaultWorkers();
        ResetGameShell();
    }

    // Boots and returns what the start printed.
    std::string Boot(harness::Harness& h)
    {
        testing::internal::CaptureStdout();
        const bool booted = h.Boot();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(booted);
        return out;
    }
};

TEST_F(SharedResourcesOnData, TheStartFillsEverySharedSlotFontAndSoundAndPrintsItsLinesInOrder)
{
    harness::Harness h(kGameOnData);
    const std::string out = Boot(h);
    std::string lines;
    for (const SharedFile& s : kSharedSpriteSlots)
        lines += LoadLine(s.file);
    for (const char* file : {"font_black20.zot", "font_black18.zot", "font_white18.zot", "font_white22.zot",
                             "font_arasuji.zot", "font_white26.zot", "font_black18.zot"})
        lines += FontLine(file);
    EXPECT_NE(out.find(lines), std::string::npos) << out;
    EXPECT_EQ(out.find(kFailed), std::string::npos);
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    EXPECT_TRUE(h.MessageBoxes().empty());

    // Every shared slot holds a texture and a sprite bound to it; slots
    // naming one file share one texture and have sprites of their own.
    std::map<std::string, std::set<int32_t>> slotsOfFile;
    std::set<const CTexture*> textures;
    for (const SharedFile& s : kSharedSpriteSlots) {
        SCOPED_TRACE(s.index);
        const SpritePair& pair = g_SpriteTable[s.index];
        ASSERT_NE(pair.texture, nullptr);
        ASSERT_NE(pair.sprite, nullptr);
        EXPECT_EQ(pair.sprite->GetTexture(0), pair.texture);
        EXPECT_EQ(pair.sprite->GetCapacity(), s.capacity);
        slotsOfFile[s.file].insert(s.index);
        textures.insert(pair.texture);
    }
    EXPECT_EQ(textures.size(), 65u);
    std::set<std::set<int32_t>> pairs;
    for (const auto& [file, slots] : slotsOfFile) {
        const SpritePair& first = g_SpriteTable[*slots.begin()];
        // A reference for each slot and for each slot's sprite; the map
        // talk layer holds the talk window's sheet too.
        const std::size_t talkLayers = file == "img/system/main/mapwindow.png" ? 1 : 0;
        EXPECT_EQ(first.texture->GetRefCount(), 2 * slots.size() + talkLayers) << file;
        if (slots.size() == 2) {
            pairs.insert(slots);
            EXPECT_EQ(g_SpriteTable[*slots.rbegin()].texture, first.texture);
            EXPECT_NE(g_SpriteTable[*slots.rbegin()].sprite, first.sprite);
        }
    }
    EXPECT_EQ(pairs, (std::set<std::set<int32_t>>{{15, 16}, {26, 27}, {60, 70}, {61, 71}, {62, 72}, {63, 73},
                                                   {64, 74}, {93, 96}}));
    // Slots no loader of this start fills stay empty (the title's loader
    // fills its own).
    std::set<int32_t> shared;
    for (const SharedFile& s : kSharedSpriteSlots)
        shared.insert(s.index);
    for (const TitleImage& image : kTitleImages)
        shared.insert(image.slot);
    for (int32_t slot = 0; slot < static_cast<int32_t>(kSpriteTableSize); ++slot) {
        if (!shared.count(slot)) {
            EXPECT_EQ(g_SpriteTable[slot].sprite, nullptr) << slot;
        }
    }

    // Seven font sprites, entries 1 and 6 two of one file; sixty sounds.
    for (int entry = 0; entry < static_cast<int>(kFontTableSize); ++entry)
        EXPECT_EQ(g_FontTable[entry] != nullptr, entry < 7) << entry;
    EXPECT_NE(g_FontTable[1], g_FontTable[6]);
    std::set<int32_t> handles;
    for (const SharedSound& s : kSharedSounds) {
        EXPECT_NE(*s.handle, -1) << s.file;
        handles.insert(*s.handle);
    }
    EXPECT_EQ(handles.size(), kSharedSoundCount);
    EXPECT_EQ(g_VoiceNarration, -1);

    // A volume change reaches all 59 effects and the title call, each once.
    h.ClearAudio();
    g_SaveData.seVolume = 45;
    g_SaveData.voiceVolume = 90;
    ApplySeVolume();
    std::map<uint32_t, float> volumes;
    for (const plat::SoundCall& c : h.SoundCalls())
        if (c.op == plat::SoundCall::Volume && volumes.count(c.slot) == 0)
            volumes[c.slot] = c.volume;
    EXPECT_EQ(volumes.size(), kSharedSoundCount);
    for (const SharedSound& s : kSharedSounds)
        EXPECT_EQ(volumes[static_cast<uint32_t>(*s.handle)], s.handle == &g_VoiceTitlecall ? 90.0f : 45.0f) << s.file;

    // Slot 16 still draws after slot 15, which names the same file, is
    // released: the same request gives the same picture.
    cWipeManagerObj.WipeSet(cWipeManager::Blank);
    const auto drawOn = [](int32_t slot) {
        BeginTitleQueues();
        DrawSpriteSlot(slot, {0, 0, 256, 128}, {0, 0, 256, 128}, 0xFFFFFFFF, 100.0f);
        RenderTitleQueues();
    };
    LoadSpriteSlot(4, "img/system/save.png", 600);  // slot 4 renders in the title group too
    drawOn(4);
    const uint32_t seen = BackBufferPixel(20, 20);
    releaseSprite(15);
    EXPECT_EQ(g_SpriteTable[16].texture->GetRefCount(), 4u);  // slots 16 and 4 with their sprites
    StateRecorder records;
    drawOn(16);
    ASSERT_EQ(QueueNames(records.renders), std::vector<std::string>{"s16"});
    EXPECT_EQ(BackBufferPixel(20, 20), seen);

    ASSERT_TRUE(h.Step(3));
    EXPECT_EQ(h.Finish(), 0);
}

// What a start leaves: its console lines, its log, and every texture the
// engine holds, in the order they were made, by name, with their texels.
struct StartRecord {
    std::string out;
    std::string log;
    std::vector<std::pair<std::string, Bytes>> textures;
};

Bytes Texels(CTexture* texture)
{
    void* bits = nullptr;
    int32_t pitch = 0;
    uint32_t height = 0;
    if (!texture->Lock(nullptr, &bits, &pitch, nullptr, &height, nullptr))
        return {};
    const auto* p = static_cast<const uint8_t*>(bits);
    Bytes texels(p, p + static_cast<size_t>(pitch) * height);
    texture->Unlock();
    return texels;
}

TEST_F(SharedResourcesOnData, TheStartOnWorkerThreadsLeavesWhatTheMainThreadAloneLeaves)
{
    // With damaged files among the images and font sheets the workers take.
    testfiles::TempFolder folder("mv_workers");
    g_overlay = folder / "data2.bin";
    const Bytes garbage = {'d', 'a', 'm', 'a', 'g', 'e', 'd', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    WriteArchive(g_overlay, {Member("img/system/jougebar.png", garbage), Member("font/font_arasuji_00.tga", garbage),
                             Member("talk/bg/bg_jouka.png", garbage)});
    const auto start = [&](unsigned workers, const std::string& log) {
        KestaImagePrefetch::SetDefaultWorkers(workers);
        g_logFile = log;
        StartRecord record;
        {
            harness::Harness h(kGameOnData);
            record.out = Boot(h);
            for (CBaseObject* o = KestaTexture::GetManager()->GetTop(); o; o = CBaseList::GetNext(o)) {
                auto* texture = static_cast<CTexture*>(o);
                record.textures.emplace_back(texture->GetName(), Texels(texture));
            }
            EXPECT_EQ(h.Finish(), 0);
        }
        ResetGameShell();
        std::ifstream in(log, std::ios::binary);
        record.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return record;
    };
    const StartRecord alone = start(0, folder / "alone.html");
    const StartRecord workers = start(4, folder / "workers.html");
    EXPECT_NE(alone.out.find(LoadLine("img/system/jougebar.png") + kFailed), std::string::npos);
    EXPECT_GT(alone.log.size(), 10000u);
    EXPECT_GT(alone.textures.size(), 100u);
    EXPECT_EQ(workers.out, alone.out);
    EXPECT_EQ(workers.log, alone.log);
    ASSERT_EQ(workers.textures.size(), alone.textures.size());
    for (size_t i = 0; i < alone.textures.size(); ++i) {
        EXPECT_EQ(workers.textures[i].first, alone.textures[i].first) << i;
        EXPECT_TRUE(workers.textures[i].second == alone.textures[i].second) << alone.textures[i].first;
    }
}

TEST_F(SharedResourcesOnData, DamagedAndEmptyFilesLeaveTheirSlotEntryOrHandleEmptyAndTheStartGoesOn)
{
    testfiles::TempFolder folder("mv_damaged");
    g_overlay = folder / "data2.bin";
    const Bytes garbage = {'d', 'a', 'm', 'a', 'g', 'e', 'd', 0, 1, 2, 3, 4, 5, 6, 7, 8};
    WriteArchive(g_overlay, {Member("img/system/jougebar.png", garbage), Member("img/system/main/grid.png", {}),
                             Member("font_white22.zot", garbage), Member("font/font_arasuji_00.tga", garbage),
                             Member("SE/bomb.wav", garbage), Member("nalation/titlecall.wav", {})});
    harness::Harness h(kGameOnData);
    const std::string out = Boot(h);
    EXPECT_TRUE(h.MessageBoxes().empty());
    EXPECT_EQ(g_Scene, SCENE_UPDATE_CHECK);
    for (const char* file : {"img/system/jougebar.png", "img/system/main/grid.png"})
        EXPECT_NE(out.find(LoadLine(file) + kFailed), std::string::npos) << file;
    size_t failures = 0;
    for (size_t at = out.find(kFailed); at != std::string::npos; at = out.find(kFailed, at + 1))
        ++failures;
    EXPECT_EQ(failures, 2u);
    for (const int32_t slot : {59, 39}) {
        EXPECT_EQ(g_SpriteTable[slot].texture, nullptr) << slot;
        ASSERT_NE(g_SpriteTable[slot].sprite, nullptr) << slot;
        EXPECT_EQ(g_SpriteTable[slot].sprite->GetTexture(0), nullptr) << slot;
    }
    EXPECT_NE(g_SpriteTable[40].texture, nullptr);
    // Entry 3's font and entry 5's sheet are damaged: both entries are empty
    // and their draws are skipped.
    EXPECT_EQ(g_FontTable[3], nullptr);
    EXPECT_EQ(g_FontTable[5], nullptr);
    EXPECT_NE(g_FontTable[4], nullptr);
    {
        StateRecorder records;
        DrawFontString(3, "A", 0, 0, 0.0f, 0xFFFFFFFF);
        DrawFontStringEx(5, "A", 0, 0, 0.0f, 0xFFFFFFFF);
        EXPECT_TRUE(records.strings.empty());
    }
    EXPECT_EQ(g_SeBomb, -1);
    EXPECT_EQ(g_VoiceTitlecall, -1);
    EXPECT_NE(g_SeArrow, -1);
    EXPECT_NE(g_SeGameover, -1);
    ASSERT_TRUE(h.Step(3));
    EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
}  // namespace shelltest
