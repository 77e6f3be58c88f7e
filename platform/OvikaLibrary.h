// The external sound library's stand-in ("Ovika.dll"): instances made from a
// RIFF/WAVE sound that lies in a file at a byte offset (so a sound plays
// straight out of an archive member) or in memory, each played through a
// buffer of the sound device handed in at initialisation. Loaded through
// platform/PlatModule by its exports' names.
//
// Choices of this library: play starts an instance from its beginning, also
// while it is still sounding (so a sound repeated quickly restarts); stop
// halts and rewinds; volume takes the engine's 0-100 scale with the same
// curve as its buffers (CentibelsFromPercent); the arguments of play and the
// create flag are not used. It reads PCM WAVE only.
#pragma once

#include "platform/PlatModule.h"
#include "platform/SoundDevice.h"

#include <cstddef>
#include <cstdint>

namespace plat {

class OvikaInstance {
public:
    virtual void Play(int32_t unused1, int32_t unused2) = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;
    // The instance is gone afterwards.
    virtual void Destroy() = 0;

protected:
    OvikaInstance() = default;
    virtual ~OvikaInstance() = default;
};

constexpr size_t kOvikaErrorBytes = 512;

// The exports, by type. Initialize takes the address of the variable that
// holds the device (and adds a reference of its own); its result is 1 on
// success. The create calls give null on failure, with a text for
// GetLastError, which fills a buffer of kOvikaErrorBytes.
using OvikaInitializeProc = uint8_t (*)(int32_t, SoundDevice** device, int32_t, int32_t);
using OvikaUninitializeProc = void (*)();
using OvikaCreateFromFileProc = OvikaInstance* (*)(const char* path, uint32_t offset, uint32_t size, uint8_t flag);
using OvikaCreateFromMemoryProc = OvikaInstance* (*)(const void* data, uint32_t size, uint8_t flag);
using OvikaGetLastErrorProc = void (*)(char* buffer);

extern const ModuleExport kOvikaExports[];
extern const size_t kOvikaExportCount;

}  // namespace plat
