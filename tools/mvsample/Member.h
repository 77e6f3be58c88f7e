// What the generator's modules hand to it: one plan per archive member,
// with the function that makes the member's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvsample {

using Bytes = std::vector<uint8_t>;

// How the game reads a member: whole through the file system's load (which
// unwraps LZSS), or through a handle (which gives the stored bytes).
enum class Access { Whole, Handle };

struct MemberPlan {
    std::string path;  // as the game asks for it
    std::string type;  // the file type the inventory names: png, wav, ogg, zot, tga
    Access access = Access::Whole;
    bool lzss = false;
    int width = 0, height = 0;  // images: the size they are made at
    // Makes the member's bytes as the game reads them; false with a reason.
    std::function<bool(Bytes* content, std::string* error)> make;
};

// What every module may use.
struct Context {
    uint64_t seed = 1;
    std::string sources;   // the sample sources (data/sample)
    std::string stages;    // the stage tables (sources/stage unless given)
    std::string charList;     // the character list the fonts hold ("": every code)
    std::string fontBuilder;  // the font builder (tools/mvzot)
    std::string sourceRoot;   // the source tree whose string literals the list takes in
    int jobs = 1;             // processes or threads at once
};

// A generator module: plans every member of its kind. Adding a kind is one
// module in the generator's table and one section of the inventory.
struct Module {
    const char* name;
    bool (*plan)(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
};

}  // namespace mvsample
