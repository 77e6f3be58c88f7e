// mvstage: the stage files' tool.
//   mvstage build OUT.dsm IN.txt   write the stage of a text form (see
//                                  game/field/StageWriter.h) as a stage file
//   mvstage dump IN.dsm            print what the game's reader decodes, in
//                                  the same text form, or its error
#include "game/field/StageWriter.h"
#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <string>

namespace {

int Usage()
{
    std::fputs("usage: mvstage build OUT.dsm IN.txt\n"
               "       mvstage dump IN.dsm\n",
               stderr);
    return 2;
}

int Build(const std::string& out, const std::string& in)
{
    toolfiles::Bytes text;
    std::string error;
    if (!toolfiles::ReadWholeFile(in, &text, &error)) {
        std::fprintf(stderr, "mvstage: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    CStageModel stage;
    if (!ParseStageText(std::string(text.begin(), text.end()), &stage, &error)) {
        std::fprintf(stderr, "mvstage: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteStageFile(stage);
    if (!toolfiles::WriteWholeFile(out, bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "mvstage: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& in)
{
    toolfiles::Bytes bytes;
    std::string error;
    if (!toolfiles::ReadWholeFile(in, &bytes, &error)) {
        std::fprintf(stderr, "mvstage: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    CStageInfo stage;
    if (!stage.DecodeBytes(bytes.data(), bytes.size())) {
        std::printf("error: %s\n", stage.error.c_str());
        return 1;
    }
    const std::string text = StageToText(stage.model);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4)
        return Build(argv[2], argv[3]);
    if (command == "dump" && argc == 3)
        return Dump(argv[2]);
    return Usage();
}
