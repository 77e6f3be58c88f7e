/*
 * Appends calls to the record currently set, with one mutex guarding both the pointer and the
 * appends. The record stays the caller's and must outlive its time as the recorder.
 */
#include "platform/AudioRecord.h"

#include <mutex>

namespace plat {
namespace {

std::mutex g_mutex;
AudioRecord* g_record = nullptr;

}  // namespace

void SetAudioRecorder(AudioRecord* record)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_record = record;
}

void RecordSoundCall(SoundCall call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_record)
        g_record->sounds.push_back(std::move(call));
}

void RecordMusicCall(MusicCall call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_record)
        g_record->music.push_back(std::move(call));
}

}  // namespace plat
