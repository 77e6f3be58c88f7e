// Writing stage files, beside their reader: the record writer the stage tool
// and the sample data use, the low-level elements from which tests build
// stages of any shape (any element type, any array length, headers that
// announce more than follows), and the stage tool's text form.
//
// Text form, one item a line ('#' starts a comment line):
//   stage INT1 INT2 "TEXT1" "TEXT2"
//   map ID IMAGE WIDTH HEIGHT INT1 INT2 INT3 INT4 INT5 "TEXT1" "TEXT2"
//   row V V V ...            chip values of the last map, appended in order
//                            (written one map row a line)
//   place MODE MODE2 MODE3 TYPE I1 I2 I3 I4 I5 LEVEL STATE VALUE1 VALUE2 P1 P2 P3 X Y
// A "place" line is one placement of the last map, its 18 fields in file
// order (LEVEL to VALUE2 are floats). Texts are quoted; a backslash escapes
// '"', '\\' and writes any byte as \xHH; other bytes are kept as they are.
#pragma once

#include "game/field/StageFile.h"

#include <cstdint>
#include <string>
#include <vector>

class StageWriter {
public:
    // ---- Elements, each in MessagePack's shortest form unless said ----
    void Nil();
    void Bool(bool value);
    void Int(int64_t value);
    void UInt(uint64_t value);
    void Float32(float value);
    void Float64(double value);
    void Str(const std::string& bytes);
    void Bin(const std::string& bytes);
    void Ext(int8_t type, const std::string& bytes);
    void ArrayHeader(uint32_t count);
    // An array header in its 32-bit form, whatever the count.
    void Array32Header(uint32_t count);
    void MapHeader(uint32_t count);
    // Bytes as they are.
    void Raw(const std::string& bytes);

    // ---- Records, as the game's reader takes them ----
    void Stage(const CStageModel& stage);
    void Map(const CMapModel& map);
    void Chip(const CMapChip& chip);
    void Object(const CObjectChip& chip);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    void Byte(uint8_t b) { m_bytes.push_back(b); }
    void BigEndian(uint64_t value, int bytes);
    void Header(uint32_t count, uint8_t fix, uint8_t fixLimit, uint8_t op16, uint8_t op32);

    std::vector<uint8_t> m_bytes;
};

// A whole stage file.
std::vector<uint8_t> WriteStageFile(const CStageModel& stage);

// The text form: parsed into a stage (false with the line and the reason in
// `error`), and written from a stage so that parsing it gives the stage back.
bool ParseStageText(const std::string& text, CStageModel* stage, std::string* error);
std::string StageToText(const CStageModel& stage);
