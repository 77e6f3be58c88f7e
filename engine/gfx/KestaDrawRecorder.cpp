/*
 * Keeps one pointer, not owned, that the header's inline Record reads on each request.
 */
#include "engine/gfx/KestaDrawRecorder.h"

namespace KestaDrawRecord {
namespace {

IKestaDrawRecorder* g_recorder = nullptr;

}  // namespace

void SetRecorder(IKestaDrawRecorder* recorder) { g_recorder = recorder; }

IKestaDrawRecorder* GetRecorder() { return g_recorder; }

}  // namespace KestaDrawRecord
