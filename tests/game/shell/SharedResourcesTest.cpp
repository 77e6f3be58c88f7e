// The shared resource tables on the fixture game: the slot loader with its
// console lines, shared files, reloads and refusals; the loader's image,
// font, sound and effect steps on an archive that holds only some of their
// files; drawing through slots and font entries; the volumes; the reset.
#include "tests/game/shell/ShellFixture.h"
#include "tests/harness/Harness.h"

#include "engine/core/CBaseMgr.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/CSprite2D.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/CTextureMgr.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/sound/KestaSound.h"
#include "game/field/CEffectSystem.h"
#include "game/save/SaveData.h"
#include "game/shell/GameShell.h"
#include "game/shell/SharedResources.h"
#include "game/shell/SpriteQueue.h"
#include "game/shell/WipeManager.h"
#include "platform/PlatText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

namespace shelltest {
namespace {

// Shift-JIS literals, as the game prints them, back in UTF-8.
std::string Utf8(const std::string& sjis) { return plat::Cp932ToUtf8(sjis); }

// The images of the shared slot list that the suite's archive holds; the image step must report a
// failure for each other file in the list. Keep it in step with SetUpTestSuite. The img/fx images
// are left out because tests load them by name.
const std::set<std::string> kPresentImages = {"img/system/save.png", "img/system/wipe.png", "img/dot/obj.png"};
// Opaque, with different red, green and blue, so a pixel read back matches only if the channels
// keep their order.
constexpr uint32_t kSaveColor = 0xFF2060C0;

class SharedResources : public FixtureTest {
protected:
    // One archive serves the whole suite. What it leaves out matters as much as what it holds:
    // only two of the font files and three of the shared sounds are there, so the tests see both
    // outcomes of each loading step. damaged.png exists but holds plain text, which gives a file
    // that is found and still fails to decode.
    static void SetUpTestSuite()
    {
        WriteSuiteArchive({Member("img/system/save.png", SolidPng(64, 32, kSaveColor)),
                           Member("img/system/wipe.png", WipePng()), Member("img/dot/obj.png", SolidPng(60, 60, 0xFF40A040)),
                           Member("img/fx/red.png", SolidPng(8, 8, 0xFFFF0000)),
                           Member("img/fx/damaged.png", Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}),
                           Member("font_black20.zot", FontZot()), Member("font_black18.zot", FontZot()),
                           Member("font/fixture_00.tga", FontSheetTga()), Member("SE/arrow.wav", Tone()),
                           Member("SE/bomb.wav", Tone()), Member("nalation/titlecall.wav", Tone()),
                           Member("nalation/story.wav", Tone())});
    }

