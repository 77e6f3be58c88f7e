// A character setting file from arbitrary bytes, read as the new and as the
// old format, with every face of the result built as a picture.
#include "tests/game/adv/CharaSettingRun.h"

#include "engine/file/KestaFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// The characters' folder, mounted as slot 0's loose files.
char g_folder[] = "/tmp/fuzz_chara_setting.XXXXXX";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!mkdtemp(g_folder)) {
        std::abort();
    }
    KestaFile::Initialize();
    KestaFile::SetPackFile(0, g_folder, "none.bin");
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    charasettingrun::Run(data, size, g_folder);
    return 0;
}
