// Crash dumps: writing one (no fault: the writer's own stack, the process's
// mappings) into a file in memory, and reading and describing it as mvdump
// does.
#include "platform/PlatCrash.h"
#include "tools/mvdump/DumpReport.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The file is created on the first call and then shared by both benchmarks, offset and contents
// included, so each has to empty and rewind it before writing.
int MemoryFile()
{
    static const int fd = memfd_create("bench_dump", MFD_CLOEXEC);
    return fd;
}

plat::CrashDumpRecord Record()
{
    plat::CrashDumpRecord record;
    record.selector = 2;
    record.typeFlags = 0x1875;
    record.time = plat::CrashLocalTime();
    record.processId = static_cast<uint32_t>(getpid());
    record.threadId = plat::CrashCurrentThreadId();
    return record;
}

void BM_WriteCrashDump(benchmark::State& state)
{
    const int fd = MemoryFile();
    const plat::CrashDumpRecord record = Record();
    off_t size = 0;
    for (auto _ : state) {
        // ftruncate leaves the file offset where it was, so the seek is needed as well to start
        // each dump from the beginning of an empty file.
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
            state.SkipWithError("memory file");
        benchmark::DoNotOptimize(plat::WriteCrashDumpFile(fd, record));
        size = lseek(fd, 0, SEEK_END);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteCrashDump);

void BM_ReadAndDescribeCrashDump(benchmark::State& state)
{
    const int fd = MemoryFile();
    // One dump is written ahead of the loop, so the timing covers reading and describing alone.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 || !plat::WriteCrashDumpFile(fd, Record()))
        state.SkipWithError("memory file");
    // The end offset is the dump's size. pread takes its own offset and needs no rewind.
    std::vector<char> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        state.SkipWithError("memory file");
    for (auto _ : state) {
        // New objects every time, so no iteration starts with the results of the one before;
        // building and destroying them is part of the measured time.
        plat::CrashDump dump;
        std::string error;
        benchmark::DoNotOptimize(plat::ReadCrashDump(bytes.data(), bytes.size(), &dump, &error));
        benchmark::DoNotOptimize(mvdump::DescribeCrashDump(dump));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadAndDescribeCrashDump);

}  // namespace

BENCHMARK_MAIN();
