// The shared resources every screen draws and plays from: the image slots,
// the font sprites and the sound handles, with the one-time loader that fills
// them at start-up, the slot loader the screens' own loaders use, the drawing
// calls on slots and font entries, and the volumes of the sounds.
#pragma once

#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaRect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTexture;
class CSprite2D;
class CFontSprite2D;

// One image slot: an engine texture with the sprite bound to it; an empty
// slot holds two nulls.
struct SpritePair {
    CTexture* texture = nullptr;
    CSprite2D* sprite = nullptr;
};

// 250 image slots, each image at its fixed slot number; sized by GameInit.
extern std::vector<SpritePair> g_SpriteTable;
// 10 font-sprite entries (0 to 6 used); sized by GameInit.
extern std::vector<CFontSprite2D*> g_FontTable;

constexpr size_t kSpriteTableSize = 250;
constexpr size_t kFontTableSize = 10;

// ---- Sound handles --------------------------------------------------------------------
// Engine sound slots, one per effect, -1 while nothing is loaded. The list
// is the load order; X(handle, file) for each.
#define MV_SHARED_SOUND_EFFECTS(X)                     \
    X(g_SeArrow, "SE/arrow.wav")                       \
    X(g_SeArrow2, "SE/arrow2.wav")                     \
    X(g_SeArrow3, "SE/arrow3.wav")                     \
    X(g_SeBomb, "SE/bomb.wav")                         \
    X(g_SeCritical, "SE/critical.wav")                 \
    X(g_SeCurcor1, "SE/curcor1.wav")                   \
    X(g_SeCursor2, "SE/cursor2.wav")                   \
    X(g_SeCursor3, "SE/cursor3.wav")                   \
    X(g_SeCursor4, "SE/cursor4.wav")                   \
    X(g_SeCursor5, "SE/cursor5.wav")                   \
    X(g_SeCursor6, "SE/cursor6.wav")                   \
    X(g_SeCursor7, "SE/cursor7.wav")                   \
    X(g_SeCursor8, "SE/cursor8.wav")                   \
    X(g_SeBane, "SE/bane.wav")                         \
    X(g_SeDamage, "SE/damage.wav")                     \
    X(g_SeDance, "SE/dance.wav")                       \
    X(g_SeDark, "SE/dark.wav")                         \
    X(g_SeEnemydead, "SE/enemydead.wav")               \
    X(g_SeExp, "SE/exp.wav")                           \
    X(g_SeLevelup, "SE/levelup.wav")                   \
    X(g_SeFieldcursormove, "SE/fieldcursormove.wav")   \
    X(g_SeHammer1, "SE/hammer1.wav")                   \
    X(g_SeHammer2, "SE/hammer2.wav")                   \
    X(g_SeHeal, "SE/heal.wav")                         \
    X(g_SeKey, "SE/key.wav")                           \
    X(g_SeMainfocus1, "SE/mainfocus1.wav")             \
    X(g_SeMainfocus2, "SE/mainfocus2.wav")             \
    X(g_SeMainfocusdecide, "SE/mainfocusdecide.wav")   \
    X(g_SeMiss, "SE/miss.wav")                         \
    X(g_SePage, "SE/page.wav")                         \
    X(g_SeParameterup, "SE/parameterup.wav")           \
    X(g_SePhasestartEnemy, "SE/phasestart_enemy.wav")  \
    X(g_SePhasestartPlayer, "SE/phasestart_player.wav") \
    X(g_SeShaki, "SE/shaki.wav")                       \
    X(g_SeSword1, "SE/sword1.wav")                     \
    X(g_SeSword2, "SE/sword2.wav")                     \
    X(g_SeSword3, "SE/sword3.wav")                     \
    X(g_SeTachi, "SE/tachi.wav")                       \
    X(g_SeThunder, "SE/thunder.wav")                   \
    X(g_SeTitleFocus, "SE/title_focus.wav")            \
    X(g_SeTitleFocusdecide, "SE/title_focusdecide.wav") \
    X(g_SeTitleFocusdecide2, "SE/title_focusdecide2.wav") \
    X(g_SeFocusCancel, "SE/focus_cancel.wav")          \
    X(g_SeFanfare01, "SE/fanfare01.wav")               \
    X(g_SeFanfare02, "SE/fanfare02.wav")               \
    X(g_SeFanfare03, "SE/fanfare03.wav")               \
    X(g_SeStageclear, "SE/stageclear.wav")             \
    X(g_SeChaptertitleA, "SE/chaptertitle_a.wav")      \
    X(g_SeChaptertitleB, "SE/chaptertitle_b.wav")      \
    X(g_SeFire, "SE/fire.wav")                         \
    X(g_SeIce, "SE/ice.wav")                           \
    X(g_SePachinko, "SE/pachinko.wav")                 \
    X(g_SeLance, "SE/lance.wav")                       \
    X(g_SeBadstatus, "SE/badstatus.wav")               \
    X(g_SePunch, "SE/punch.wav")                       \
    X(g_SeTrap, "SE/trap.wav")                         \
    X(g_SeTrapSet, "SE/trap_set.wav")                  \
    X(g_SeWalk, "SE/walk.wav")                         \
    X(g_SeGameover, "SE/gameover.wav")

