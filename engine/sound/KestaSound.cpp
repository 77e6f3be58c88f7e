/*
 * Keeps the table of sound slots and the device and library behind it, all in g_state. Initialize
 * allocates the table, creates the device and loads the library; CreateFromFile then claims a free
 * slot, opens the file and fills the slot with either a library instance or a set of device
 * buffers. Play, Stop and SetVolume look the slot up, act on whichever of the two it holds and
 * record the call. Release and Finalize both free slots through Unref, and Finalize then takes
 * down the library before the device.
 */
#include "engine/sound/KestaSound.h"

#include "engine/core/CCriticalSection.h"
#include "engine/core/Kesta.h"
#include "engine/core/KestaBoot.h"
#include "engine/core/KestaLog.h"
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaFile.h"
#include "engine/sound/KestaFileSource.h"
#include "platform/AudioRecord.h"
#include "platform/AudioWave.h"
#include "platform/BgmPlayerLibrary.h"
#include "platform/OvikaLibrary.h"
#include "platform/PlatModule.h"
#include "platform/SoundDevice.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace KestaSound {
namespace {

constexpr uint32_t kDefaultSlotCount = 64;
constexpr size_t kPathBytes = 260;
constexpr char kLibraryName[] = "\\Ovika.dll";

struct OvikaProcs {
    plat::OvikaInitializeProc initialize;
    plat::OvikaUninitializeProc uninitialize;
    plat::OvikaCreateFromFileProc createFromFile;
    plat::OvikaCreateFromMemoryProc createFromMemory;
    plat::OvikaGetLastErrorProc getLastError;
};

// What the record of sound calls names a slot by.
struct SlotNote {
    std::string file;
    float volume = 100.0f;
};

// State shared by the whole module. slots and notes are parallel arrays of slotCount entries, made
// together in Initialize and dropped together in Finalize, so an index checked against one fits
// the other.
struct SoundState {
    plat::SoundDevice* device8 = nullptr;
    plat::SoundDevice* device = nullptr;  // the device's older interface, handed to the library
    plat::SoundBuffer* primary = nullptr;
    uint32_t maxCount = 0;
    KestaSoundSlot* slots = nullptr;  // engine memory
    uint32_t slotCount = 0;
    std::vector<SlotNote> notes;
    char dllPath[kPathBytes] = ".\\Ovika.dll";
    plat::Module* library = nullptr;
    OvikaProcs procs{};
    // True once every export was found and the library was initialised. library can be non-null
    // while this is false, and CreateFromFile then makes buffers instead.
    bool libraryPresent = false;
};

SoundState g_state;

// Guards the claiming and freeing of slots. CreateFromFile calls Release with the lock held, so
// one thread enters it twice.
CCriticalSection& Lock() { return KestaLock(KestaLockId::Sound); }

// The text is passed as an argument to "%s", so a percent sign in it is printed and not read as a
// format.
void Line(void (*print)(const char*, ...), const char* text)
{
    print("%s", text);
    KestaLog::NewLine();
}

void Plain(const char* text) { Line(&KestaLog::Print, text); }
void Red(const char* text) { Line(&KestaLog::PrintRed, text); }

// The slot when `slot` names one in use, else null.
KestaSoundSlot* SlotInUse(uint32_t slot)
{
    // KESTA_SOUND_NONE is the largest 32-bit number and so fails the range test; callers may pass
    // on the result of a failed load.
    if (!g_state.slots || slot >= g_state.slotCount || !g_state.slots[slot].inUse)
        return nullptr;
    return &g_state.slots[slot];
}

// The buffer copy `copy` of a buffer slot, or null.
plat::SoundBuffer* Copy(const KestaSoundSlot& s, uint32_t copy)
{
    // copyCount limits access to the copies asked for, the constant to the array. A copy the
    // device could not duplicate is null as well.
    return copy < s.copyCount && copy < kKestaSoundMaxCopies ? s.buffers[copy] : nullptr;
}

void Note(plat::SoundCall::Op op, uint32_t slot)
{
    const SlotNote& n = g_state.notes[slot];
    plat::RecordSoundCall({op, slot, n.file, n.volume});
}

// Frees a slot whose count has reached 0: the instance stopped and destroyed,
// every copy released, an open file closed, the record cleared.
void FreeSlot(KestaSoundSlot& s)
{
    if (s.instance) {
        s.instance->Stop();
        s.instance->Destroy();
    }
    for (plat::SoundBuffer* b : s.buffers)
        if (b)
            b->Release();
    KestaFile::Close(s.file);
    s = KestaSoundSlot{};
}

// Lowers the count; true when the slot was in use (and is free now).
bool Unref(uint32_t slot)
{
    KestaSoundSlot* s = SlotInUse(slot);
    if (!s)
        return false;
    // The test keeps an unsigned count of 0 from wrapping round to 4294967295, which would leave
    // the slot in use.
    if (s->refCount > 0)
        --s->refCount;
    if (s->refCount == 0)
        FreeSlot(*s);
    return true;
}

// ---- Start ----

struct CapabilityFlag {
    uint32_t flag;
    const char* text;
};

const CapabilityFlag kCapabilityFlags[] = {
    {plat::SOUNDCAPS_CERTIFIED, "　　・Microsoftでテストされ、認定されている"},
    {plat::SOUNDCAPS_EMULDRIVER, "　　・DirectSound ドライバがインストールされていない"},
    {plat::SOUNDCAPS_PRIMARY16BIT, "　　・１６ビット サンプリングのプライマリ バッファをサポートする"},
    {plat::SOUNDCAPS_PRIMARY8BIT, "　　・８ビット サンプリングのプライマリ バッファをサポートする"},
    {plat::SOUNDCAPS_PRIMARYMONO, "　　・モノラルのプライマリ バッファをサポートする"},
    {plat::SOUNDCAPS_PRIMARYSTEREO, "　　・ステレオのプライマリ バッファをサポートする"},
    {plat::SOUNDCAPS_SECONDARY16BIT, "　　・ハードウェア ミキシングの１６ビット サンプリングのセカンダリ バッファをサポートする"},
    {plat::SOUNDCAPS_SECONDARY8BIT, "　　・ハードウェア ミキシングの８ビット サンプリングのセカンダリ バッファをサポートする"},
    {plat::SOUNDCAPS_SECONDARYMONO, "　　・ハードウェア ミキシングのモノラル セカンダリ バッファをサポートする"},
    {plat::SOUNDCAPS_SECONDARYSTEREO, "　　・ハードウェア ミキシングのステレオ セカンダリ バッファをサポートする"},
};

// One line of the report: the SoundCaps member to read, its divisor and its format, which must
// take one unsigned number.
struct CapabilityCount {
    uint32_t plat::SoundCaps::*field;
    uint32_t divisor;  // bytes to KB
    const char* format;
};

const CapabilityCount kCapabilityCounts[] = {
    {&plat::SoundCaps::maxHwMixingAllBuffers, 1, "　　　最大ハードウェアミキシング可能数 [%u] "},
    {&plat::SoundCaps::maxHwMixingStaticBuffers, 1, "　　　最大スタティックバッファ数 [%u] "},
    {&plat::SoundCaps::maxHwMixingStreamingBuffers, 1, "　　　最大ストリーミングバッファ数 [%u] "},
    {&plat::SoundCaps::maxHw3DAllBuffers, 1, "　　　最大３Ｄバッファ数 [%u] "},
    {&plat::SoundCaps::maxHw3DStaticBuffers, 1, "　　　最大３Ｄスタティックバッファ数 [%u] "},
    {&plat::SoundCaps::maxHw3DStreamingBuffers, 1, "　　　最大３Ｄストリーミングバッファ数 [%u] "},
    {&plat::SoundCaps::totalHwMemBytes, 1024, "　　　ハードウェアメモリ [%uKB] "},
    {&plat::SoundCaps::freeHwMemBytes, 1024, "　　　ハードウェア空きメモリ [%uKB] "},
    {&plat::SoundCaps::unlockTransferRateHwBuffers, 1, "　　　転送レート [%uKB/s] "},
    {&plat::SoundCaps::playCpuOverheadSwBuffers, 1, "　　　ソフトウェアミキシングの必要なプロセッサ時間 [%u%%] "},
};

void LogCapabilities()
{
    plat::SoundCaps caps{};
    if (plat::Failed(g_state.device8->GetCaps(&caps)))
        return;
    Plain("　■ DirectSoundデバイスの性能をチェック");
    for (const CapabilityFlag& f : kCapabilityFlags)
        if (caps.flags & f.flag)
            Plain(f.text);
    KestaLog::Print("　　　最小サンプリング レート [%.3lfKHz]", caps.minSecondarySampleRate / 1000.0);
    KestaLog::NewLine();
    KestaLog::Print("　　　最大サンプリング レート [%.3lfKHz]", caps.maxSecondarySampleRate / 1000.0);
    KestaLog::NewLine();
    for (const CapabilityCount& c : kCapabilityCounts) {
        KestaLog::Print(c.format, caps.*c.field / c.divisor);
        KestaLog::NewLine();
    }
}

// Tries the priority level first and settles for the normal one. DirectSound allows compaction
// only from the priority level up; its failure is logged but does not fail the start.
bool SetCooperativeLevel()
{
    plat::Window* window = Kesta::GetWindowHandle();
    if (plat::Succeeded(g_state.device8->SetCooperativeLevel(window, plat::SOUND_COOP_PRIORITY))) {
        Plain("　■ 協調レベルを 優先レベル に設定");
        if (plat::Succeeded(g_state.device8->Compact()))
            Plain("　■ メモリのコンパクションを実行");
        else
            Red("　エラー : メモリのコンパクションに失敗");
        return true;
    }
    if (plat::Succeeded(g_state.device8->SetCooperativeLevel(window, plat::SOUND_COOP_NORMAL))) {
        Plain("　■ 協調レベルを 通常レベル に設定");
        return true;
    }
    Red("　エラー : 協調レベルの設定に失敗");
    return false;
}

// Stops at the first step that fails and leaves what was made so far in g_state, where Finalize
// releases it. device is queried from device8, and each pointer needs its own Release.
bool CreateDevice()
{
    if (plat::Failed(plat::SoundDevice::Create(&g_state.device8))) {
        Red("　エラー : DirectSound8オブジェクトの生成に失敗");
        return false;
    }
    Plain("　■ DirectSound8オブジェクトを生成");
    if (plat::Failed(g_state.device8->QuerySoundInterface(&g_state.device))) {
        Red("　エラー : DirectSoundオブジェクトの取得に失敗");
        return false;
    }
    Plain("　■ DirectSoundオブジェクトを取得");
    if (plat::Failed(g_state.device8->Initialize(nullptr))) {
        Red("  エラー : DirectSoundオブジェクトの生成に失敗");
        return false;
    }
    Plain("　■ DirectSoundオブジェクトを初期化");
    if (!SetCooperativeLevel())
        return false;
    const plat::SoundBufferDesc primary{plat::SOUNDBUF_PRIMARY, 0, nullptr};
    if (plat::Failed(g_state.device8->CreateSoundBuffer(&primary, &g_state.primary))) {
        Plain("　エラー : プライマリサウンドバッファの生成に失敗");
        return false;
    }
    Plain("　■ プライマリサウンドバッファを生成");
    // 16-bit stereo PCM: a frame is 2 channels of 2 bytes, so 4 bytes, and 44100 frames a second
    // give 176400 bytes. These derived values must change along with the others.
    const plat::WaveFormat format{plat::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    g_state.primary->SetFormat(&format);  // the mixer converts whatever it gets
    return true;
}

template <class T>
void ReleaseObject(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

template <class F>
bool Resolve(F* proc, const char* name)
{
    *proc = plat::FindModuleProcAs<F>(g_state.library, name);
    return *proc != nullptr;
}

// The last non-slash character's end: a "/" or "\" that ends `folder` as a
// character of its own (never a trail byte) is left out.
size_t FolderLength(const char* folder)
{
    // Steps by whole characters, because a two-byte Shift-JIS character can end in 0x5C, the code
    // of the backslash; it has n of 2 and is kept. For "snd\" the last character starts at 3, so 3
    // is returned instead of the length 4. One slash at most is dropped.
    size_t length = 0, lastStart = 0;
    bool lastIsSlash = false;
    while (folder[length]) {
        lastStart = length;
        const int n = Kesta::ReadSjisChar(folder + length, nullptr);
        lastIsSlash = n == 1 && (folder[length] == '/' || folder[length] == '\\');
        length += static_cast<size_t>(n);
    }
    return lastIsSlash ? lastStart : length;
}

// The path under which the sound library opens a handle's file: the archive
// for a member, the loose file otherwise, as the disk names it.
bool ContainerPath(const KestaFileHandle& file, std::string* diskPath)
{
    Kesta::ResetCurrentDirectory();
    return KestaFile::FindLooseFile(file.path, diskPath);
}

// The library opens the file for itself, from a disk path and the base and size in the open
// handle, which mark out a member within its archive. If no disk path is found, the handle's own
// path is passed.
bool CreateInstance(KestaSoundSlot& s, uint8_t libraryFlag)
{
    std::string container;
    const char* path = ContainerPath(*s.file, &container) ? container.c_str() : s.file->path;
    s.instance = g_state.procs.createFromFile(path, s.file->base, s.file->size, libraryFlag);
    if (s.instance)
        return true;
    char error[plat::kOvikaErrorBytes] = {};
    g_state.procs.getLastError(error);
    Red("Ovikaインターフェースの確保に失敗しました");
    Red(error);
    return false;
}

// Reads the whole file into a temporary image, whose samples CreateBufferFromWave copies into the
// device buffer. buffers[0] has to exist first, being the source of the duplicates: with copyCount
// 4 the loop fills entries 1 to 3.
bool CreateBuffers(KestaSoundSlot& s, bool hardwareAllowed)
{
    const uint32_t size = KestaFile::GetSize(s.file);
    Kesta::MemPtr<uint8_t> image(static_cast<uint8_t*>(Kesta::MemAlloc(size)));
    if (!image) {
        KestaLog::PrintRed("メモリ確保に失敗しました [%dKB]", static_cast<int>(size / 1024));
        KestaLog::NewLine();
        return false;
    }
    if (KestaFile::Read(s.file, size, image.get()) != size)
        return false;
    s.buffers[0] = CreateBufferFromWave(image.get(), size, hardwareAllowed);
    if (!s.buffers[0])
        return false;
    // Copies share the first one's samples; one that cannot be made stays
    // empty and is passed over.
    for (uint32_t i = 1; i < s.copyCount; ++i)
        g_state.device->DuplicateSoundBuffer(s.buffers[0], &s.buffers[i]);
    return true;
}

}  // namespace

// ---- Configuration ----

void SetDllPath(const char* folder)
{
    if (!folder)
        return;
    const size_t length = FolderLength(folder);
    // kLibraryName takes 11 bytes with its terminating zero, so a folder of 249 bytes just fits
    // into 260 and one of 250 is refused before the old path is touched.
    if (length + sizeof kLibraryName > kPathBytes)
        return;
    std::memcpy(g_state.dllPath, folder, length);
    std::memcpy(g_state.dllPath + length, kLibraryName, sizeof kLibraryName);
}

const char* GetDllPath() { return g_state.dllPath; }

void SetMaxCount(uint32_t count) { g_state.maxCount = count; }

// ---- Life cycle ----

bool Initialize()
{
    if (g_state.slots)
        return true;
    KestaLog::PrintTitle("KestaSoundクラスの初期化");
    KestaLog::NewLine();
    Line(&KestaLog::PrintBold, "サウンド用メモリ確保");
    const uint32_t count = g_state.maxCount ? g_state.maxCount : kDefaultSlotCount;
    g_state.slots = static_cast<KestaSoundSlot*>(Kesta::MemAlloc(sizeof(KestaSoundSlot) * size_t{count}));
    if (!g_state.slots) {
        Red("　　　サウンド用メモリの確保に失敗");
        return false;
    }
    g_state.slotCount = count;
    std::fill(g_state.slots, g_state.slots + count, KestaSoundSlot{});
    g_state.notes.assign(count, SlotNote{});
    if (!CreateDevice())
        return false;
    LogCapabilities();
    // The default library path is relative, so the current directory is put back before the load.
    // The start succeeds without the library, as sounds can use buffers.
    Kesta::ResetCurrentDirectory();
    LoadOvikaDll();
    return true;
}

bool LoadOvikaDll()
{
    // A module already loaded is not loaded again, even if an export was missing; the answer then
    // stays false until Finalize frees it.
    if (g_state.library)
        return g_state.libraryPresent;
    g_state.library = plat::LoadModule(g_state.dllPath);
    if (!g_state.library)
        return false;
    OvikaProcs& p = g_state.procs;
    // Every export is looked up, so the shutdown finds whatever exists.
    bool complete = Resolve(&p.initialize, "Ovika_Initialize");
    // Resolve stands to the left of && so that it runs after an earlier miss too; Finalize relies
    // on uninitialize being set whenever the library exports it.
    complete = Resolve(&p.uninitialize, "Ovika_Uninitialize") && complete;
    complete = Resolve(&p.createFromFile, "Ovika_CreateInstanceFromFileEx") && complete;
    complete = Resolve(&p.createFromMemory, "Ovika_CreateInstanceFromMemory") && complete;
    complete = Resolve(&p.getLastError, "Ovika_GetLastError") && complete;
    if (!complete)
        return false;
    p.initialize(0, &g_state.device, 0, 0);  // its result is not consulted
    g_state.libraryPresent = true;
    return true;
}

bool IsOvikaPresent() { return g_state.libraryPresent; }

// Goes backwards through the start: the slots first, as their instances come from the library,
// then the library, which was given the device, then the primary buffer and both device
// interfaces. Null tests let it clean up after a start that stopped halfway.
void Finalize()
{
    KestaLog::PrintTitle("KestaSoundクラスの解放");
    KestaLog::NewLine();
    {
        CCriticalSection::LeaveOnUnwind guard(Lock());
        for (uint32_t i = 0; i < g_state.slotCount; ++i) {
            KestaSoundSlot& s = g_state.slots[i];
            if (!s.inUse)
                continue;
            // Whatever the count was, the Unref below now brings it to 0 and frees the slot.
            s.refCount = 1;
            Unref(i);
            KestaLog::Print("Sound Destroy [ No.%u ]", i);
            KestaLog::NewLine();
        }
        Kesta::MemFree(g_state.slots);
        g_state.slots = nullptr;
        g_state.slotCount = 0;
        g_state.notes.clear();
    }
    if (g_state.library) {
        if (g_state.procs.uninitialize)
            g_state.procs.uninitialize();
        plat::FreeModule(g_state.library);
        g_state.library = nullptr;
    }
    g_state.procs = OvikaProcs{};
    g_state.libraryPresent = false;
    ReleaseObject(g_state.primary);
    ReleaseObject(g_state.device);
    ReleaseObject(g_state.device8);
}

KestaSoundHooks ModuleHooks() { return {&Initialize, &Finalize}; }

void ConnectMusicLibrary() { plat::SetMusicFileOpener(&OpenFileSource); }

void Reset()
{
    if (g_state.slots || g_state.device8 || g_state.library)
        Finalize();
    SetMaxCount(0);
    SetDllPath(".");
    plat::SetMusicFileOpener(nullptr);
}

// ---- Sounds ----

uint32_t CreateFromFile(const char* path, uint8_t libraryFlag, bool useLibrary, bool hardwareAllowed,
                        uint32_t copyCount)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    KestaLog::PrintBlue("KestaSound::CreateFromFile");
    KestaLog::Print(" : %s : ", path ? path : "");
    KestaSoundSlot* const begin = g_state.slots;
    KestaSoundSlot* const end = begin + g_state.slotCount;
    KestaSoundSlot* const free = std::find_if(begin, end, [](const KestaSoundSlot& s) { return !s.inUse; });
    if (!begin || free == end) {
        Red("空きサウンドが見つかりませんでした");
        return KESTA_SOUND_NONE;
    }
    const uint32_t slot = static_cast<uint32_t>(free - begin);
    KestaSoundSlot& s = *free;
    // Marked in use before the file is opened, because Release ignores a free slot and the
    // failures below depend on it to close the file and clear the record.
    s.inUse = 1;
    s.refCount = 1;
    KestaLog::Print("[ No.%u ] : ", slot);
    s.copyCount = std::min(copyCount, kKestaSoundMaxCopies);
    s.file = path ? KestaFile::Open(path, true) : nullptr;
    if (!s.file) {
        Red("ファイル読み込みに失敗しました");
        Release(slot);
        return KESTA_SOUND_NONE;
    }
    // A caller that wants the library still gets a sound without it, provided the file parses as a
    // wave.
    const bool made = useLibrary && g_state.libraryPresent ? CreateInstance(s, libraryFlag)
                                                            : CreateBuffers(s, hardwareAllowed);
    if (!made) {
        Release(slot);
        return KESTA_SOUND_NONE;
    }
    Line(&KestaLog::PrintGreen, "Success!");
    // The library was given a path and the buffers hold their own samples, so the handle is no
    // longer needed. It must become null, or FreeSlot would close it again.
    KestaFile::Close(s.file);
    s.file = nullptr;
    g_state.notes[slot] = SlotNote{path, 100.0f};
    return slot;
}

// An instance is a single sound and ignores `copy`. When there is nothing to play the function
// returns before Note, so the call goes unrecorded.
void Play(uint32_t slot, uint32_t copy)
{
    KestaSoundSlot* s = SlotInUse(slot);
    if (!s)
        return;
    if (s->instance) {
        s->instance->Play(0, 0);
    } else if (plat::SoundBuffer* b = Copy(*s, copy)) {
        b->Play(0, 0, 0);
    } else {
        return;
    }
    Note(plat::SoundCall::Play, slot);
}

void Stop(uint32_t slot, uint32_t copy)
{
    KestaSoundSlot* s = SlotInUse(slot);
    if (!s)
        return;
    if (s->instance) {
        s->instance->Stop();
    } else if (plat::SoundBuffer* b = Copy(*s, copy)) {
        b->Stop();
        // Stopping a DirectSound buffer leaves its position where it was; without the rewind the
        // next Play would resume midway.
        b->SetCurrentPosition(0);
    } else {
        return;
    }
    Note(plat::SoundCall::Stop, slot);
}

void SetVolume(uint32_t slot, float volume, uint32_t copy)
{
    KestaSoundSlot* s = SlotInUse(slot);
    if (!s)
        return;
    if (s->instance) {
        s->instance->SetVolume(volume);
    } else if (plat::SoundBuffer* b = Copy(*s, copy)) {
        b->SetVolume(VolumeToAttenuation(volume));
    } else {
        return;
    }
    // Stored before Note, which reads it from here. A slot keeps one volume, the last set, for all
    // its copies.
    g_state.notes[slot].volume = volume;
    Note(plat::SoundCall::Volume, slot);
}

bool Release(uint32_t slot)
{
    CCriticalSection::LeaveOnUnwind guard(Lock());
    if (!Unref(slot))
        return false;
    // notes is indexed without a check, so this has to wait until Unref has accepted the number.
    g_state.notes[slot] = SlotNote{};
    KestaLog::PrintRed("KestaSound::Release");
    KestaLog::Print(" : [ No.%u ]", slot);
    KestaLog::NewLine();
    return true;
}

// ---- Helpers ----

int32_t VolumeToAttenuation(float volume) { return plat::CentibelsFromPercent(volume); }

bool ParseWave(const void* image, uint32_t size, plat::WaveImage* out)
{
    return plat::ParseWave(image, size, out) == plat::WaveStatus::Ok;
}

plat::SoundBuffer* CreateBufferFromWave(const void* image, uint32_t size, bool hardwareAllowed)
{
    plat::WaveImage wave{};
    if (!g_state.device || !ParseWave(image, size, &wave))
        return nullptr;
    // DirectSound grants volume and pan control only to buffers created with these flags; the
    // SetVolume and SetPan calls depend on them.
    const uint32_t flags =
        plat::SOUNDBUF_CTRLPAN | plat::SOUNDBUF_CTRLVOLUME | (hardwareAllowed ? 0 : plat::SOUNDBUF_LOCSOFTWARE);
    const plat::SoundBufferDesc desc{flags, wave.dataSize, &wave.format};
    plat::SoundBuffer* buffer = nullptr;
    if (plat::Failed(g_state.device->CreateSoundBuffer(&desc, &buffer)))
        return nullptr;
    void* part = nullptr;
    uint32_t bytes = 0;
    // The entire-buffer flag makes the offset and size of 0 irrelevant and returns one unbroken
    // piece, so no second pointer is needed; bytes receives its length.
    if (plat::Failed(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, plat::SOUNDLOCK_ENTIREBUFFER))) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(part, static_cast<const uint8_t*>(image) + wave.dataOffset, bytes);
    buffer->Unlock(part, bytes, nullptr, 0);
    buffer->SetCurrentPosition(0);
    buffer->SetVolume(plat::SOUND_VOLUME_MAX);
    buffer->SetPan(0);
    return buffer;
}

const KestaSoundSlot* GetSlot(uint32_t slot)
{
    return g_state.slots && slot < g_state.slotCount ? &g_state.slots[slot] : nullptr;
}

uint32_t GetSlotCount() { return g_state.slots ? g_state.slotCount : 0; }

}  // namespace KestaSound
