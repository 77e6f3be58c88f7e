// mvsample: writes the game's sample data set, a PACK archive of placeholder
// images, sounds, music and fonts made by the project's own code.
//
//   mvsample build OUT.bin [--seed N] [--sources DIR] [--stage DIR]
//                          [--manifest FILE] [--tree DIR] [--jobs N]
//                          [--chars FILE] [--font-builder PATH] [--root DIR]
//   mvsample chars OUT.txt [--sources DIR] [--root DIR]
//
// The sources (the inventory, the stage tables, the texts) are read from
// data/sample of the source tree unless --sources names another folder; the
// stage tables from its stage/ folder unless --stage names one. The fonts
// hold the characters of FILE, else of the list "chars" writes: the
// standard set and every character of the string literals under the
// source tree (--root) and of the sample texts. The same seed and the same
// libraries give the same bytes. Exit status: 0 success, 1 failure (with a
// message on stderr; the output is then left as it was), 2 wrong usage.
#include "tools/mvsample/Fonts.h"
#include "tools/mvsample/Generator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Usage()
{
    std::fputs("usage: mvsample build OUT.bin [--seed N] [--sources DIR] [--stage DIR] [--manifest FILE]\n"
               "                      [--tree DIR] [--jobs N] [--chars FILE] [--font-builder PATH] [--root DIR]\n"
               "       mvsample chars OUT.txt [--sources DIR] [--root DIR]\n",
               stderr);
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || v > max)
        return false;
    *value = v;
    return true;
}

int Build(const std::vector<std::string>& args)
{
    mvsample::Options options;
    options.context.sources = MV_SAMPLE_SOURCES;
    options.context.sourceRoot = MV_SOURCE_ROOT;
    options.context.fontBuilder = MV_FONT_BUILDER;
    std::string stages;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        uint64_t number = 0;
        if (a == "--seed" && hasValue && ParseNumber(args[i + 1], UINT64_MAX, &number))
            options.context.seed = number;
        else if (a == "--jobs" && hasValue && ParseNumber(args[i + 1], 256, &number) && number > 0)
            options.jobs = static_cast<int>(number);
        else if (a == "--sources" && hasValue)
            options.context.sources = args[i + 1];
        else if (a == "--stage" && hasValue)
            stages = args[i + 1];
        else if (a == "--manifest" && hasValue)
            options.manifest = args[i + 1];
        else if (a == "--tree" && hasValue)
            options.tree = args[i + 1];
        else if (a == "--chars" && hasValue)
            options.context.charList = args[i + 1];
        else if (a == "--font-builder" && hasValue)
            options.context.fontBuilder = args[i + 1];
        else if (a == "--root" && hasValue)
            options.context.sourceRoot = args[i + 1];
        else if (a.compare(0, 2, "--") != 0 && options.output.empty()) {
            options.output = a;
            continue;
        } else {
            Usage();
            return 2;
        }
        ++i;
    }
    if (options.output.empty()) {
        Usage();
        return 2;
    }
    options.context.stages = stages.empty() ? options.context.sources + "/stage" : stages;
    std::string error;
    if (!mvsample::Generate(options, &error)) {
        std::fprintf(stderr, "mvsample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Chars(const std::vector<std::string>& args)
{
    mvsample::Context context;
    context.sources = MV_SAMPLE_SOURCES;
    context.sourceRoot = MV_SOURCE_ROOT;
    std::string output;
    for (size_t i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--sources" && hasValue)
            context.sources = args[++i];
        else if (args[i] == "--root" && hasValue)
            context.sourceRoot = args[++i];
        else if (args[i].compare(0, 2, "--") != 0 && output.empty())
            output = args[i];
        else {
            Usage();
            return 2;
        }
    }
    if (output.empty()) {
        Usage();
        return 2;
    }
    std::string error;
    if (!mvsample::WriteCharacterList(context, output, &error)) {
        std::fprintf(stderr, "mvsample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "build")
        return Build(args);
    if (!args.empty() && args[0] == "chars")
        return Chars(args);
    Usage();
    return 2;
}