    // Live objects in the engine's managers. Tests compare them before and after a step, so an
    // object that is not released shows up as a higher count.
    static uint32_t Sprites() { return KestaSprite::GetManager()->GetCount(); }
    static uint32_t Textures() { return KestaTexture::GetManager()->GetCount(); }
};

std::string LoadLine(const std::string& file) { return Utf8("【loadSprite】 filename: ") + file + "\n\n"; }
// Not converted yet, unlike the result of LoadLine, so each use passes it through Utf8. It has no
// newline: the next load line follows it directly.
const std::string kFailedLine = "【 ! loadSprite Failed】";

TEST_F(SharedResources, SlotsNamingOneFileShareItsTextureAndOneStillDrawsAfterTheOtherIsReleased)
{
    testing::internal::CaptureStdout();
    LoadSpriteSlot(15, "img/system/save.png", 600);
    LoadSpriteSlot(16, "img/system/save.png", 300);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), LoadLine("img/system/save.png") + LoadLine("img/system/save.png"));
    // Copies of the two pairs, so the pointers stay at hand after a slot is emptied. Once slot 15
    // is released, a.sprite must no longer be followed; only b is used from there on.
    const SpritePair a = g_SpriteTable[15], b = g_SpriteTable[16];
    ASSERT_NE(a.texture, nullptr);
    EXPECT_EQ(a.texture, b.texture);
    ASSERT_NE(a.sprite, nullptr);
    ASSERT_NE(b.sprite, nullptr);
    EXPECT_NE(a.sprite, b.sprite);
    // One reference for each slot and one for each sprite bound to it.
    EXPECT_EQ(a.texture->GetRefCount(), 4u);
    // The capacity belongs to the sprite, not to the shared texture, so the second load does not
    // change the first slot's 600.
    EXPECT_EQ(a.sprite->GetCapacity(), 600u);
    EXPECT_EQ(b.sprite->GetCapacity(), 300u);
    EXPECT_EQ(b.sprite->GetTexture(0), b.texture);
    EXPECT_EQ(b.sprite->GetTextureSets(), 1u);

    testing::internal::CaptureStdout();
    releaseSprite(15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Utf8("【releaseSprite】\n"));
    EXPECT_EQ(g_SpriteTable[15].texture, nullptr);
    EXPECT_EQ(g_SpriteTable[15].sprite, nullptr);
    // Releasing slot 15 drops two of the four references, the slot's and its sprite's. The two of
    // slot 16 keep the texture alive.
    EXPECT_EQ(b.texture->GetRefCount(), 2u);

    // Slot 16 is in the title group's sixth layer.
    ShellFixture::frame = [] {
        TitleFrame([] { DrawSpriteSlot(16, {0, 0, 64, 32}, {100, 100, 128, 64}, 0xFFFFFFFF, 100.0f); });
    };
    ASSERT_TRUE(h.Step(1));
    // The destination is x, y, width, height, so it covers 100 to 228 across and 100 to 164 down.
    // (150, 130) lies inside it; (50, 50) lies outside and keeps the background.
    EXPECT_EQ(BackBufferPixel(150, 130), kSaveColor);
    EXPECT_EQ(BackBufferPixel(50, 50), 0xFFFFFFFFu);
}

TEST_F(SharedResources, ALoadIntoAFilledSlotReleasesWhatTheSlotHeld)
{
    LoadSpriteSlot(20, "img/fx/red.png", 200);
    ASSERT_NE(g_SpriteTable[20].texture, nullptr);
    // Taken while the slot is filled, so a reload that releases the old pair before or after
    // making the new one must end on the same numbers.
    const uint32_t sprites = Sprites(), textures = Textures();
    // The same file again: still one texture with the slot's and the
    // sprite's references, and one sprite.
    LoadSpriteSlot(20, "img/fx/red.png", 200);
    ASSERT_NE(g_SpriteTable[20].texture, nullptr);
    // A reload that kept the old slot and sprite references would leave 4 here.
    EXPECT_EQ(g_SpriteTable[20].texture->GetRefCount(), 2u);
    EXPECT_EQ(Sprites(), sprites);
    EXPECT_EQ(Textures(), textures);
    // Another file: the old texture and sprite are gone.
    LoadSpriteSlot(20, "img/system/save.png", 200);
    // One sprite and one texture went and one of each came, so equal counts prove that the old
    // pair was released.
    EXPECT_EQ(Sprites(), sprites);
    EXPECT_EQ(Textures(), textures);
    EXPECT_NE(g_SpriteTable[20].texture, nullptr);
}

