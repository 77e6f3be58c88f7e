/*
 * Turns WAVE images into playable instances, each owning one sound buffer. Both create calls end
 * in InstanceFromImage: the file variant first checks and reads the byte range, then the image is
 * parsed, a buffer is created on the held device and the samples are copied in. The device and the
 * last error text sit in one mutex-guarded state, so Initialize must have succeeded before a
 * create call can. A failed call leaves its reason there for GetLastError, and a later success
 * does not clear it.
 */
#include "platform/OvikaLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace plat {
namespace {

// No sound image the library reads may be larger.
constexpr uint32_t kMaxImageBytes = 512u << 20;

struct LibraryState {
    std::mutex mutex;
    SoundDevice* device = nullptr;  // one reference
    std::string lastError;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

// Takes the state's mutex, which is not recursive, so a caller must not already hold it.
// Initialize, which does, writes lastError directly.
void Fail(const std::string& text)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().lastError = text;
}

class Instance final : public OvikaInstance {
public:
    explicit Instance(SoundBuffer* buffer) : m_buffer(buffer) {}

    void Play(int32_t, int32_t) override
    {
        Rewind();
        m_buffer->Play(0, 0, 0);
    }
    void Stop() override { Rewind(); }
    void SetVolume(float volume) override { m_buffer->SetVolume(CentibelsFromPercent(volume)); }
    void Destroy() override { delete this; }

private:
    // Private, so an instance can only end through Destroy, which gives up the buffer reference
    // taken over in the constructor.
    ~Instance() override { m_buffer->Release(); }
    void Rewind()
    {
        m_buffer->Stop();
        m_buffer->SetCurrentPosition(0);
    }

    SoundBuffer* m_buffer;
};

// The reference is added under the lock, so an Uninitialize on another thread cannot drop the last
// one while a buffer is being created. The caller must release it.
SoundDevice* HeldDevice()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    SoundDevice* device = State().device;
    if (device)
        device->AddRef();
    return device;
}

// A buffer holding the samples of a WAVE image, on the device.
OvikaInstance* InstanceFromImage(const uint8_t* image, size_t size)
{
    WaveImage wave{};
    const WaveStatus status = ParseWave(image, size, &wave);
    if (status != WaveStatus::Ok) {
        Fail(WaveStatusText(status));
        return nullptr;
    }
    SoundDevice* device = HeldDevice();
    if (!device) {
        Fail("the library is not initialised");
        return nullptr;
    }
    const SoundBufferDesc desc{SOUNDBUF_CTRLVOLUME | SOUNDBUF_CTRLPAN, wave.dataSize, &wave.format};
    SoundBuffer* buffer = nullptr;
    const Result created = device->CreateSoundBuffer(&desc, &buffer);
    device->Release();
    if (Failed(created)) {
        Fail(created == SNDERR_BADFORMAT ? "the PCM format cannot be played" : "no buffer for the sound");
        return nullptr;
    }
    void* part = nullptr;
    uint32_t bytes = 0;
    if (Failed(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, SOUNDLOCK_ENTIREBUFFER))) {
        buffer->Release();
        Fail("the buffer cannot be written");
        return nullptr;
    }
    std::memcpy(part, image + wave.dataOffset, bytes);
    buffer->Unlock(part, bytes, nullptr, 0);
    // From here the instance owns the buffer; if the allocation fails, ownership stays here and
    // the buffer is released below.
    auto* instance = new (std::nothrow) Instance(buffer);
    if (!instance) {
        buffer->Release();
        Fail("out of memory");
    }
    return instance;
}

bool ReadRange(int fd, uint32_t offset, uint32_t size, std::vector<uint8_t>* out)
{
    out->resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out->data() + done, size - done, static_cast<off_t>(offset + done));
        // Zero means the file ended early, for instance because it shrank after the size check. A
        // short read just goes round again for the rest.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint8_t Initialize(int32_t, SoundDevice** device, int32_t, int32_t)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!device || !*device) {
        State().lastError = "no sound device";
        return 0;
    }
    (*device)->AddRef();
    // The new device gained its reference first, so initialising again with the same device cannot
    // destroy it here.
    if (State().device)
        State().device->Release();
    State().device = *device;
    return 1;
}

void Uninitialize()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().device)
        State().device->Release();
    State().device = nullptr;
}

OvikaInstance* CreateInstanceFromFileEx(const char* path, uint32_t offset, uint32_t size, uint8_t)
{
    if (!path) {
        Fail("no file");
        return nullptr;
    }
    if (size > kMaxImageBytes) {
        Fail("the sound is too large");
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("the file cannot be opened");
        return nullptr;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Summed in 64 bits: offset 4294967290 with size 10 gives 4294967300, which in 32 bits would
    // wrap to 4 and pass for a range inside the file.
    const bool inside = regular && uint64_t{offset} + size <= static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> image;
    const bool read = inside && ReadRange(fd, offset, size, &image);
    close(fd);
    if (!read) {
        Fail(!regular ? "the file cannot be opened" : inside ? "the file cannot be read" : "the sound lies outside the file");
        return nullptr;
    }
    return InstanceFromImage(image.data(), image.size());
}

OvikaInstance* CreateInstanceFromMemory(const void* data, uint32_t size, uint8_t)
{
    return InstanceFromImage(static_cast<const uint8_t*>(data), data ? size : 0);
}

void GetLastError(char* buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::mutex> lock(State().mutex);
    const std::string& text = State().lastError;
    // Leaves room for the terminator: a text of 600 characters is cut to 511, and the zero goes
    // into buffer[511].
    const size_t n = std::min(text.size(), kOvikaErrorBytes - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

const ModuleExport kOvikaExports[] = {
    {"Ovika_Initialize", AsModuleProc<OvikaInitializeProc>(&Initialize)},
    {"Ovika_Uninitialize", AsModuleProc<OvikaUninitializeProc>(&Uninitialize)},
    {"Ovika_CreateInstanceFromFileEx", AsModuleProc<OvikaCreateFromFileProc>(&CreateInstanceFromFileEx)},
    {"Ovika_CreateInstanceFromMemory", AsModuleProc<OvikaCreateFromMemoryProc>(&CreateInstanceFromMemory)},
    {"Ovika_GetLastError", AsModuleProc<OvikaGetLastErrorProc>(&GetLastError)},
};
const size_t kOvikaExportCount = sizeof kOvikaExports / sizeof *kOvikaExports;

}  // namespace plat
