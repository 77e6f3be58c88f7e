/*
 * Turns a stage model into MessagePack bytes, and into and out of a line-based text form. On the
 * binary side Stage writes an array that nests maps, and each map nests its chips and objects;
 * every record is an array whose fields are known by position alone, and all of it ends up
 * appended to m_bytes. On the text side ParseStageText cuts the input into lines, and ParseLine
 * draws typed words from a LineReader in a fixed order. Rows and placements carry no map number,
 * so they belong to the latest map line, and StageToText keeps that order when writing.
 */
#include "game/field/StageWriter.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Writes the low `bytes` bytes, most significant first, which is MessagePack's byte order: 0x1234
// in 2 bytes gives 12 34. Higher bytes are dropped without notice, so the caller must pick a width
// that holds the value.
void StageWriter::BigEndian(uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        Byte(static_cast<uint8_t>(value >> (8 * i)));
}

// `fix` holds the tag bits of the one-byte form, which packs the count into the tag itself. With
// 0x90 and a limit of 16, a count of 5 becomes 95, while 16 becomes DC 00 10. A fixLimit of 0
// turns the one-byte form off, because no unsigned count is below it.
void StageWriter::Header(uint32_t count, uint8_t fix, uint8_t fixLimit, uint8_t op16, uint8_t op32)
{
    if (count < fixLimit) {
        Byte(static_cast<uint8_t>(fix | count));
    } else if (count <= 0xFFFF) {
        Byte(op16);
        BigEndian(count, 2);
    } else {
        Byte(op32);
        BigEndian(count, 4);
    }
}

void StageWriter::Nil()
{
    Byte(0xC0);
}

void StageWriter::Bool(bool value)
{
    Byte(value ? 0xC3 : 0xC2);
}

// Values below 0x80 are their own tag. Above that the narrowest width that fits is chosen, so 127
// is the single byte 7F and 200 becomes CC C8.
void StageWriter::UInt(uint64_t value)
{
    if (value < 0x80) {
        Byte(static_cast<uint8_t>(value));
    } else if (value <= 0xFF) {
        Byte(0xCC);
        BigEndian(value, 1);
    } else if (value <= 0xFFFF) {
        Byte(0xCD);
        BigEndian(value, 2);
    } else if (value <= 0xFFFFFFFFu) {
        Byte(0xCE);
        BigEndian(value, 4);
    } else {
        Byte(0xCF);
        BigEndian(value, 8);
    }
}

// Non-negative values go through UInt and so carry unsigned tags. From -32 to -1 the low byte, E0
// to FF, is tag and value in one: -1 is FF, while -33 needs D0 DF. Casting a negative value to
// uint64_t keeps its two's complement bits, so BigEndian can cut it to any width that passed the
// range check.
void StageWriter::Int(int64_t value)
{
    if (value >= 0) {
        UInt(static_cast<uint64_t>(value));
    } else if (value >= -32) {
        Byte(static_cast<uint8_t>(value));
    } else if (value >= INT8_MIN) {
        Byte(0xD0);
        BigEndian(static_cast<uint64_t>(value), 1);
    } else if (value >= INT16_MIN) {
        Byte(0xD1);
        BigEndian(static_cast<uint64_t>(value), 2);
    } else if (value >= INT32_MIN) {
        Byte(0xD2);
        BigEndian(static_cast<uint64_t>(value), 4);
    } else {
        Byte(0xD3);
        BigEndian(static_cast<uint64_t>(value), 8);
    }
}

void StageWriter::Float32(float value)
{
    uint32_t bits;
    // Copying the bits, not converting the number, keeps negative zero and NaN patterns as they
    // are: 1.0f becomes CA 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    Byte(0xCA);
    BigEndian(bits, 4);
}

void StageWriter::Float64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Byte(0xCB);
    BigEndian(bits, 8);
}

