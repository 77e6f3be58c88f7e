/*
 * Prepares texture pixels on worker threads and hands each result over at most once. A session
 * lists jobs in a deque; a worker claims the next waiting job under the session's mutex, prepares
 * it unlocked and stores the result, and Take finds it by file, format code and colour key. A
 * second mutex guards the pointer to the active session; where both are held it is taken first,
 * and workers never take it. The destructor withdraws that pointer before it stops and joins the
 * threads.
 */
#include "engine/gfx/KestaImagePrefetch.h"

#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/gfx/CTexture.h"
#include "engine/gfx/Kesta3D.h"
#include "platform/PlatThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace KestaImagePrefetch {
namespace {

constexpr unsigned kMostWorkers = 4;

// A job goes from waiting through running and done to taken, or straight from waiting to taken;
// each change is made under the session's mutex.
enum class JobState {
    kWaiting,  // no worker has begun it
    kRunning,
    kDone,
    kTaken,  // handed to the main thread (or left to it)
};

struct Job {
    std::string file;
    int32_t formatCode = 0;
    uint32_t colorKey = 0;
    // The texture's format for the code, worked out on the main thread;
    // FMT_UNKNOWN for code 0, which keeps the image's own.
    plat::Format format = plat::FMT_UNKNOWN;
    JobState state = JobState::kWaiting;
    bool prepared = false;
    Prepared result;
};

// Reads, decodes and scales one file as CTexture's image load would; false
// on any failure, which the main thread's own load then meets and logs.
bool PrepareFile(const Job& job, uint32_t maxWidth, uint32_t maxHeight, Prepared* out)
{
    void* data = nullptr;
    uint32_t size = 0;
    if (!KestaFile::LoadQuietly(job.file.c_str(), &data, &size))
        return false;
    // Owns the file's bytes from here on, so every return below frees them.
    const Kesta::MemPtr<uint8_t> owner(static_cast<uint8_t*>(data));
    plat::ImageInfo info{};
    if (plat::Failed(plat::GetImageInfoFromFileInMemory(data, size, &info)))
        return false;
    const plat::Format format = job.formatCode == FORMAT_DIRECT ? info.format : job.format;
    const plat::Rect source{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    const plat::Result r = plat::PrepareSurfacePixels(
        data, size, &source, format, CTexture::PowerOfTwoSize(info.width, maxWidth),
        CTexture::PowerOfTwoSize(info.height, maxHeight), plat::IMAGE_FILTER_TRIANGLE, job.colorKey, &out->pixels);
    out->info = info;
    return plat::Succeeded(r);
}

}  // namespace

struct Session::State {
    std::mutex mutex;
    std::condition_variable finished;  // a job left the running state
    std::condition_variable arrived;   // jobs were added, or the session ends
    std::deque<Job> jobs;              // grows at the back only: workers hold references
    size_t next = 0;                   // no job before it is waiting
    size_t running = 0;
    size_t handed = 0;
    bool stopping = false;
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    std::vector<std::thread> threads;

    // Lists the requests not listed yet (under the lock).
    void Add(const std::vector<Request>& requests)
    {
        for (const Request& r : requests) {
            if (!r.file)
                continue;
            // The same file with another format code or colour key is a separate job. The state is
            // not compared, so a file already taken is not listed again.
            const bool listed = std::any_of(jobs.begin(), jobs.end(), [&r](const Job& j) {
                return j.formatCode == r.formatCode && j.colorKey == r.colorKey && j.file == r.file;
            });
            if (listed)
                continue;
            // Growing a deque at the back leaves references to its elements valid, so a worker can
            // keep its job while more are added.
            Job& job = jobs.emplace_back();
            job.file = r.file;
            job.formatCode = r.formatCode;
            job.colorKey = r.colorKey;
            if (r.formatCode != FORMAT_DIRECT)
                job.format = Kesta3D::GetFormat(r.formatCode);
        }
        arrived.notify_all();
    }

    bool Idle()
    {
        // Steps over jobs that Take claimed before a worker did; otherwise taken jobs at the end
        // would keep the list from ever counting as finished.
        while (next < jobs.size() && jobs[next].state != JobState::kWaiting)
            ++next;
        return next == jobs.size() && running == 0;
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (next < jobs.size() && jobs[next].state != JobState::kWaiting)
                ++next;
            // Tested before each claim, so an ending session drops the jobs still waiting.
            if (stopping)
                return;
            if (next == jobs.size()) {
                // Idle, perhaps for good: the decoding buffer goes back.
                plat::ReleaseLoadBuffer();
                // The lock is held from the checks above until the wait begins, so no notification
                // is lost; any wake-up goes round the loop and checks again.
                arrived.wait(lock);
                continue;
            }
            // Claimed and marked running under one hold of the lock, so two workers cannot get the
            // same job.
            Job& job = jobs[next++];
            job.state = JobState::kRunning;
            ++running;
            lock.unlock();
            // The job's request fields do not change while it runs.
            Prepared result;
            const bool prepared = PrepareFile(job, maxWidth, maxHeight, &result);
            lock.lock();
            job.result = std::move(result);
            job.prepared = prepared;
            job.state = JobState::kDone;
            --running;
            finished.notify_all();
        }
    }

