// The placeholder model set: small X files made by our own writer, each in
// text and binary form, that exercise every path of the engine's model
// loader (frames, meshes, materials with textures, skins, animation keys)
// and its refusals (the damaged variants).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvmodel {

struct ModelFile {
    std::string name;            // without extension
    std::vector<uint8_t> text;   // "xof 0303txt 0032"
    std::vector<uint8_t> binary; // "xof 0303bin 0032"; empty for raw damaged files
};

// Every file of the set, good ones first.
std::vector<ModelFile> BuildModelSet();

// The cube's texture, as the file names it after its folders are cut.
extern const char* const kTextureName;
// A 16 x 16 RGBA chequer of two colours, as PNG bytes; empty on failure.
std::vector<uint8_t> TexturePng();

// Writes every file (NAME_txt.x and NAME_bin.x) and the texture into
// `folder`; false with a reason when a file cannot be written.
bool WriteModelSet(const std::string& folder, std::string* error);

// A skinned grid of 2 x columns x rows triangles with `bones` bones in
// bands and one animation set of `keys` keys per channel (the benchmark's
// model).
std::vector<uint8_t> SkinnedGrid(bool binary, int columns, int rows, int bones, int keys);

}  // namespace mvmodel
