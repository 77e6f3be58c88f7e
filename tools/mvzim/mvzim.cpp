// mvzim: the project's own ZIM image archive writer, built on the engine's
// code.
//
//   mvzim build OUT.zim [--lzss] NAME=IMAGE ...
//
// Every IMAGE (PNG, TGA or DDS) is decoded and stored under NAME as 32-bit
// pixels (bytes blue, green, red, alpha: pixel type 1), or LZSS-compressed
// (type 5) with --lzss. Names are UTF-8 on the command line and Shift-JIS in
// the archive, 1 to 15 bytes, unique without regard to letter case. Exit
// status: 0 success, 1 failure (with a message on stderr), 2 wrong usage.
#include "engine/gfx/CZimLoader.h"
#include "engine/gfx/KestaZimWriter.h"
#include "platform/GfxImage.h"
#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Usage() { std::fputs("usage: mvzim build OUT.zim [--lzss] NAME=IMAGE ...\n", stderr); }

void Fail(const std::string& message) { std::fprintf(stderr, "mvzim: %s\n", message.c_str()); }

// NAME=IMAGE read, decoded and turned into an archive image.
bool MakeImage(const std::string& spec, bool lzss, KestaZim::ZimImage* image, std::string* error)
{
    const size_t eq = spec.find('=');
    const std::string name = spec.substr(0, eq), path = spec.substr(eq + 1);
    if (!toolfiles::ToSjis(name, &image->name)) {
        *error = name + ": the name has characters Shift-JIS cannot hold";
        return false;
    }
    toolfiles::Bytes file;
    if (!toolfiles::ReadWholeFile(path, &file, error))
        return false;
    plat::DecodedImage decoded;
    if (plat::Failed(plat::DecodeImageFromFileInMemory(file.data(), file.size(), &decoded))) {
        *error = path + ": not a PNG, TGA or DDS image that can be read";
        return false;
    }
    image->width = decoded.info.width;
    image->height = decoded.info.height;
    image->type = lzss ? CZimLoader::PIXEL_8BIT + CZimLoader::PIXEL_LZSS : CZimLoader::PIXEL_8BIT;
    image->pixels = KestaZim::BgraFromArgb(std::vector<uint32_t>(decoded.argb.begin(), decoded.argb.end()));
    return true;
}

int Build(const std::string& out, const std::vector<std::string>& specs, bool lzss)
{
    std::vector<KestaZim::ZimImage> images(specs.size());
    std::string error;
    for (size_t i = 0; i < specs.size(); ++i) {
        if (!MakeImage(specs[i], lzss, &images[i], &error)) {
            Fail(error);
            return 1;
        }
    }
    toolfiles::Bytes archive;
    if (!KestaZim::BuildZim(images, &archive, &error) ||
        !toolfiles::WriteWholeFile(out, archive.data(), archive.size(), &error)) {
        Fail(error);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args[0] != "build") {
        Usage();
        return 2;
    }
    bool lzss = false;
    std::vector<std::string> specs;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--lzss") {
            lzss = true;
            continue;
        }
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == args[i].size()) {
            Usage();
            return 2;
        }
        specs.push_back(args[i]);
    }
    if (specs.empty()) {
        Usage();
        return 2;
    }
    return Build(args[1], specs, lzss);
}
