/*
 * Owns the shared image slots, font entries and sound handles, fills them once at start-up and
 * empties them again. Constant tables pair each file with its slot, entry or handle; the loaders
 * walk those tables, and the drawing calls turn a slot or entry number into an engine object just
 * before use. Reloading a slot, entry or handle gives back its old contents first.
 * LoadSharedResources runs the steps in an order they depend on: the sounds and the global save
 * come before the volumes, and the effect system comes before its files.
 */
#include "game/shell/SharedResources.h"

#include "engine/gfx/CBaseFontSheet.h"
#include "engine/gfx/CFontSprite2D.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx/KestaFontSprite.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaSprite.h"
#include "engine/gfx/KestaTexture.h"
#include "engine/sound/KestaSound.h"
#include "game/adv/ADVManager.h"
#include "game/adv/DrawPhysicalLayer.h"
#include "game/adv/OrvaneADVDrawLayer.h"
#include "game/field/CEffectSystem.h"
#include "game/field/CField.h"
#include "game/save/SaveData.h"
#include "game/shell/SceneDispatcher.h"
#include "game/shell/TitleScene.h"
#include "platform/PlatText.h"

#include <string>
#include <vector>

// Both tables start with no elements. Until they are sized, each number counts as outside them, so
// a load stores nothing and a lookup gives null.
std::vector<SpritePair> g_SpriteTable;
std::vector<CFontSprite2D*> g_FontTable;

// The header's sound list is expanded three times: into extern declarations there, into these
// definitions, and into the rows of kSharedSounds. kSharedSoundEffectCount has to follow the list:
// too small a count does not compile, but too large a one leaves rows with a null handle that
// LoadSharedSounds would dereference.
#define MV_DEFINE_SOUND_HANDLE(handle, file) int32_t handle = -1;
MV_SHARED_SOUND_EFFECTS(MV_DEFINE_SOUND_HANDLE)
#undef MV_DEFINE_SOUND_HANDLE
int32_t g_VoiceTitlecall = -1;
// Not a row of kSharedSounds, because its file changes during the game; the volume, release and
// reset code therefore handles it separately from the table.
int32_t g_VoiceNarration = -1;

