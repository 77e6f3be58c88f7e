// Arbitrary bytes as a talk script: written as talk/fuzz.lua under
// `folder` (with small start-up scripts beside it), run on the test talk
// layer with a decide press every other frame for at most 600 frames under
// small bounds (200,000 instructions a resume, 32 MiB). Shared by the fuzz target
// fuzz_talk_script and the test that writes and replays its seeds. The
// caller has made `folder` the loose-file folder of a search slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talkscriptrun {

struct Outcome {
    bool finished = false;  // the talk ended within the frames
    int frames = 0;         // frames run
    std::string printed;    // what the layer wrote to the console, when captured
};

Outcome Run(const uint8_t* data, size_t size, const std::string& folder);

}  // namespace talkscriptrun
