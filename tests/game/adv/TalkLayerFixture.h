// A talk layer over a scratch program folder: scripts are written by the
// test under it (loose files of search slot 0), the start-up scripts empty
// unless the test writes its own before making the layer.
#pragma once

#include "engine/file/KestaFile.h"
#include "tests/engine/file/FileSystemTest.h"
#include "tests/game/adv/RecordingADVLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class TalkLayerTest : public filetest::FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        KestaFile::SetPackFile(0, "", "scripts.bin");
    }
    void TearDown() override
    {
        layer.reset();
        FileSystemTest::TearDown();
    }

    void Script(const std::string& path, const std::string& text) { filetest::WriteFile(P(path), filetest::B(text)); }

    // Makes and sets up the layer; lib.lua and regData.lua are written empty
    // when the test has not written them.
    TestADVLayer& MakeLayer()
    {
        for (const char* startup : {"talk/script/lib.lua", "talk/script/regData.lua"}) {
            if (access(P(startup).c_str(), F_OK) != 0) {
                Script(startup, "");
            }
        }
        layer = std::make_unique<TestADVLayer>();
        layer->setup();
        layer->log.clear();
        return *layer;
    }

    // Requests the script and runs the frame that loads it; returns what
    // was printed meanwhile.
    std::string Start(const std::string& path)
    {
        testing::internal::CaptureStdout();
        layer->requestScript(path);
        layer->frame();
        return testing::internal::GetCapturedStdout();
    }

    // Frames with these keys, returning what was printed.
    std::string Frames(int count, const std::set<int>& keys = {})
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < count; ++i) {
            layer->frame(keys);
        }
        return testing::internal::GetCapturedStdout();
    }

    // The recorded draw-layer lines that begin with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        std::copy_if(layer->log.begin(), layer->log.end(), std::back_inserter(out),
                     [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; });
        return out;
    }

    std::unique_ptr<TestADVLayer> layer;
};
