// The sample-data generator: plans every member through the modules,
// checks the plans against the inventory, makes the members (in parallel),
// wraps the ones read whole that the inventory marks for LZSS, lays out the
// PACK archive and writes it, with its manifest and, if asked, the
// unpacked tree.
#pragma once

#include "tools/mvsample/Member.h"

#include <string>
#include <vector>

namespace mvsample {

struct Options {
    std::string output;    // the archive
    std::string manifest;  // "" : none
    std::string tree;      // "" : none; else the members unpacked under it
    Context context;
    int jobs = 0;          // 0: as many as the processors this process may use
    const Module* modules = nullptr;  // null: the generator's own table
    size_t moduleCount = 0;
};

// One member as made and stored.
struct MadeMember {
    MemberPlan plan;
    std::string use;  // who loads it, from the inventory
    Bytes content;  // as the game reads it
    Bytes stored;   // as the archive holds it
};

// Plans, checks and makes every member; false with the reason.
bool MakeMembers(const Options& options, std::vector<MadeMember>* members, std::string* error);

// The whole run; false with the reason, and nothing written over the output
// then.
bool Generate(const Options& options, std::string* error);

struct FontFacts;

// The manifest's text for the members of an archive; `face` (may be null)
// is the face the fonts were drawn from.
std::string ManifestText(const Options& options, const std::vector<MadeMember>& members, const Bytes& archive,
                         const FontFacts* face);

}  // namespace mvsample
