// Arbitrary bytes as a PACK archive mounted in a search slot: the directory
// read, lookups, whole-file loads and handles never crash or leave the
// archive, whatever the header and entries say.
#include "engine/core/KestaMemory.h"
#include "engine/file/KestaDataCheck.h"
#include "engine/file/KestaFile.h"
#include "tests/fuzz/FuzzMemFile.h"

#include <cstdlib>

namespace {

// Names the seeds (built with mvpack) contain, so that lookups hit.
const char* const kNames[] = {"a.txt", "effect/plSword.efk", "data/x.bin", "z", "LZSS.bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzMemFile& file = WriteFuzzMemFile(data, size);
    const int fd = file.fd;
    const char* packPath = file.path;

    KestaFile::Initialize();
    const bool mounted = KestaFile::SetPackFile(0, "fuzz-no-such-folder", packPath);
    // The start-up's check agrees with the file system: what it calls usable
    // or cut short is what the slot mounts (a member past the end is refused
    // only when it is looked up).
    const KestaFile::ArchiveState state = KestaFile::CheckArchive(packPath);
    if (mounted != (state == KestaFile::ArchiveState::Usable || state == KestaFile::ArchiveState::MemberPastEnd))
        std::abort();
    const KestaFile::DataSurvey survey = KestaFile::SurveyData(kNames[0]);
    if ((survey.damagedSlot == 0) == (state == KestaFile::ArchiveState::Usable))
        std::abort();

    for (const char* name : kNames) {
        void* buf = nullptr;
        uint32_t n = 0;
        if (KestaFile::Load(name, &buf, &n))
            Kesta::MemFree(buf);
        char resolved[KestaFile::kMaxPath];
        (void)KestaFile::ResolvePath(resolved, name);
        if (KestaFileHandle* h = KestaFile::Open(name, true)) {
            uint8_t chunk[512];
            const uint32_t total = KestaFile::GetSize(h);
            uint32_t got = 0;
            while (uint32_t r = KestaFile::Read(h, sizeof chunk, chunk))
                got += r;
            if (got > total || KestaFile::GetPosition(h) > total)
                std::abort();
            if (KestaFile::Seek(h, 1, KestaFile::SEEK_FROM_END) || !KestaFile::Seek(h, 0, KestaFile::SEEK_FROM_START))
                std::abort();
            KestaFile::Close(h);
        }
    }

    // Every entry (up to a bound) straight through the shared readers.
    KestaFile::KestaPackEntry* dir = nullptr;
    uint32_t count = 0;
    if (KestaFile::ReadPackDirectory(fd, size, &dir, &count) == KestaFile::PackStatus::Ok) {
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            (void)KestaFile::FindPackEntryByCrc(dir, count, dir[i].crc);
            void* buf = nullptr;
            uint32_t n = 0;
            if (KestaFile::ReadPackMember(fd, size, dir[i], &buf, &n) && KestaFile::UnpackLzss(&buf, &n))
                Kesta::MemFree(buf);
        }
        Kesta::MemFree(dir);
    }
    KestaFile::Finalize();
    return 0;
}