#define MV_DECLARE_SOUND_HANDLE(handle, file) extern int32_t handle;
MV_SHARED_SOUND_EFFECTS(MV_DECLARE_SOUND_HANDLE)
#undef MV_DECLARE_SOUND_HANDLE

// "nalation/titlecall.wav", loaded after the effects.
extern int32_t g_VoiceTitlecall;
// The narration the story-so-far screen or the ending has loaded; -1 while
// none is (also after ReleaseNarration).
extern int32_t g_VoiceNarration;

// ---- The loader's tables -------------------------------------------------------------

// A file the loader puts at a fixed number: an image into its sprite slot
// (the capacity is its sprite's), or a ZOT font into its font entry (the
// capacity is each sheet sprite's).
struct SharedFile {
    int32_t index;
    const char* file;
    uint32_t capacity;
};
constexpr size_t kSharedSpriteSlotCount = 73;
// The slot of "img/system/jougebar.png": the screens' top and bottom bars.
constexpr int32_t kBarSlot = 59;
constexpr size_t kSharedFontCount = 7;
// In load order; the fonts as entries 0, 1, 2, 3, 5, 4, 6.
extern const SharedFile kSharedSpriteSlots[kSharedSpriteSlotCount];
extern const SharedFile kSharedFonts[kSharedFontCount];

// A shared sound: its handle and file; `narration` sounds take the
// narration volume, the others the effect volume.
struct SharedSound {
    int32_t* handle;
    const char* file;
    bool narration;
};
constexpr size_t kSharedSoundEffectCount = 59;
constexpr size_t kSharedSoundCount = kSharedSoundEffectCount + 1;
// The 59 effects and the title call, in load order.
extern const SharedSound kSharedSounds[kSharedSoundCount];

// The particle-effect files, by their number in the effect system's table.
constexpr size_t kSharedEffectFileCount = 18;
extern const char* const kSharedEffectFiles[kSharedEffectFileCount];

// ---- Loading ---------------------------------------------------------------------------

// The one-time loader of the main function: the shared images, fonts and
// sounds, the field-effect ring, the first scene (the update check), the
// global save and the volumes, the title, the player units, both talk
// managers, the effect system and its effect files. Nothing in it stops the
// game: what cannot be loaded stays empty.
void LoadSharedResources();
// The images LoadSharedResources has read ahead on worker threads
// (KestaImagePrefetch.h), in the order its steps load them: the shared
// slots, the shared fonts' sheets, the title's and the full-screen talk
// layer's. `sheetFiles` holds the sheets' names the requests point to.
std::vector<KestaImagePrefetch::Request> StartupImages(std::vector<std::string>& sheetFiles);
// Its steps that load files: every shared slot, the seven font sprites,
// the sixty sounds, and the effect files into the effect system's empty
// entries.
void LoadSharedSprites();
void LoadSharedFonts();
void LoadSharedSounds();
void LoadSharedEffects();

// Loads an image into a slot: prints "【loadSprite】 filename: ..." and, when
// the image cannot be loaded, "【 ! loadSprite Failed】"; the slot then holds
// a sprite without texture. What the slot held is released first. A slot
// outside the table loads nothing and says so.
void loadSprite(const char* file, int32_t slot, uint32_t capacity);
void LoadSpriteSlot(int32_t slot, const char* file, uint32_t capacity);
// Releases a slot's texture and sprite (each when set), clears both and
// prints "【releaseSprite】" on standard output. A slot outside the table
// only prints.
void releaseSprite(int32_t slot);

// The slot's sprite and the entry's font sprite; null when empty or outside
// the tables.
CSprite2D* SpriteOfSlot(int32_t slot);
CFontSprite2D* FontOfEntry(int32_t entry);

// ---- Drawing ---------------------------------------------------------------------------

// The colour that draws a sprite or a text as it is.
constexpr KestaColor kOpaqueWhite = 0xFFFFFFFFu;

// One quad on the slot's sprite, one texture stage, no flip; nothing for a
// slot outside the table.
void DrawSpriteSlot(int32_t slot, const KestaRect& source, const KestaRect& dest, KestaColor color, float depth);
// A string on a font entry, fixed pitch or proportional; nothing for an
// empty entry or one outside the table.
void DrawFontString(int32_t entry, const char* text, int32_t x, int32_t y, float depth, KestaColor color);
void DrawFontStringEx(int32_t entry, const char* text, int32_t x, int32_t y, float depth, KestaColor color);

// ---- Sound -----------------------------------------------------------------------------

// The 59 effects at CSaveData::seVolume, the title call and the narration at
// CSaveData::voiceVolume (handles of -1 are ignored by the sound module).
void ApplySeVolume();
// Releases the narration's sound slot (when one is loaded) and sets
// g_VoiceNarration back to -1.
void ReleaseNarration();

// Every filled slot, font entry and sound handle released (while the engine
// runs; afterwards the engine has already freed them) and the tables
// emptied; for tests between boots.
void ResetSharedResources();
