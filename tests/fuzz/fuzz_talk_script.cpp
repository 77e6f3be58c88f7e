// A talk script from arbitrary bytes on the test talk layer: loaded, run
// with decide presses for up to 600 frames under the script bounds.
#include "tests/game/adv/TalkScriptRun.h"

#include "engine/file/KestaFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// The scripts' folder, mounted as slot 0's loose files. The current folder
// stays: libFuzzer reads its corpus folders relative to it.
char g_folder[] = "/tmp/fuzz_talk_script.XXXXXX";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!mkdtemp(g_folder)) {
        std::abort();
    }
    KestaFile::Initialize();
    KestaFile::SetPackFile(0, g_folder, "none.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    talkscriptrun::Run(data, size, g_folder);
    return 0;
}
