// The stage files: one MessagePack document per chapter and difficulty,
// "stage/%d_%d.dsm" or "stage/%d_%d_h.dsm", decoded into five records whose
// fields are read by position from MessagePack arrays. An array shorter than
// its record keeps the remaining defaults; extra elements are ignored. Every
// element's type is checked: an int is a MessagePack integer that fits 32
// bits, a float a MessagePack float (32 or 64 bit), a text a raw byte string
// (str or bin, kept byte for byte), a record or list an array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KestaFileHandle;

constexpr int kObjectChipItems = 5;

// One cell of a map's grid: 0 empty, 1-199 a map object, 200 and above an event.
class CMapChip {
public:
    virtual ~CMapChip() = default;

    int32_t value = 0;
};

// One placement of a map; also the record the unit, event and trap factories
// take. Its 18 elements in file order: mode, mode2, mode3, typeId, the five
// item numbers, level, state, value1, value2 (floats), param1-3, x, y.
class CObjectChip {
public:
    virtual ~CObjectChip() = default;

    int32_t mode = 0;
    int32_t mode2 = 0;
    int32_t mode3 = 0;
    int32_t typeId = 0;
    int32_t items[kObjectChipItems] = {};
    float level = 0.0f;
    float state = 0.0f;
    float value1 = 0.0f;
    float value2 = 0.0f;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// One map of a stage, 13 elements: the fields the game uses and the ones it
// keeps without use, in file order.
class CMapModel {
public:
    virtual ~CMapModel() = default;

    std::string mapText1;
    int32_t mapInt1 = 0;
    int32_t image = 0;   // map image number (background files)
    int32_t height = 0;  // rows
    int32_t id = 0;      // the setup uses the first map of id 0
    std::vector<CMapChip> chips;  // the grid, row by row
    int32_t mapInt2 = 0;
    std::string mapText2;
    std::vector<CObjectChip> objects;  // placements
    int32_t mapInt3 = 0;
    int32_t mapInt4 = 0;
    int32_t mapInt5 = 0;
    int32_t width = 0;   // columns
};

// The root array, 5 elements.
class CStageModel {
public:
    virtual ~CStageModel() = default;

    std::vector<CMapModel> maps;
    int32_t stageInt1 = 0;
    std::string stageText1;
    std::string stageText2;
    int32_t stageInt2 = 0;
};

// The owner of a decoded stage, with the loading operations. A failed load
// or decode leaves the model empty and says why in `error`.
class CStageInfo {
public:
    virtual ~CStageInfo() = default;

    // The stage file of stage number `stage` for the current difficulty
    // (StageFileName), opened read-only and decoded; false when it cannot be
    // opened or decoded.
    bool Load(int32_t stage);
    // Reads the file whole, closes it and decodes the bytes as they are (no
    // LZSS step). A null handle decodes nothing and returns false.
    bool Decode(KestaFileHandle* file);
    // The same on bytes in memory.
    bool DecodeBytes(const uint8_t* data, size_t size);
    // The first map of the list whose id is `id`; null when none has it.
    const CMapModel* FindMap(int32_t id) const;

    CStageModel model;
    std::string path;   // the file Load opened
    std::string error;  // why the last load or decode failed
};

// The stage file name of a stage number for a difficulty: "stage/%d_0_h.dsm"
// for difficulty 2 (hard), "stage/%d_0.dsm" for any other.
std::string StageFileName(int32_t stage, int32_t difficulty);

// The integer part of a placement float, as the factories take it. The
// decoder refuses floats without one; values set by code that have none give
// the nearest int (NaN gives 0) instead of an undefined conversion.
int32_t PlacementInt(float value);

// The nesting the decoder accepts: a stage's own records go five arrays deep.
constexpr size_t kStageMaxDepth = 8;