// Slot numbers have gaps and are fixed by the code that draws from them, so a row may move but its
// number may not change. A file listed twice, such as save.png at 15 and 16, gets a separate
// sprite with its own capacity in each slot.
const SharedFile kSharedSpriteSlots[kSharedSpriteSlotCount] = {
    {5, "img/arasuji/arasuji_bg.png", 200},
    {8, "img/system/chapter/chaptertitle.png", 600},
    {9, "img/system/chapter/chaptertitle_font.png", 600},
    {10, "img/system/update.png", 1200},
    {12, "img/system/commonsystem.png", 600},
    {15, "img/system/save.png", 600},
    {16, "img/system/save.png", 600},
    {20, "img/system/main/hensei.png", 1200},
    {21, "img/system/main/hensei_chatertitle.png", 1200},
    {23, "img/system/chapter/chapter_circle_i.png", 600},
    {24, "img/system/chapter/chapter_circle_o.png", 600},
    {26, "img/system/color.png", 200},
    {27, "img/system/color.png", 300},  // both title panels at once: up to 43 quads
    {28, "img/system/phase/phasestart.png", 200},
    {29, "img/system/phase/phasecircle_pi.png", 200},
    {30, "img/system/phase/phasecircle_ei.png", 200},
    {31, "img/system/phase/phasecircle_oi.png", 200},
    {32, "img/system/phase/phasecircle_po.png", 200},
    {33, "img/system/phase/phasecircle_eo.png", 200},
    {34, "img/system/phase/phasecircle_oo.png", 200},
    {37, "img/dot/main_dot.png", 8200},
    {38, "img/dot/trap.png", 1200},
    {39, "img/system/main/grid.png", 200},
    {40, "img/system/main/mapwindow.png", 1000},
    {41, "img/system/main/main_command.png", 600},
    {42, "img/system/main/battle.png", 2400},
    {43, "img/system/main/main_status.png", 1200},
    {45, "img/dot/obj.png", 1200},
    {46, "img/dot/minimap.png", 2800},
    {47, "img/system/main/submenu.png", 1200},
    {48, "img/system/main/hpgage.png", 1000},
    {49, "img/system/tutorial/tutorial01.png", 200},
    {50, "img/system/tutorial/tutorial02.png", 200},
    {51, "img/system/tutorial/tutorial03.png", 200},
    {52, "img/system/tutorial/tutorial04.png", 200},
    {53, "img/system/tutorial/tutorial05.png", 200},
    {54, "img/system/tutorial/tutorial06.png", 200},
    {59, "img/system/jougebar.png", 600},
    {60, "img/character/party.png", 1200},
    {61, "img/character/narazumono.png", 1200},
    {62, "img/character/tukaima.png", 1200},
    {63, "img/character/other.png", 1200},
    {64, "img/character/boss.png", 1200},
    {65, "img/character/party_end.png", 1200},
    {66, "img/character/narazumono_end.png", 1200},
    {67, "img/character/tukaima_end.png", 1200},
    {68, "img/character/pther_end.png", 1200},
    {69, "img/character/boss_end.png", 1200},
    {70, "img/character/party.png", 1200},
    {71, "img/character/narazumono.png", 1200},
    {72, "img/character/tukaima.png", 1200},
    {73, "img/character/other.png", 1200},
    {74, "img/character/boss.png", 1200},
    {75, "img/dot/statusicon.png", 1200},
    {76, "img/character/face_player.png", 600},
    {77, "img/character/face_tukaima.png", 600},
    {78, "img/character/face_narazumono.png", 600},
    {79, "img/character/face_boss.png", 600},
    {80, "img/character/face_other.png", 600},
    {81, "img/system/main/gameconfig.png", 600},
    {82, "img/system/main/gameover.png", 600},
    {83, "img/system/main/item_set.png", 600},
    {84, "img/system/main/main_butai.png", 600},
    {85, "img/system/main/joukyou.png", 600},
    {86, "img/system/wipe.png", 1200},
    {88, "img/system/main/shop.png", 1200},
    {90, "img/dot/addeffect.png", 2200},
    {91, "img/addeffect.png", 2200},
    {92, "img/dot/mapligit.png", 1200},
    {93, "img/dot/kankyoueffect01.png", 200},
    {94, "img/dot/kankyoueffect02.png", 200},
    {95, "img/dot/kankyoueffect03.png", 200},
    {96, "img/dot/kankyoueffect01.png", 200},
};

// The first number decides the entry, not the row's position: font_arasuji.zot is loaded fifth but
// stands at entry 5. Entries 1 and 6 are two font sprites of the same file.
const SharedFile kSharedFonts[kSharedFontCount] = {
    {0, "font_black20.zot", 3048}, {1, "font_black18.zot", 3048}, {2, "font_white18.zot", 2048},
    {3, "font_white22.zot", 2048}, {5, "font_arasuji.zot", 2048}, {4, "font_white26.zot", 2048},
    {6, "font_black18.zot", 3048},
};

// Effect rows get `narration` false and so follow seVolume; the title call, added by hand after
// them, is the one row that follows voiceVolume.
#define MV_SOUND_ROW(handle, file) {&handle, file, false},
const SharedSound kSharedSounds[kSharedSoundCount] = {
    MV_SHARED_SOUND_EFFECTS(MV_SOUND_ROW)
    {&g_VoiceTitlecall, "nalation/titlecall.wav", true},
};
#undef MV_SOUND_ROW

// A file's position is its number in the effect table, so plArrow.efk is effect 4. Inserting a
// name in the middle would renumber the effects after it.
const char* const kSharedEffectFiles[kSharedEffectFileCount] = {
    "effect/cure.efk",        "effect/plSword.efk",       "effect/plDugger.efk",  "effect/plPachinko.efk",
    "effect/plArrow.efk",     "effect/plAxe.efk",         "effect/plKnightSword.efk", "effect/plLance.efk",
    "effect/plRibonOnemore.efk", "effect/plRibon.efk",    "effect/plFire.efk",    "effect/plWind.efk",
    "effect/plIce.efk",       "effect/enMagic.efk",       "effect/plBadStatus.efk", "effect/plTachi.efk",
    "effect/EnShock.efk",     "effect/EnDream.efk",
};