TEST_F(SharedResources, SlotsAndEntriesOutsideTheTablesAreRefused)
{
    // Without loaded fonts every entry would be empty, and the refusals below would prove nothing
    // about the index check.
    LoadSharedFonts();
    const uint32_t sprites = Sprites(), textures = Textures();
    // Lives through both loops, so a single draw request from any refused slot or entry would
    // still be there at the end.
    StateRecorder records;
    for (const int32_t slot : {-1, 250, 1000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(slot);
        testing::internal::CaptureStdout();
        LoadSpriteSlot(slot, "img/fx/red.png", 200);
        const std::string out = testing::internal::GetCapturedStdout();
        // Position 0 means the load line comes first: it is printed before the slot is refused.
        EXPECT_EQ(out.find(LoadLine("img/fx/red.png")), 0u);
        EXPECT_NE(out.find("outside the sprite table"), std::string::npos) << out;
        EXPECT_EQ(Sprites(), sprites);
        EXPECT_EQ(Textures(), textures);
        EXPECT_EQ(SpriteOfSlot(slot), nullptr);
        testing::internal::CaptureStdout();
        releaseSprite(slot);
        // The release line is printed even when there is nothing to release.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), Utf8("【releaseSprite】\n"));
        DrawSpriteSlot(slot, {0, 0, 8, 8}, {0, 0, 8, 8}, 0xFFFFFFFF, 0.0f);
    }
    // Entry 2 is in the table but its font is missing from the archive.
    for (const int32_t entry : {-1, 2, 10, INT32_MIN, INT32_MAX}) {
        // An index outside the table and an empty entry inside it give the same null, and both
        // draw calls skip it.
        EXPECT_EQ(FontOfEntry(entry), nullptr) << entry;
        DrawFontString(entry, "A", 0, 0, 0.0f, 0xFFFFFFFF);
        DrawFontStringEx(entry, "A", 0, 0, 0.0f, 0xFFFFFFFF);
    }
    EXPECT_TRUE(records.squares.empty());
    EXPECT_TRUE(records.strings.empty());
}

TEST_F(SharedResources, TheImageStepLoadsEverySlotInOrderAndMissingImagesLeaveSpritesWithoutTexture)
{
    testing::internal::CaptureStdout();
    LoadSharedSprites();
    // Adds the case the list lacks, a file that is present but cannot be decoded. It must print
    // and leave the same as a missing one.
    LoadSpriteSlot(44, "img/fx/damaged.png", 200);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string want;
    for (const SharedFile& s : kSharedSpriteSlots)
        want += LoadLine(s.file) + (kPresentImages.count(s.file) ? "" : Utf8(kFailedLine));
    want += LoadLine("img/fx/damaged.png") + Utf8(kFailedLine);
    EXPECT_EQ(out, want);
    for (const SharedFile& s : kSharedSpriteSlots) {
        SCOPED_TRACE(s.file);
        // For a missing image pair.texture is null and the sprite's texture 0 must be null as
        // well, so the last comparison holds in both cases.
        const SpritePair& pair = g_SpriteTable[s.index];
        ASSERT_NE(pair.sprite, nullptr);
        EXPECT_EQ(pair.sprite->GetCapacity(), s.capacity);
        EXPECT_EQ(pair.texture != nullptr, kPresentImages.count(s.file) == 1);
        EXPECT_EQ(pair.sprite->GetTexture(0), pair.texture);
    }
    EXPECT_EQ(g_SpriteTable[44].texture, nullptr);
    EXPECT_NE(g_SpriteTable[44].sprite, nullptr);
    // A sprite without texture still takes requests; they draw untextured.
    StateRecorder records;
    // The eight rectangle values all differ, so a swapped field or a mixed-up source and
    // destination shows: source.x must be 1 and source.h 4, dest.x 5 and dest.h 8.
    DrawSpriteSlot(44, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x80FF0000, 12.0f);
    ASSERT_EQ(records.squares.size(), 1u);
    const KestaDrawRequest& r = records.squares[0];
    EXPECT_EQ(r.object, g_SpriteTable[44].sprite);
    EXPECT_EQ(r.source.x, 1.0f);
    EXPECT_EQ(r.source.h, 4.0f);
    EXPECT_EQ(r.dest.x, 5.0f);
    EXPECT_EQ(r.dest.h, 8.0f);
    EXPECT_EQ(r.color, 0x80FF0000u);
    EXPECT_EQ(r.z, 12.0f);
    EXPECT_EQ(r.stages, 1u);
    EXPECT_FALSE(r.flip);
}

TEST_F(SharedResources, FontsLoadIntoTheirEntriesAndStringsDrawThroughThem)
{
    testing::internal::CaptureStdout();
    LoadSharedFonts();
    std::string want;
    // In entry order, 0 to 6. Each file gets its line, found or not, and the exact comparison also
    // rules out a failure line between them.
    for (const char* file : {"font_black20.zot", "font_black18.zot", "font_white18.zot", "font_white22.zot",
                             "font_arasuji.zot", "font_white26.zot", "font_black18.zot"})
        want += Utf8("【loadFontSprite】 FontFileName: ") + file + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
    // Entries 1 and 6 are two font sprites of one file; the others' files
    // are missing.
    for (int entry = 0; entry < 10; ++entry)
        EXPECT_EQ(g_FontTable[entry] != nullptr, entry == 0 || entry == 1 || entry == 6) << entry;
    // Unlike textures, font sprites are not shared between entries that name the same file.
    EXPECT_NE(g_FontTable[1], g_FontTable[6]);

    StateRecorder records;
    // The two calls differ in the kind of request they queue: DrawFontString gives FontString,
    // DrawFontStringEx gives FontStringP. Entries 0 and 6 are used because their font is in the
    // archive.
    DrawFontString(0, "A", 10, 20, 30.0f, 0xFF102030);
    DrawFontStringEx(6, "A", 40, 50, 60.0f, 0xFF405060);
    ASSERT_EQ(records.strings.size(), 2u);
    EXPECT_EQ(records.strings[0].kind, KestaDrawKind::FontString);
    EXPECT_EQ(records.strings[0].object, g_FontTable[0]);
    EXPECT_EQ(records.strings[0].dest.x, 10.0f);
    EXPECT_EQ(records.strings[0].dest.y, 20.0f);
    EXPECT_EQ(records.strings[0].z, 30.0f);
    EXPECT_EQ(records.strings[0].color, 0xFF102030u);
    EXPECT_EQ(records.strings[1].kind, KestaDrawKind::FontStringP);
    EXPECT_EQ(records.strings[1].object, g_FontTable[6]);
}

// The volume calls the sound module received, as (file, volume).
std::multiset<std::pair<std::string, float>> Volumes(const harness::Harness& h)
{
    // A multiset ignores the order of the calls but keeps repeats, so a sound that is given its
    // volume twice fails the comparison.
    std::multiset<std::pair<std::string, float>> volumes;
    for (const plat::SoundCall& c : h.SoundCalls())
        if (c.op == plat::SoundCall::Volume)
            volumes.insert({c.file, c.volume});
    return volumes;
}

TEST_F(SharedResources, SoundsLoadInOrderAndTakeTheEffectOrTheNarrationVolume)
{
    EXPECT_EQ(g_VoiceNarration, -1);
    LoadSharedSounds();
    ASSERT_NE(g_SeArrow, -1);
    // 0 is a valid handle, which is why -1 marks an empty one. Code that took 0 for "not loaded"
    // would lose this sound.
    EXPECT_EQ(g_SeArrow, 0) << "the first effect loaded takes the first sound slot";
    EXPECT_NE(g_SeBomb, -1);
    EXPECT_NE(g_VoiceTitlecall, -1);
    for (const SharedSound& s : kSharedSounds) {
        if (s.handle != &g_SeArrow && s.handle != &g_SeBomb && s.handle != &g_VoiceTitlecall) {
            EXPECT_EQ(*s.handle, -1) << s.file;
        }
    }
    EXPECT_EQ(g_VoiceNarration, -1) << "no narration is loaded, so it names no slot";

    // Slot 0 (the first effect) gets the effect volume only.
    h.ClearAudio();
    // Two different volumes, so a sound that takes the wrong one is noticed.
    g_SaveData.seVolume = 35;
    g_SaveData.voiceVolume = 80;
    ApplySeVolume();
    using V = std::multiset<std::pair<std::string, float>>;
    // Exactly three calls. The empty narration handle must add none, and above all must not reach
    // slot 0, where it would give the arrow a second call with 80.
    EXPECT_EQ(Volumes(h), (V{{"SE/arrow.wav", 35.0f}, {"SE/bomb.wav", 35.0f}, {"nalation/titlecall.wav", 80.0f}}));

    // A loaded narration follows the narration volume.
    g_VoiceNarration = static_cast<int32_t>(KestaSound::CreateFromFile("nalation/story.wav", 1, true, true, 1));
    ASSERT_NE(g_VoiceNarration, -1);
    h.ClearAudio();
    g_SaveData.seVolume = 50;
    g_SaveData.voiceVolume = 20;
    ApplySeVolume();
    // The same call now makes a fourth entry: the narration takes 20 like the title call, while
    // the effects take 50.
    EXPECT_EQ(Volumes(h), (V{{"SE/arrow.wav", 50.0f},
                             {"SE/bomb.wav", 50.0f},
                             {"nalation/titlecall.wav", 20.0f},
                             {"nalation/story.wav", 20.0f}}));

    // Kept because ReleaseNarration sets the handle back to -1, and the slot is still to be looked
    // at.
    const uint32_t narration = static_cast<uint32_t>(g_VoiceNarration);
    ReleaseNarration();
    EXPECT_EQ(g_VoiceNarration, -1);
    // The slot itself remains after the release and is only marked as free.
    ASSERT_NE(KestaSound::GetSlot(narration), nullptr);
    EXPECT_FALSE(KestaSound::GetSlot(narration)->inUse);
}

TEST_F(SharedResources, TheResetReleasesEveryFilledSlotEntryAndHandle)
{
    // Taken before the loads and used as the baseline, so objects that exist already do not
    // matter.
    const uint32_t sprites = Sprites(), textures = Textures();
    const uint32_t fonts = KestaFontSprite::GetManager()->GetCount();
    LoadSharedSprites();
    LoadSharedFonts();
    LoadSharedSounds();
    // Makes sure that the loads created something; otherwise the equal counts after the reset
    // would prove nothing.
    ASSERT_GT(Sprites(), sprites);
    // Saved now, because the reset sets g_SeArrow to -1.
    const uint32_t arrow = static_cast<uint32_t>(g_SeArrow);
    ResetSharedResources();
    EXPECT_EQ(Sprites(), sprites);
    EXPECT_EQ(Textures(), textures);
    EXPECT_EQ(KestaFontSprite::GetManager()->GetCount(), fonts);
    EXPECT_FALSE(KestaSound::GetSlot(arrow)->inUse);
    EXPECT_EQ(g_SeArrow, -1);
    EXPECT_EQ(g_VoiceTitlecall, -1);
    EXPECT_TRUE(g_SpriteTable.empty());
    EXPECT_TRUE(g_FontTable.empty());
}

TEST_F(SharedResources, EffectFilesGoOnlyIntoEntriesTheTableHas)
{
    // The effect loader fills the table inside g_EffectSystem, so the system has to exist first.
    CreateEffectSystem();
    ASSERT_NE(g_EffectSystem, nullptr);
    // A table shorter than the list (the fixture archive has no effect
    // files, so each entry stays empty and says why).
    g_EffectSystem->effects.clear();
    // After the clear, resize creates five new empty entries, so nothing from an earlier fill can
    // remain in them.
    g_EffectSystem->effects.resize(5);
    testing::internal::CaptureStdout();
    LoadSharedEffects();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The loader may fill entries but must not lengthen the table to fit its list.
    ASSERT_EQ(g_EffectSystem->effects.size(), 5u);
    for (const auto& effect : g_EffectSystem->effects)
        EXPECT_EQ(effect, nullptr);
    // The message is expected only when the system has a renderer, so the check is left out
    // without one.
    if (g_EffectSystem->renderer) {
        EXPECT_NE(printed.find("effect/plArrow.efk"), std::string::npos) << printed;
    }
    // This file's place in the list lies beyond the five entries, so the loader must not even try
    // it and prints nothing about it.
    EXPECT_EQ(printed.find("effect/plAxe.efk"), std::string::npos) << printed;
    DestroyEffectSystem();
    // g_EffectSystem has just been destroyed. The call must return without touching it, so
    // reaching the end of the test is the check.
    LoadSharedEffects();  // without the system: nothing
}

}  // namespace
}  // namespace shelltest