// The length counts bytes, not characters, which matters for multi-byte text. 40 bytes give D9 28
// and then the data.
void StageWriter::Str(const std::string& bytes)
{
    const auto n = static_cast<uint32_t>(bytes.size());
    if (n < 32) {
        Byte(static_cast<uint8_t>(0xA0 | n));
    } else if (n <= 0xFF) {
        Byte(0xD9);
        BigEndian(n, 1);
    } else {
        // Lengths up to 0xFF are already handled, so Header is left with only the 16-bit and
        // 32-bit forms.
        Header(n, 0, 0, 0xDA, 0xDB);
    }
    Raw(bytes);
}

// Binary data has no form with the length inside the tag, so the smallest header is two bytes,
// even for empty input.
void StageWriter::Bin(const std::string& bytes)
{
    const auto n = static_cast<uint32_t>(bytes.size());
    if (n <= 0xFF) {
        Byte(0xC4);
        BigEndian(n, 1);
    } else {
        Header(n, 0, 0, 0xC5, 0xC6);
    }
    Raw(bytes);
}

void StageWriter::Ext(int8_t type, const std::string& bytes)
{
    const auto n = static_cast<uint32_t>(bytes.size());
    if (n <= 0xFF) {
        Byte(0xC7);
        BigEndian(n, 1);
    } else {
        Header(n, 0, 0, 0xC8, 0xC9);
    }
    // The type byte stands between the length and the data and is not counted in the length.
    Byte(static_cast<uint8_t>(type));
    Raw(bytes);
}

// This only announces the elements. The caller must write exactly `count` of them next, or
// whatever follows is read as part of this array.
void StageWriter::ArrayHeader(uint32_t count)
{
    Header(count, 0x90, 16, 0xDC, 0xDD);
}

void StageWriter::Array32Header(uint32_t count)
{
    Byte(0xDD);
    BigEndian(count, 4);
}

void StageWriter::MapHeader(uint32_t count)
{
    Header(count, 0x80, 16, 0xDE, 0xDF);
}

