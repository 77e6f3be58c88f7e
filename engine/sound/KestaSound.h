// The engine's sound effects: a fixed table of slots, each holding one sound
// loaded by file name through the file system and afterwards played,
// stopped and given a volume by its number. A sound is an instance of the
// external sound library (read straight out of its archive) when the library
// is present and the caller asks for it, otherwise a PCM buffer made from a
// RIFF/WAVE file, with up to 32 copies sharing its samples so that one
// effect can sound several times at once.
//
// Slot numbers are unsigned; KESTA_SOUND_NONE (-1) means no sound, and every
// operation ignores it, as it ignores numbers outside the table.
#pragma once

#include "engine/core/KestaModuleHooks.h"

#include <cstdint>

struct KestaFileHandle;

namespace plat {
class SoundBuffer;
class OvikaInstance;
struct WaveImage;
}  // namespace plat

constexpr uint32_t KESTA_SOUND_NONE = 0xFFFFFFFFu;
constexpr uint32_t kKestaSoundMaxCopies = 32;

struct KestaSoundSlot {
    uint8_t inUse;
    uint32_t refCount;  // 1 while allocated; a release frees
    plat::SoundBuffer* buffers[kKestaSoundMaxCopies];
    uint32_t copyCount;  // copies asked for, at most 32
    KestaFileHandle* file;  // open only while the slot is being created
    plat::OvikaInstance* instance;  // null for a buffer slot
};

namespace KestaSound {

// ---- Configuration, before the engine starts ----

// The library path becomes `folder` (one trailing "/" or "\" removed)
// followed by "\Ovika.dll"; ".\Ovika.dll" until set. A path that would not
// fit in 260 bytes leaves it unchanged.
void SetDllPath(const char* folder);
const char* GetDllPath();
// The slot count for the next start; 0 (the default) gives 64.
void SetMaxCount(uint32_t count);

// ---- Life cycle (the engine's start and shutdown, under option bit 2) ----

// Allocates the slot table, creates the sound device and loads the library;
// false when the table or the device could not be made (the engine goes on).
bool Initialize();
void Finalize();
// Loads the library once; true when it is present afterwards.
bool LoadOvikaDll();
bool IsOvikaPresent();

// The calls the engine makes into this module: Initialize and Finalize.
KestaSoundHooks ModuleHooks();
// Hands the music library a reader of the file system (called by the boot),
// so its players read the archives.
void ConnectMusicLibrary();
// Back to a fresh process (Finalize, then the default configuration, and the
// music library without a reader); used between boots and by tests.
void Reset();

// ---- Sounds ----

// Loads `path` into the lowest free slot; the slot number, or -1 (with the
// reason in the log). The game passes 1, true, true, 1.
uint32_t CreateFromFile(const char* path, uint8_t libraryFlag, bool useLibrary, bool hardwareAllowed,
                        uint32_t copyCount);
// Plays once (a buffer slot: copy `copy`, from where it stands).
void Play(uint32_t slot, uint32_t copy = 0);
// Stops and rewinds.
void Stop(uint32_t slot, uint32_t copy = 0);
// Volume 0 to 100 (VolumeToAttenuation for a buffer slot; passed as it is to
// a library instance).
void SetVolume(uint32_t slot, float volume, uint32_t copy = 0);
// Frees the slot; true when it was in use.
bool Release(uint32_t slot);

// ---- Helpers ----

// The attenuation of a volume in hundredths of a decibel: 0 above 100,
// -10000 below 0, otherwise -(100 - volume)^2 truncated toward zero.
int32_t VolumeToAttenuation(float volume);
// The RIFF/WAVE parse (platform/AudioWave.h): true for PCM with data.
bool ParseWave(const void* image, uint32_t size, plat::WaveImage* out);
// A buffer holding the image's samples, at full volume, centred and rewound;
// null when the image or the device refuses.
plat::SoundBuffer* CreateBufferFromWave(const void* image, uint32_t size, bool hardwareAllowed);

// The slot record, or null outside the table (for tests).
const KestaSoundSlot* GetSlot(uint32_t slot);
// The size of the table while started, else 0.
uint32_t GetSlotCount();

}  // namespace KestaSound