namespace {

// Images and font sheets are made in the engine's texture format code 14.
constexpr int32_t kTextureFormat = FORMAT_TEXTURE;
// Used both to make the fonts and to list their sheets for reading ahead. The two must agree, or
// the names read ahead would not be those the fonts ask for.
constexpr const char* kFontSheetExtension = ".tga";
constexpr float kEffectMagnification = 1.0f;

// Tested against the table's present size, not kSpriteTableSize, so it also holds before the table
// is sized and after a reset has cleared it.
bool SlotInTable(int32_t slot) { return slot >= 0 && static_cast<size_t>(slot) < g_SpriteTable.size(); }

// The same test for the font table; a negative entry is refused before the cast to an unsigned
// size.
bool EntryInTable(int32_t entry) { return entry >= 0 && static_cast<size_t>(entry) < g_FontTable.size(); }

// Gives back what a pair holds without a word on the console.
void ReleasePair(SpritePair& pair)
{
    // The two pointers are tested separately, since a failed image load leaves a sprite with no
    // texture beside it.
    if (pair.texture)
        KestaTexture::Release(pair.texture);
    if (pair.sprite)
        KestaSprite::Release(pair.sprite);
    // Clearing the pair makes a second release of the same slot harmless: it finds two nulls and
    // does nothing.
    pair = SpritePair();
}

// A damaged global save may hold any value; the sounds take it within 0-100.
float VolumeOf(int volume) { return static_cast<float>(volume < 0 ? 0 : volume > 100 ? 100 : volume); }

}  // namespace

// ---- Slots ---------------------------------------------------------------------------------

void loadSprite(const char* file, int32_t slot, uint32_t capacity)
{
    // A null name must not reach the %s below, where printf-style formatting has no defined result
    // for it.
    if (!file)
        file = "";
    plat::ConsolePrint("【loadSprite】 filename: %s\n\n", file);
    // Checked before the reference into the table is taken; indexing a vector outside its size is
    // undefined.
    if (!SlotInTable(slot)) {
        plat::ConsolePrint("【loadSprite】 slot %d is outside the sprite table; nothing is loaded\n",
                           static_cast<int>(slot));
        return;
    }
    SpritePair& pair = g_SpriteTable[slot];
    // A reused slot would otherwise keep a texture reference and a sprite
    // that nothing can release any more.
    ReleasePair(pair);
    CTexture* texture = KestaTexture::CreateFromFile(file, kTextureFormat, 0);
    // The sprite is made even when the texture failed, so the slot is still filled and
    // SpriteOfSlot finds a sprite there.
    CSprite2D* sprite = KestaSprite::Create(capacity, 1, false);
    if (!texture)
        plat::ConsolePrint("【 ! loadSprite Failed】");
    KestaSprite::SetTexture(sprite, 0, texture);
    pair.texture = texture;
    pair.sprite = sprite;
}

void LoadSpriteSlot(int32_t slot, const char* file, uint32_t capacity) { loadSprite(file, slot, capacity); }

// Prints its line for a slot that was empty or outside the table too, so the line does not show
// that something was freed.
void releaseSprite(int32_t slot)
{
    if (SlotInTable(slot))
        ReleasePair(g_SpriteTable[slot]);
    plat::ConsolePrint("【releaseSprite】\n");
}

// The table keeps ownership. Don't hold the pointer across a loadSprite or releaseSprite of the
// same slot, as both give the sprite back.
CSprite2D* SpriteOfSlot(int32_t slot) { return SlotInTable(slot) ? g_SpriteTable[slot].sprite : nullptr; }

CFontSprite2D* FontOfEntry(int32_t entry) { return EntryInTable(entry) ? g_FontTable[entry] : nullptr; }

