// The game's fonts, as the font builder (tools/mvzot) makes them and the
// sample-data generator asks for them: one row per font file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gamefonts {

struct GameFont {
    const char* stem;           // "<stem>.zot", sheets "font/<stem>_<nn>.tga"
    uint32_t size;              // glyph cell height in pixels
    uint32_t color;             // ARGB of the glyphs
    const char* characterList;  // the name of the character list it takes
};

// Every game font is drawn from this face, which this package installs.
constexpr const char* kFace = "IPAGothic";
constexpr const char* kFacePackage = "fonts-ipafont-gothic";

// The list the sample-data generator writes: ASCII, the non-kanji of
// JIS X 0208, the level-1 kanji and every character of the game's texts.
constexpr const char* kGameCharacters = "game";

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

constexpr GameFont kGameFonts[] = {
    {"font_black20", 20, kBlack, kGameCharacters}, {"font_black18", 18, kBlack, kGameCharacters},
    {"font_white18", 18, kWhite, kGameCharacters}, {"font_white22", 22, kWhite, kGameCharacters},
    {"font_white26", 26, kWhite, kGameCharacters}, {"font_arasuji", 24, kWhite, kGameCharacters},
    {"font_rubi12", 12, kWhite, kGameCharacters},  {"font_rubi8", 8, kWhite, kGameCharacters},
};

// The row of a stem, or null.
const GameFont* Find(std::string_view stem);

// "font/<stem>_<nn>": the name a ZOT file gives its sheet `number`; the
// loader adds ".tga".
std::string SheetName(std::string_view stem, int number);

// The fixed part of the game's character list as Shift-JIS text, in code
// order: ASCII 0x20 to 0x7E, JIS X 0208 rows 1 to 8 (symbols, digits,
// Latin, kana, Greek, Cyrillic, box drawing) and the level-1 kanji (rows 16
// to 47), each character that CP932 defines once.
std::string BaseCharacters();

}  // namespace gamefonts