void StageWriter::Raw(const std::string& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void StageWriter::Stage(const CStageModel& stage)
{
    // The count must match the elements written below: the map array and four single fields.
    ArrayHeader(5);
    ArrayHeader(static_cast<uint32_t>(stage.maps.size()));
    for (const CMapModel& map : stage.maps)
        Map(map);
    Int(stage.stageInt1);
    Str(stage.stageText1);
    Str(stage.stageText2);
    Int(stage.stageInt2);
}

void StageWriter::Map(const CMapModel& map)
{
    // Thirteen elements, with the chip and object arrays counting as one each. Height comes fourth
    // and width last, so the two are easily confused when this order is edited.
    ArrayHeader(13);
    Str(map.mapText1);
    Int(map.mapInt1);
    Int(map.image);
    Int(map.height);
    Int(map.id);
    ArrayHeader(static_cast<uint32_t>(map.chips.size()));
    for (const CMapChip& chip : map.chips)
        Chip(chip);
    Int(map.mapInt2);
    Str(map.mapText2);
    ArrayHeader(static_cast<uint32_t>(map.objects.size()));
    for (const CObjectChip& chip : map.objects)
        Object(chip);
    Int(map.mapInt3);
    Int(map.mapInt4);
    Int(map.mapInt5);
    Int(map.width);
}

void StageWriter::Chip(const CMapChip& chip)
{
    // Even a single value is wrapped in its own array, since a chip is a record: value 7 becomes
    // 91 07.
    ArrayHeader(1);
    Int(chip.value);
}

void StageWriter::Object(const CObjectChip& c)
{
    // 18 is 4 mode and type numbers, 5 items, 4 floats and 5 closing integers. A change to the
    // length of c.items must change this count too.
    ArrayHeader(18);
    for (int32_t v : {c.mode, c.mode2, c.mode3, c.typeId})
        Int(v);
    for (int32_t item : c.items)
        Int(item);
    for (float v : {c.level, c.state, c.value1, c.value2})
        Float32(v);
    for (int32_t v : {c.param1, c.param2, c.param3, c.x, c.y})
        Int(v);
}

std::vector<uint8_t> WriteStageFile(const CStageModel& stage)
{
    StageWriter w;
    w.Stage(stage);
    return w.Bytes();
}

// ---- The text form ----

namespace {

// Control bytes are escaped so that a text can never break its line: a newline becomes \x0A. The
// loop variable is unsigned because bytes from 0x80 up would otherwise compare as negative on some
// platforms and be escaped as well.
std::string Quote(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string FloatText(float value)
{
    char text[32];
    // Nine significant digits are enough for a float to read back as the same value: 0.1f prints
    // as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The words of one line: bare words and quoted texts.
class LineReader {
public:
    explicit LineReader(const std::string& line) : m_line(line) {}

    bool AtEnd()
    {
        SkipSpace();
        return m_pos >= m_line.size();
    }

    bool Word(std::string* out)
    {
        SkipSpace();
        if (m_pos >= m_line.size())
            return false;
        const size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t')
            ++m_pos;
        *out = m_line.substr(start, m_pos - start);
        return true;
    }

    bool Int(int32_t* out)
    {
        std::string word;
        if (!Word(&word))
            return false;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(word.c_str(), &end, 10);
        // The whole word must be one number, so "12x" fails on the character left at `end`. errno
        // catches words too long for long long, and the range test catches those too large for
        // int32_t.
        if (errno || *end || word.empty() || v < INT32_MIN || v > INT32_MAX)
            return false;
        *out = static_cast<int32_t>(v);
        return true;
    }

    bool Float(float* out)
    {
        std::string word;
        if (!Word(&word))
            return false;
        char* end = nullptr;
        *out = std::strtof(word.c_str(), &end);
        return !word.empty() && !*end;
    }

    // Reads one quoted text and undoes the escapes of Quote. It succeeds only at an unescaped
    // closing quote, and then leaves m_pos just behind it.
    bool Text(std::string* out)
    {
        SkipSpace();
        if (m_pos >= m_line.size() || m_line[m_pos] != '"')
            return false;
        out->clear();
        for (++m_pos; m_pos < m_line.size(); ++m_pos) {
            const char c = m_line[m_pos];
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (++m_pos >= m_line.size())
                return false;
            // After a backslash any character but x stands for itself, which covers both the quote
            // and the backslash.
            if (m_line[m_pos] != 'x') {
                *out += m_line[m_pos];
                continue;
            }
            // Both digits must exist and be hexadecimal before stoi sees them, since stoi throws
            // when it finds no digit.
            if (m_pos + 2 >= m_line.size() || !std::isxdigit(static_cast<unsigned char>(m_line[m_pos + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(m_line[m_pos + 2])))
                return false;
            *out += static_cast<char>(std::stoi(m_line.substr(m_pos + 1, 2), nullptr, 16));
            // m_pos moves from the x to the second digit, and the loop's own step then passes it.
            m_pos += 2;
        }
        return false;
    }

private:
    void SkipSpace()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t' || m_line[m_pos] == '\r'))
            ++m_pos;
    }

    // Held by reference, so the line must outlive the reader.
    const std::string& m_line;
    size_t m_pos = 0;
};

// Reads the fields that follow an already consumed keyword. `why` arrives holding a general
// "malformed" message and is replaced only where a more exact reason is known.
bool ParseLine(LineReader& r, const std::string& keyword, CStageModel* stage, std::string* why)
{
    if (keyword != "stage" && keyword != "map" && keyword != "row" && keyword != "place") {
        *why = "unknown keyword \"" + keyword + "\"";
        return false;
    }
    if (keyword == "stage")
        return r.Int(&stage->stageInt1) && r.Int(&stage->stageInt2) && r.Text(&stage->stageText1) &&
               r.Text(&stage->stageText2);
    if (keyword == "map") {
        // The map is added first and filled in place, so a bad map line leaves a partly filled map
        // behind. && runs left to right, which makes the order of the calls the order of the
        // words.
        stage->maps.emplace_back();
        CMapModel& m = stage->maps.back();
        return r.Int(&m.id) && r.Int(&m.image) && r.Int(&m.width) && r.Int(&m.height) && r.Int(&m.mapInt1) &&
               r.Int(&m.mapInt2) && r.Int(&m.mapInt3) && r.Int(&m.mapInt4) && r.Int(&m.mapInt5) &&
               r.Text(&m.mapText1) && r.Text(&m.mapText2);
    }
    if (stage->maps.empty()) {
        *why = "\"" + keyword + "\" before the first map";
        return false;
    }
    CMapModel& map = stage->maps.back();
    if (keyword == "row") {
        CMapChip chip;
        while (!r.AtEnd()) {
            if (!r.Int(&chip.value))
                return false;
            map.chips.push_back(chip);
        }
        return true;
    }
    if (keyword == "place") {
        CObjectChip c;
        bool ok = r.Int(&c.mode) && r.Int(&c.mode2) && r.Int(&c.mode3) && r.Int(&c.typeId);
        // Once a field has failed, `ok` stops further reads, and the placement is added only when
        // all its fields were read.
        for (int32_t& item : c.items)
            ok = ok && r.Int(&item);
        ok = ok && r.Float(&c.level) && r.Float(&c.state) && r.Float(&c.value1) && r.Float(&c.value2) &&
             r.Int(&c.param1) && r.Int(&c.param2) && r.Int(&c.param3) && r.Int(&c.x) && r.Int(&c.y);
        if (ok)
            map.objects.push_back(c);
        return ok;
    }
    return false;
}

}  // namespace

// Stops at the first bad line. The stage is reset on entry, so after a failure it holds what was
// read up to that point and not its earlier contents.
bool ParseStageText(const std::string& text, CStageModel* stage, std::string* error)
{
    *stage = CStageModel();
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, because `continue` still runs the increment, so the
    // number in an error matches a text editor's.
    for (int number = 1; std::getline(in, line); ++number) {
        LineReader r(line);
        std::string keyword;
        if (!r.Word(&keyword) || keyword[0] == '#')
            continue;
        std::string why = "malformed \"" + keyword + "\" line";
        // Words left over after the last field are an error as well.
        if (!ParseLine(r, keyword, stage, &why) || !r.AtEnd()) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string StageToText(const CStageModel& stage)
{
    std::ostringstream out;
    out << "stage " << stage.stageInt1 << ' ' << stage.stageInt2 << ' ' << Quote(stage.stageText1) << ' '
        << Quote(stage.stageText2) << '\n';
    // Rows and placements are written directly after their own map line, as the parser attaches
    // them to the last map it saw.
    for (const CMapModel& m : stage.maps) {
        out << "map " << m.id << ' ' << m.image << ' ' << m.width << ' ' << m.height << ' ' << m.mapInt1 << ' '
            << m.mapInt2 << ' ' << m.mapInt3 << ' ' << m.mapInt4 << ' ' << m.mapInt5 << ' ' << Quote(m.mapText1)
            << ' ' << Quote(m.mapText2) << '\n';
        // One map row a line; a grid that does not fit the width is written
        // in lines of at most 100 chips.
        const size_t perLine = m.width >= 1 && m.width <= 100 ? static_cast<size_t>(m.width) : 100;
        // With width 20 and 45 chips this writes rows of 20, 20 and 5. The parser only appends, so
        // where the lines break does not change the result.
        for (size_t i = 0; i < m.chips.size(); i += perLine) {
            out << "row";
            for (size_t j = i; j < m.chips.size() && j < i + perLine; ++j)
                out << ' ' << m.chips[j].value;
            out << '\n';
        }
        for (const CObjectChip& c : m.objects) {
            out << "place " << c.mode << ' ' << c.mode2 << ' ' << c.mode3 << ' ' << c.typeId;
            for (int32_t item : c.items)
                out << ' ' << item;
            for (float v : {c.level, c.state, c.value1, c.value2})
                out << ' ' << FloatText(v);
            out << ' ' << c.param1 << ' ' << c.param2 << ' ' << c.param3 << ' ' << c.x << ' ' << c.y << '\n';
        }
    }
    return out.str();
}
