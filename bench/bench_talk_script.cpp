// Fast-forwarding a long talk script: 2,000 messages, 200 waits, 200
// choices and 100 draw effects after talk key 8 is pressed once. The whole
// rest of the script runs within that one frame, so it must fit in a frame
// (under 10 ms). Timed: the fast-forward frame; the load frame before it is
// not.
#include "engine/core/Kesta.h"
#include "engine/file/KestaFile.h"
#include "tests/game/adv/RecordingADVLayer.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Blocks close on the last index of each run: i % 10 == 9 first holds at i = 9 and last at 1999,
// giving 200 wait-and-choice blocks, and i % 20 == 19 gives 100 effects.
std::string LongScript()
{
    std::string s = "g_ADVObject:active('ann', 0, nil)\n"
                    "local img = g_ADVObject:drawImage(3, 'x.png', CADVPoint(0, 0), CADVRect(0, 0, 8, 8), false)\n";
    for (int i = 0; i < 2000; ++i) {
        // Every hex escape is followed by a backslash or a space, which ends it; a hex digit
        // straight after one would be read into the escape.
        s += "g_ADVObject:message('ann', '\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD " + std::to_string(i) + "', nil)\n";
        if (i % 10 == 9) {
            s += "g_ADVObject:wait(30)\n"
                 "g_ADVObject:setSelectMessage({'yes', 'no'})\n"
                 "if g_ADVObject:getSelectResult() == 0 then g_ADVObject:clearSelectMessage() end\n";
        }
        if (i % 20 == 19) {
            // The do ... end block ends e's scope each time, so the effects do not pile up as
            // locals of one Lua chunk, which allows 200 at most.
            s += "do local e = DrawEffect()\ne:alpha(0, 10, -255, 0)\nimg:SetDrawEffect(e) end\n";
        }
    }
    return s;
}

void Write(const std::string& path, const std::string& text)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void BM_FastForwardLongScript(benchmark::State& state)
{
    // A writable array, because mkdtemp overwrites the six X characters in place.
    char folder[] = "/tmp/bench_talk_script.XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    Kesta::SetProgramFolder(folder);
    KestaFile::Initialize();
    KestaFile::SetPackFile(0, "", "none.bin");
    // mkdir makes one level at a time, so the parent comes first.
    mkdir((std::string(folder) + "/talk").c_str(), 0755);
    mkdir((std::string(folder) + "/talk/script").c_str(), 0755);
    Write(std::string(folder) + "/talk/script/lib.lua", "");
    Write(std::string(folder) + "/talk/script/regData.lua", "");
    Write(std::string(folder) + "/talk/long.lua", LongScript());

    TestADVLayer layer;
    layer.registerChara({"ann", "<tume>Ann</tume>", ""});
    layer.setup();
    for (auto _ : state) {
        // Each iteration requests the script afresh and runs two frames untimed, so that only the
        // key-press frame is measured.
        state.PauseTiming();
        layer.requestScript("talk/long.lua");
        layer.frame();
        layer.frame();
        state.ResumeTiming();
        layer.frame({ADV_KEY_FAST_FORWARD});
        if (!layer.isFinished()) {
            state.SkipWithError("the fast-forward did not finish the script");
            // Leaving by break rather than return still runs the Finalize and folder removal
            // below.
            break;
        }
    }
    KestaFile::Finalize();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FastForwardLongScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
