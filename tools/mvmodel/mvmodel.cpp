// mvmodel: writes the placeholder model set (`mvmodel build OUT_FOLDER`)
// and prints what the engine's loader makes of a model file
// (`mvmodel info FILE`), on a headless device.
#include "engine/core/Kesta.h"
#include "engine/gfx/Kesta3D.h"
#include "engine/gfx3d/CModel.h"
#include "engine/gfx3d/CModelLoader.h"
#include "engine/gfx3d/KestaAnimation.h"
#include "tools/mvmodel/ModelInfo.h"
#include "tools/mvmodel/ModelSet.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: mvmodel build OUT_FOLDER\n       mvmodel info FILE\n");
    return 2;
}

// WriteModelSet does the work and fills error only to explain a false result, so the message is
// printed on that path alone. The status becomes the exit code of the program.
int Build(const char* folder)
{
    std::string error;
    if (!mvmodel::WriteModelSet(folder, &error)) {
        std::fprintf(stderr, "mvmodel: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Reads the whole file into memory first, so an unreadable path is reported before any engine
// start-up. The description goes to stdout and every failure message to stderr.
int Info(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "mvmodel: cannot read %s\n", path);
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Set before the graphics start-up below, which is meant to run headless. The last argument
    // makes it replace a value already in the environment.
    setenv("MIRAVETH_HEADLESS", "1", 1);
    Kesta::SetScreenInfo(64, 64, true);
    if (!Kesta3D::Initialize() || !Kesta3D::Start(nullptr, true) || !KestaAnimation::Initialize()) {
        std::fprintf(stderr, "mvmodel: no graphics device\n");
        return 1;
    }
    int status = 1;
    {
        // This inner block matters: both holders are destroyed at its closing brace, before the
        // Finalize calls shut down the animation and graphics code they came from.
        KestaHeld<CModelLoader> loader(new CModelLoader);
        CModel* made = nullptr;
        if (loader->LoadFromMemory(bytes.data(), bytes.size(), 2, 0, nullptr) && loader->GetModel(&made)) {
            KestaHeld<CModel> model(made);
            std::fputs(mvmodel::DescribeModel(*model).c_str(), stdout);
            status = 0;
        } else {
            std::fprintf(stderr, "mvmodel: %s is not a model the engine can read\n", path);
        }
    }
    KestaAnimation::Finalize();
    Kesta3D::Finalize();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // argc counts the program name too, so "mvmodel info a.x" gives 3.
    if (argc != 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "build")
        return Build(argv[2]);
    if (command == "info")
        return Info(argv[2]);
    return Usage();
}
