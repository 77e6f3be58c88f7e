// A talk script from arbitrary bytes on the test talk layer: loaded, run
// with decide presses for up to 600 frames under the script bounds.
#include "tests/game/adv/TalkScriptRun.h"

#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/fuzz_talk_script.XXXXXX";
    if (!mkdtemp(folder)) {
        std::abort();
    }
    Kesta::SetProgramFolder(folder);
    KestaFile::Initialize();
    KestaFile::SetPackFile(0, "", "none.bin");
    if (chdir(folder) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    talkscriptrun::Run(data, size);
    return 0;
}
