// mvsession record OUT.txt
//     Runs the game in its window at its own pace and records the input of
//     the play session until the window is closed.
// mvsession play IN.txt [--real-time] [--screenshots DIR]
//     Replays a session headless and tells how many frames it ran and how
//     long they took; exits with 1 when a check failed or the game ended
//     early, 2 when the session cannot be read.
#include "engine/file/KestaFile.h"
#include "game/shell/GameShell.h"
#include "tests/harness/Harness.h"
#include "tests/harness/InputSession.h"
#include "tests/harness/SessionReplay.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The game's own start, then the generated archive at its place in the
// build tree: the game looks for data.bin beside its program, and this tool
// is not beside it.
bool InitOnGeneratedData()
{
    if (!GameInit())
        return false;
#ifdef MV_DATA_BIN
    KestaFile::SetPackFile(1, "data", MV_DATA_BIN);
#endif
    return true;
}

const KestaGameHooks kGame{&InitOnGeneratedData, &GameMain};

int Usage()
{
    std::fprintf(stderr,
                 "usage: mvsession record OUT.txt\n"
                 "       mvsession play IN.txt [--real-time] [--screenshots DIR]\n");
    return 2;
}

int Record(const std::string& path)
{
    harness::Options options;
    options.realTime = true;
    options.headless = false;
    options.realDevices = true;
    options.recordPath = path;
    harness::Harness h(kGame, options);
    if (!h.Boot()) {
        std::fprintf(stderr, "mvsession: the game did not start\n");
        h.Finish();
        return 1;
    }
    while (h.Step(1)) {
    }
    h.Finish();
    std::printf("recorded %llu frames into %s\n", static_cast<unsigned long long>(h.FrameCount()), path.c_str());
    return 0;
}

int Play(const std::string& path, int argc, char** argv)
{
    harness::ReplayOptions options;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--real-time") == 0)
            options.harness.realTime = true;
        else if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc)
            options.screenshotDir = argv[++i];
        else
            return Usage();
    }
    const std::string text = testfiles::ReadWholeFile(path);
    harness::InputSession session;
    std::string error;
    if (text.empty() || !harness::ParseSession(text, &session, &error)) {
        std::fprintf(stderr, "mvsession: %s: %s\n", path.c_str(), text.empty() ? "cannot read it" : error.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const harness::ReplayResult result = harness::Replay(kGame, session, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu frames in %.3f s (%.1f frames/s)\n", static_cast<unsigned long long>(result.frames), seconds,
                seconds > 0 ? static_cast<double>(result.frames) / seconds : 0.0);
    for (const std::string& shot : result.screenshots)
        std::printf("screenshot %s\n", shot.c_str());
    for (const std::string& failure : result.failures)
        std::fprintf(stderr, "%s\n", failure.c_str());
    return result.Passed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0 && argc == 3)
        return Record(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0)
        return Play(argv[2], argc - 3, argv + 3);
    return Usage();
}
