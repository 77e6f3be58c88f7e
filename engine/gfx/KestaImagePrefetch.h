// Image files loaded ahead on worker threads. While the main thread creates
// a run of textures one after another (the start-up's shared images), in its
// own order and with its own log lines, a few workers read the files those
// textures are made from, decode them and scale them to the size and format
// the textures will have. When the main thread's texture load comes to a
// file a worker has prepared (or is preparing: it waits), it takes the
// pixels instead of loading the file; a file no worker has begun yet, or one
// whose preparation failed, it loads itself exactly as without the workers,
// so a damaged file fails with the same log lines in the same place.
//
// Workers touch no device, no log and no engine object: they read through
// the file system (under its lock) and decode with the image services.
#pragma once

#include "platform/GfxImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace KestaImagePrefetch {

// A texture load that is coming: the file as the load names it, with its
// format code and colour key.
struct Request {
    const char* file;
    int32_t formatCode;
    uint32_t colorKey;
};

// A prepared file: its image information and the pixels of the texture an
// image load makes of it (the whole image stretched over the power-of-two
// texture with the triangle filter).
struct Prepared {
    plat::ImageInfo info{};
    plat::PreparedSurfacePixels pixels;
};

// One worker per usable processor, at most 4; none on a single processor,
// where the main thread alone is fastest.
unsigned DefaultWorkers();
// Sets what DefaultWorkers answers from now on (tests compare starts with
// and without workers on any machine); ResetDefaultWorkers goes back to
// counting processors.
void SetDefaultWorkers(unsigned workers);
void ResetDefaultWorkers();

// Loads ahead while it lives; made and ended on the main thread, after the
// device exists. Only one session is active at a time: one made while
// another lives prepares nothing.
class Session {
public:
    // Starts `workers` threads (DefaultWorkers() for 0) on the requests, in
    // their order, each file once; the workers wait for more (Add) until the
    // session ends. Threads that cannot be started are done without,
    // silently; with none, every load stays with the main thread.
    explicit Session(const std::vector<Request>& requests, unsigned workers = 0);
    // Lets the workers finish the files they are on and drops whatever was
    // not taken.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The threads that were started.
    unsigned Workers() const;
    // Files handed to texture loads prepared, so far.
    size_t Handed() const;
    // Waits until the workers have gone through every file listed so far
    // (for tests and measurements: loads never need to).
    void WaitForWorkers();

    struct State;  // the jobs and the threads; private to the module

private:
    std::unique_ptr<State> m_state;
};

// Lists more coming loads in the active session, behind those listed (no
// session: nothing), for loads found out about on the way (the pictures a
// talk character's settings name).
void Add(const std::vector<Request>& requests);

// The prepared file for a texture load of `file` with this code and key,
// waiting while a worker is on it. False when there is nothing to take: no
// session, a file not asked for, one no worker has begun (it is then left to
// the caller for good), one whose preparation failed, or one taken before.
bool Take(const char* file, int32_t formatCode, uint32_t colorKey, Prepared* out);

}  // namespace KestaImagePrefetch
