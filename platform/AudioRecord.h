// A record of what the program asked of its sound: each sound-effect play,
// stop and volume change (slot, file, volume) and each call into the music
// library. Tests and the headless harness set a record; without one nothing
// is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct SoundCall {
    enum Op { Play, Stop, Volume };
    Op op;
    uint32_t slot;
    std::string file;  // the path the sound was loaded from
    float volume;      // 0 to 100: the one set (Volume) or the one in force
};

struct MusicCall {
    std::string call;  // the export or player operation
    uint32_t player;   // the player's serial number (from 1), 0 for the library's own calls
    int32_t number;    // root number, CreateSoundPlayer's argument, the operation set
    float value;       // volume
    std::string text;  // path or folder
    std::string text2;  // archive file name
};

struct AudioRecord {
    std::vector<SoundCall> sounds;
    std::vector<MusicCall> music;
};

// Null stops recording.
void SetAudioRecorder(AudioRecord* record);
void RecordSoundCall(SoundCall call);
void RecordMusicCall(MusicCall call);

}  // namespace plat