// ---- Drawing -------------------------------------------------------------------------------

void DrawSpriteSlot(int32_t slot, const KestaRect& source, const KestaRect& dest, KestaColor color, float depth)
{
    // The sprite is looked up afresh for each quad, so a slot reloaded between two calls is drawn
    // with its new image.
    KestaSprite::DrawSquare(SpriteOfSlot(slot), dest, depth, &source, color, 1, false);
}

void DrawFontString(int32_t entry, const char* text, int32_t x, int32_t y, float depth, KestaColor color)
{
    KestaFontSprite::DrawString(FontOfEntry(entry), text, x, y, depth, color);
}

void DrawFontStringEx(int32_t entry, const char* text, int32_t x, int32_t y, float depth, KestaColor color)
{
    // Takes the same arguments as DrawFontString; the proportional spacing comes from DrawStringP
    // alone.
    KestaFontSprite::DrawStringP(FontOfEntry(entry), text, x, y, depth, color);
}

// ---- The loader ----------------------------------------------------------------------------

void LoadSharedSprites()
{
    for (const SharedFile& s : kSharedSpriteSlots)
        LoadSpriteSlot(s.index, s.file, s.capacity);
}

// A font sprite of the file; null when the file or one of its sheet images
// cannot be loaded (its glyphs would be drawn as plain boxes).
static CFontSprite2D* CreateFontSprite(const SharedFile& f)
{
    CFontSprite2D* font = KestaFontSprite::Create(f.file, kFontSheetExtension, 1, f.capacity, false, kTextureFormat);
    // `font` is part of the loop condition because the body sets it to null at the first missing
    // sheet; the loop then ends without touching the released object.
    for (int32_t i = 0; font && i < font->GetSheetCount(); ++i) {
        if (!font->GetSheet(i)) {
            KestaFontSprite::Release(font);
            font = nullptr;
        }
    }
    return font;
}

void LoadSharedFonts()
{
    for (const SharedFile& f : kSharedFonts) {
        if (EntryInTable(f.index)) {
            // The old font goes before the new one is made, so a failed load leaves the entry null
            // and not on its former font.
            KestaFontSprite::Release(g_FontTable[f.index]);
            g_FontTable[f.index] = CreateFontSprite(f);
        }
        // Printed for each row, whether or not the font could be made or its entry exists.
        plat::ConsolePrint("【loadFontSprite】 FontFileName: %s\n", f.file);
    }
}

void LoadSharedSounds()
{
    for (const SharedSound& s : kSharedSounds) {
        // Lets the loader run again without leaking slots. On the first run the handle is -1,
        // which becomes 0xFFFFFFFF in the cast and names no loaded sound.
        KestaSound::Release(static_cast<uint32_t>(*s.handle));
        *s.handle = static_cast<int32_t>(KestaSound::CreateFromFile(s.file, 1, true, true, 1));
    }
}

void LoadSharedEffects()
{
    if (!g_EffectSystem)
        return;
    auto& table = g_EffectSystem->effects;
    // Stops at the shorter of the file list and the system's table, so a smaller table simply
    // takes the first files.
    for (size_t i = 0; i < kSharedEffectFileCount && i < table.size(); ++i) {
        // Filled entries stay as they are; a repeated call tries only those that are empty,
        // including ones whose load failed earlier.
        if (table[i])
            continue;
        if (auto effect = g_EffectSystem->LoadEffect(kSharedEffectFiles[i], kEffectMagnification))
            table[i] = std::move(effect);
    }
}

