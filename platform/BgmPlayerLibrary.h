// The external music library's stand-in ("BGMPlayer2.dll"): players made
// from a path, each decoding an Ogg Vorbis file as it plays (through the
// file opener the engine hands in) into the mixer, once or looping, at a
// volume from 0 to 1. Loaded through platform/PlatModule by its exports'
// names.
//
// Choices of this library: CreateSoundPlayer gives a player for every path;
// "none", a path the opener cannot open and a file that is not Ogg Vorbis
// give a silent one, and each such path other than "none" is named on
// standard output ("【 ! BgmPlayer Failed】 filename: ..."). Files are found by the opener (the engine's file
// search, whose slots the game fills with the same two roots); SetRootPath
// keeps the roots it is given. Every operation takes effect at once,
// whatever operation set it names, so CommitChanges has nothing to commit.
// CreateSoundPlayerChain makes no chains: it gives null. Stop rewinds, so
// the next play starts from the beginning; a player that played once to its
// end also starts again from the beginning. Players sound only between
// XAudio2LibInit and XAudio2LibEnd.
#pragma once

#include "platform/OggDecoder.h"
#include "platform/PlatModule.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class BgmPlayer {
public:
    // Deleting a player stops it (the game's exit path).
    virtual ~BgmPlayer() = default;
    virtual int32_t PlayOnce(uint32_t operationSet) = 0;
    virtual int32_t PlayLoop(uint32_t operationSet) = 0;
    virtual int32_t Stop(uint32_t operationSet) = 0;
    // 0.0 (silence) to 1.0 (the file as it is), as an amplitude factor.
    virtual int32_t SetVolume(float volume, uint32_t operationSet) = 0;
    // Stops and destroys the player (the game's path when a track is replaced).
    virtual void Release() = 0;
};

// Opens a music file by the path the game names; null when there is none.
using MusicFileOpener = std::unique_ptr<ByteSource> (*)(const char* path);
// The engine sets it; without one every player is silent.
void SetMusicFileOpener(MusicFileOpener opener);

// The exports, by type.
using BgmLibInitProc = bool (*)();
using BgmSetRootPathProc = void (*)(int32_t root, const char* folder, const char* archive);
using BgmCreatePlayerProc = BgmPlayer* (*)(const char* path, int32_t option);
using BgmCreatePlayerChainProc = BgmPlayer* (*)(const char* const* paths, uint32_t count, int32_t option);
using BgmCommitChangesProc = int32_t (*)(uint32_t operationSet);
using BgmLibEndProc = void (*)();

extern const ModuleExport kBgmPlayerExports[];
extern const size_t kBgmPlayerExportCount;

// The roots SetRootPath was given, by root number (0 and 1 kept); empty
// strings for a root never set.
struct BgmRoot {
    std::string folder;
    std::string archive;
};
BgmRoot GetBgmRoot(int32_t root);

}  // namespace plat