    bool Take(const char* file, int32_t formatCode, uint32_t colorKey, Prepared* out)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (Job& job : jobs) {
            if (job.formatCode != formatCode || job.colorKey != colorKey || job.file != file)
                continue;
            if (job.state == JobState::kWaiting) {
                job.state = JobState::kTaken;  // the caller is quicker doing it itself
                return false;
            }
            // A done or taken job passes at once. Only a running one blocks, until its worker
            // marks it done.
            finished.wait(lock, [&job] { return job.state != JobState::kRunning; });
            if (job.state != JobState::kDone)
                return false;
            job.state = JobState::kTaken;
            if (!job.prepared)
                return false;
            *out = std::move(job.result);
            ++handed;
            return true;
        }
        return false;
    }
};

namespace {

std::mutex g_activeMutex;
Session::State* g_active = nullptr;

}  // namespace

namespace {

std::atomic<int> g_defaultWorkers{-1};  // -1: by the processors

}  // namespace

unsigned DefaultWorkers()
{
    const int set = g_defaultWorkers.load();
    // A set value of 0 counts and means no workers; only -1 falls through to the processor count.
    if (set >= 0)
        return static_cast<unsigned>(set);
    const unsigned processors = plat::UsableProcessorCount();
    // One processor gives 0 workers, three give 3 and sixteen give 4.
    return processors <= 1 ? 0 : std::min(processors, kMostWorkers);
}

// The cap of 64 also keeps the cast from going negative, so no set value can be mistaken for -1.
void SetDefaultWorkers(unsigned workers) { g_defaultWorkers.store(static_cast<int>(std::min(workers, 64u))); }

void ResetDefaultWorkers() { g_defaultWorkers.store(-1); }

Session::Session(const std::vector<Request>& requests, unsigned workers) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    {
        // A session made while another is active returns with no jobs and no threads; its state
        // still exists, so its other methods work.
        std::lock_guard<std::mutex> lock(g_activeMutex);
        if (g_active)
            return;
    }
    KestaDeviceCaps caps{};
    Kesta3D::GetDeviceCaps(&caps);
    s.maxWidth = caps.maxTextureWidth;
    s.maxHeight = caps.maxTextureHeight;
    const unsigned wanted = workers ? workers : DefaultWorkers();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.Add(requests);
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                s.threads.emplace_back([&s] { s.Work(); });
            } catch (const std::system_error&) {
                break;  // the main thread does the rest
            }
        }
    }
    // Without threads the session is not made active, so Take answers false at once and loads go
    // their normal way.
    if (s.threads.empty())
        return;
    std::lock_guard<std::mutex> active(g_activeMutex);
    g_active = &s;
}

Session::~Session()
{
    {
        // Take and Add hold this mutex for their whole run, so once it is acquired neither is
        // still using the state, and later calls find no session. The comparison spares another
        // session's pointer when this one was never active.
        std::lock_guard<std::mutex> lock(g_activeMutex);
        if (g_active == m_state.get())
            g_active = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        m_state->arrived.notify_all();
    }
    for (std::thread& t : m_state->threads)
        t.join();
}

unsigned Session::Workers() const { return static_cast<unsigned>(m_state->threads.size()); }

size_t Session::Handed() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->handed;
}

void Session::WaitForWorkers()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // With no threads nothing would finish the listed jobs and the wait would not end.
    if (!m_state->threads.empty())
        m_state->finished.wait(lock, [this] { return m_state->Idle(); });
}

void Add(const std::vector<Request>& requests)
{
    std::lock_guard<std::mutex> active(g_activeMutex);
    if (!g_active)
        return;
    std::lock_guard<std::mutex> lock(g_active->mutex);
    g_active->Add(requests);
}

bool Take(const char* file, int32_t formatCode, uint32_t colorKey, Prepared* out)
{
    if (!file || !out)
        return false;
    std::lock_guard<std::mutex> lock(g_activeMutex);
    // The mutex stays held while Take waits for a worker, which keeps the session alive; the
    // worker needs only the session's own mutex and can finish.
    return g_active && g_active->Take(file, formatCode, colorKey, out);
}

}  // namespace KestaImagePrefetch