// The requests hold bare pointers to file names. `sheetFiles` must therefore outlive them and stay
// unchanged, and should come in empty, since names already in it would be listed too.
std::vector<KestaImagePrefetch::Request> StartupImages(std::vector<std::string>& sheetFiles)
{
    std::vector<KestaImagePrefetch::Request> images;
    for (const SharedFile& s : kSharedSpriteSlots)
        images.push_back({s.file, kTextureFormat, 0});
    for (const SharedFile& f : kSharedFonts)
        for (std::string& sheet : CBaseFontSheet::SheetFilesOf(f.file, kFontSheetExtension))
            sheetFiles.push_back(std::move(sheet));
    // The pointers are taken only after the last name has been added. Growing the vector moves its
    // strings, and a short string keeps its characters inside itself, so an earlier c_str() could
    // dangle.
    for (const std::string& sheet : sheetFiles)
        images.push_back({sheet.c_str(), kTextureFormat, 0});
    for (const TitleImage& t : kTitleImages)
        images.push_back({t.file, kTextureFormat, 0});
    // These images are requested in the talk layer's own format, not in the one used for the
    // shared images.
    for (const char* file : OrvaneADVDrawLayer::ResourceFiles())
        images.push_back({file, DrawPhysicalLayer::kTextureFormat, 0});
    return images;
}

void LoadSharedResources()
{
    // Worker threads read, decode and scale the images ahead; the textures
    // are still made here, one after another in this order. (On a single
    // processor there are no workers, and nothing to list.)
    std::vector<std::string> sheetFiles;
    // `prefetch` lives to the end of the function, so it also covers the title images and the talk
    // managers below. Declared after `sheetFiles`, it is destroyed before the names it points to.
    const KestaImagePrefetch::Session prefetch(KestaImagePrefetch::DefaultWorkers() > 0
                                                   ? StartupImages(sheetFiles)
                                                   : std::vector<KestaImagePrefetch::Request>());
    LoadSharedSprites();
    LoadSharedFonts();
    LoadSharedSounds();
    g_Field.AllocateEffects();
    g_Scene = SCENE_UPDATE_CHECK;
    g_SaveData.LoadGlobal();
    // Needs both earlier steps: the handles from LoadSharedSounds and the volumes from LoadGlobal.
    // Run sooner, it would set volumes on handles of -1 or use values from before the save was
    // read.
    ApplySeVolume();
    LoadTitleImages();
    ResetTitle();
    g_Field.CreatePlayers();
    ADVManager::getInstance();
    ADVMapManager::getInstance();
    // Has to come before LoadSharedEffects, which returns at once while there is no effect system.
    CreateEffectSystem();
    LoadSharedEffects();
}

// ---- Sound ---------------------------------------------------------------------------------

void ApplySeVolume()
{
    // Each volume passes through VolumeOf: a stored 130 is applied as 100, and -5 as 0.
    for (const SharedSound& s : kSharedSounds)
        KestaSound::SetVolume(static_cast<uint32_t>(*s.handle),
                              VolumeOf(s.narration ? g_SaveData.voiceVolume : g_SaveData.seVolume), 0);
    KestaSound::SetVolume(static_cast<uint32_t>(g_VoiceNarration), VolumeOf(g_SaveData.voiceVolume), 0);
}

void ReleaseNarration()
{
    KestaSound::Release(static_cast<uint32_t>(g_VoiceNarration));
    // Forgetting the handle keeps the next release or volume change from reaching a slot this code
    // no longer owns.
    g_VoiceNarration = -1;
}

// ---- Reset ---------------------------------------------------------------------------------

void ResetSharedResources()
{
    // Once the engine has shut down its managers have freed every object,
    // so only the tables are cleared.
    if (KestaSprite::GetManager() && KestaTexture::GetManager())
        for (SpritePair& pair : g_SpriteTable)
            ReleasePair(pair);
    if (KestaFontSprite::GetManager())
        for (CFontSprite2D* font : g_FontTable)
            KestaFontSprite::Release(font);
    g_SpriteTable.clear();
    g_FontTable.clear();
    if (KestaSound::GetSlotCount() > 0) {
        for (const SharedSound& s : kSharedSounds)
            KestaSound::Release(static_cast<uint32_t>(*s.handle));
        KestaSound::Release(static_cast<uint32_t>(g_VoiceNarration));
    }
    // Done even when the sound module has no slots left, so that a later LoadSharedSounds does not
    // release numbers from the earlier run.
    for (const SharedSound& s : kSharedSounds)
        *s.handle = -1;
    g_VoiceNarration = -1;
}
