/*
 * Writes the given bytes and two start-up scripts to disk, then drives a talk layer frame by frame
 * until the talk finishes or the frame limit is reached.
 */
#include "tests/game/adv/TalkScriptRun.h"

#include "tests/game/adv/RecordingADVLayer.h"

#include <sys/stat.h>

#include <cstdio>

namespace talkscriptrun {

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) {
            std::fwrite(data, 1, size, f);
        }
        std::fclose(f);
    }
}

}  // namespace

Outcome Run(const uint8_t* data, size_t size, const std::string& folder)
{
    mkdir((folder + "/talk").c_str(), 0755);
    mkdir((folder + "/talk/script").c_str(), 0755);
    const uint8_t lib[] = "function Line(t) g_ADVObject:messageNoName(t, nil) end\n";
    // The size leaves out the array's terminating zero, so the file holds the script text alone.
    Write(folder + "/talk/script/lib.lua", lib, sizeof lib - 1);
    // A size of 0 still creates the file, empty, and truncates one left by an earlier run.
    Write(folder + "/talk/script/regData.lua", nullptr, 0);
    Write(folder + "/talk/fuzz.lua", data, size);

    TestADVLayer layer;
    layer.setScriptBounds(200000, 32u << 20);
    layer.registerChara({"ann", "<tume>Ann</tume>", ""});
    layer.setup();
    layer.requestScript("talk/fuzz.lua");
    Outcome outcome;
    for (; outcome.frames < 600; ++outcome.frames) {
        // Decide is down on odd frames and up on even ones, so each press is a fresh one.
        layer.frame(outcome.frames % 2 ? std::set<int>{ADV_KEY_DECIDE} : std::set<int>{});
        if (layer.isFinished()) {
            break;
        }
    }
    outcome.finished = layer.isFinished();
    return outcome;
}

}  // namespace talkscriptrun
