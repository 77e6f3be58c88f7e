// Decoding of the stage files: one whole-buffer MessagePack unpack into an
// object tree, then our own conversion by position with every element's type
// checked (MessagePack's own conversions take integers for floats, which the
// stage format does not allow).
#include "game/field/StageFile.h"

#include "engine/file/KestaFile.h"
#include "game/save/SaveData.h"

#include <msgpack.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// A conversion error; the message names the element.
struct StageFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where an element lies, formatted only when it is wrong.
struct Where {
    // A negative number or null list means that level does not apply, and Text leaves it out.
    int map = -1;
    const char* list = nullptr;  // "chip" or "placement"
    int item = -1;
    int element = -1;

    // Works on a copy, so a Record can keep one base location and derive each element's from it.
    Where At(int e) const
    {
        Where w = *this;
        w.element = e;
        return w;
    }

    // Map 0, placement 3, element 9 gives "map 0, placement 3, element 9"; with nothing set the
    // result is "root".
    std::string Text() const
    {
        std::string out;
        char part[48];
        auto add = [&out](const char* text) { out += out.empty() ? text : std::string(", ") + text; };
        if (map >= 0) {
            std::snprintf(part, sizeof part, "map %d", map);
            add(part);
        }
        if (list) {
            std::snprintf(part, sizeof part, "%s %d", list, item);
            add(part);
        }
        if (element >= 0) {
            std::snprintf(part, sizeof part, "element %d", element);
            add(part);
        }
        return out.empty() ? "root" : out;
    }
};

const char* TypeName(const msgpack::object& o)
{
    switch (o.type) {
    case msgpack::type::NIL: return "nil";
    case msgpack::type::BOOLEAN: return "boolean";
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER: return "integer";
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: return "float";
    case msgpack::type::STR: return "text";
    case msgpack::type::BIN: return "byte string";
    case msgpack::type::ARRAY: return "array";
    case msgpack::type::MAP: return "map";
    case msgpack::type::EXT: return "ext value";
    }
    return "unknown value";
}

[[noreturn]] void Mismatch(const Where& where, const char* expected, const msgpack::object& found)
{
    throw StageFormatError(where.Text() + ": " + expected + " expected, " + TypeName(found) + " found");
}

// The reference points into the unpacked tree and is valid only while its object_handle lives.
const msgpack::object_array& AsArray(const msgpack::object& o, const Where& where)
{
    if (o.type != msgpack::type::ARRAY)
        Mismatch(where, "array", o);
    return o.via.array;
}

// MessagePack keeps non-negative integers in u64 and negative ones in i64, so each branch needs to
// test one bound only. 2147483647 passes and 2147483648 is refused.
int32_t AsInt(const msgpack::object& o, const Where& where)
{
    char text[96];
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 <= static_cast<uint64_t>(INT32_MAX))
            return static_cast<int32_t>(o.via.u64);
        std::snprintf(text, sizeof text, ": integer %llu does not fit 32 bits",
                      static_cast<unsigned long long>(o.via.u64));
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        if (o.via.i64 >= static_cast<int64_t>(INT32_MIN))
            return static_cast<int32_t>(o.via.i64);
        std::snprintf(text, sizeof text, ": integer %lld does not fit 32 bits", static_cast<long long>(o.via.i64));
    } else {
        // Mismatch does not return, so `text` has been filled whenever the throw below is reached.
        Mismatch(where, "integer", o);
    }
    throw StageFormatError(where.Text() + text);
}

// A float whose integer part is an int: the game truncates these fields.
float AsFloat(const msgpack::object& o, const Where& where)
{
    if (o.type != msgpack::type::FLOAT32 && o.type != msgpack::type::FLOAT64)
        Mismatch(where, "float", o);
    // The library widens 32-bit floats to double when unpacking, so via.f64 is the right member
    // for both types.
    const float value = static_cast<float>(o.via.f64);
    // The negated form also catches NaN, for which both comparisons are false. The upper bound is
    // strict because 2147483647 has no exact float and would round up to 2147483648.
    if (!(std::trunc(value) >= -2147483648.0f && std::trunc(value) < 2147483648.0f)) {
        char text[96];
        std::snprintf(text, sizeof text, ": float %g has no integer part that fits 32 bits", o.via.f64);
        throw StageFormatError(where.Text() + text);
    }
    return value;
}

// Copies the bytes, since the tree's strings point into the file buffer, which is gone after
// decoding.
std::string AsText(const msgpack::object& o, const Where& where)
{
    if (o.type == msgpack::type::STR)
        return std::string(o.via.str.ptr, o.via.str.size);
    if (o.type == msgpack::type::BIN)
        return std::string(o.via.bin.ptr, o.via.bin.size);
    Mismatch(where, "text", o);
}

// The elements of one record, read by position; missing ones keep their
// defaults and extra ones are never looked at.
class Record {
public:
    // Throws when the object is not an array, so the readers below can index it after a bounds
    // check alone. The record holds a reference into the tree and must not outlive it.
    Record(const msgpack::object& o, const Where& where) : m_array(AsArray(o, where)), m_where(where) {}

    void Int(uint32_t pos, int32_t& out) const
    {
        if (pos < m_array.size)
            out = AsInt(m_array.ptr[pos], m_where.At(static_cast<int>(pos)));
    }
    void Float(uint32_t pos, float& out) const
    {
        if (pos < m_array.size)
            out = AsFloat(m_array.ptr[pos], m_where.At(static_cast<int>(pos)));
    }
    void Text(uint32_t pos, std::string& out) const
    {
        if (pos < m_array.size)
            out = AsText(m_array.ptr[pos], m_where.At(static_cast<int>(pos)));
    }
    // A list of records: each element converted by `read` with its index.
    template <class T, class Read>
    void List(uint32_t pos, std::vector<T>& out, Read read) const
    {
        // A missing list leaves `out` as it was, which is empty for a model that has just been
        // reset.
        if (pos >= m_array.size)
            return;
        const msgpack::object_array& list = AsArray(m_array.ptr[pos], m_where.At(static_cast<int>(pos)));
        // Sized before any element is read, so `read` fills default-constructed records in place.
        // The unpack limits bound this size by the file's length.
        out.resize(list.size);
        for (uint32_t i = 0; i < list.size; ++i)
            read(list.ptr[i], out[i], static_cast<int>(i));
    }

private:
    const msgpack::object_array& m_array;
    Where m_where;
};

void ReadChip(const msgpack::object& o, CMapChip& chip, const Where& where)
{
    // A chip is itself an array, so a cell of value 5 is stored as [5]; a bare 5 is refused as a
    // type mismatch.
    Record(o, where).Int(0, chip.value);
}

void ReadObjectChip(const msgpack::object& o, CObjectChip& c, const Where& where)
{
    const Record r(o, where);
    r.Int(0, c.mode);
    r.Int(1, c.mode2);
    r.Int(2, c.mode3);
    r.Int(3, c.typeId);
    // The items take positions 4 to 8, which is why level follows at 9. Changing kObjectChipItems
    // would make them run into the floats.
    for (uint32_t i = 0; i < kObjectChipItems; ++i)
        r.Int(4 + i, c.items[i]);
    r.Float(9, c.level);
    r.Float(10, c.state);
    r.Float(11, c.value1);
    r.Float(12, c.value2);
    r.Int(13, c.param1);
    r.Int(14, c.param2);
    r.Int(15, c.param3);
    r.Int(16, c.x);
    r.Int(17, c.y);
}

void ReadMap(const msgpack::object& o, CMapModel& m, int index)
{
    // Carries only the map index; the list lambdas below build their own locations, adding the
    // list name and the item's index.
    Where where;
    where.map = index;
    // Positions are the file format: height is element 3 but width is element 12. An array of 12
    // elements therefore keeps width 0, which CheckStageMap later refuses.
    const Record r(o, where);
    r.Text(0, m.mapText1);
    r.Int(1, m.mapInt1);
    r.Int(2, m.image);
    r.Int(3, m.height);
    r.Int(4, m.id);
    r.List(5, m.chips, [index](const msgpack::object& e, CMapChip& chip, int i) {
        ReadChip(e, chip, Where{index, "chip", i, -1});
    });
    r.Int(6, m.mapInt2);
    r.Text(7, m.mapText2);
    r.List(8, m.objects, [index](const msgpack::object& e, CObjectChip& chip, int i) {
        ReadObjectChip(e, chip, Where{index, "placement", i, -1});
    });
    r.Int(9, m.mapInt3);
    r.Int(10, m.mapInt4);
    r.Int(11, m.mapInt5);
    r.Int(12, m.width);
}

void ReadStage(const msgpack::object& o, CStageModel& s)
{
    const Record r(o, Where{});
    r.List(0, s.maps, [](const msgpack::object& e, CMapModel& m, int i) { ReadMap(e, m, i); });
    r.Int(1, s.stageInt1);
    r.Text(2, s.stageText1);
    r.Text(3, s.stageText2);
    r.Int(4, s.stageInt2);
}

// Strings and byte strings point into the caller's buffer instead of being
// copied; the tree lives no longer than the buffer.
bool ReferenceBuffer(msgpack::type::object_type, std::size_t, void*)
{
    // True tells the library to reference the data for every type and size it asks about.
    return true;
}

// The unpack with limits taken from the buffer: no array, map or string can
// announce more elements or bytes than the file holds (each element takes at
// least one byte), so nothing is allocated for a header that lies.
msgpack::object_handle Unpack(const uint8_t* data, size_t size)
{
    // The first five limits cover arrays, maps, strings, byte strings and ext values, the last one
    // nesting. A 50-byte file whose header announces 1000 elements fails here before space for
    // them is reserved.
    const msgpack::unpack_limit limit(size, size, size, size, size, kStageMaxDepth);
    return msgpack::unpack(reinterpret_cast<const char*>(data), size, ReferenceBuffer, nullptr, limit);
}

std::string UnpackFailure(const std::exception& e)
{
    // The depth error derives from size_overflow in the library, so it has to be tested first or
    // deep nesting would be reported as a false length.
    if (dynamic_cast<const msgpack::insufficient_bytes*>(&e))
        return "cut short: the document ends inside an element";
    if (dynamic_cast<const msgpack::depth_size_overflow*>(&e))
        return "nested deeper than " + std::to_string(kStageMaxDepth) + " arrays or maps";
    if (dynamic_cast<const msgpack::size_overflow*>(&e))
        return "an array, map or string announces more than the file holds";
    if (dynamic_cast<const msgpack::parse_error*>(&e))
        return "not a MessagePack document";
    return std::string("cannot be decoded: ") + e.what();
}

}  // namespace

bool CStageInfo::DecodeBytes(const uint8_t* data, size_t size)
{
    // Starting from a fresh model matters because short arrays leave fields untouched; values of
    // an earlier decode would otherwise show through.
    model = CStageModel();
    error.clear();
    static const char kLzssMagic[] = "LZSS";
    // The length test keeps memcmp inside short buffers. Without this check the leading 'L' would
    // decode as the integer 76, and the error would only say that the root is not an array.
    if (size >= 4 && std::memcmp(data, kLzssMagic, 4) == 0) {
        error = "LZSS-wrapped data (stage files are stored as they are)";
        return false;
    }
    try {
        // The handle owns the tree and the tree points into `data`, so both must last until
        // ReadStage has copied everything out. The finished model depends on neither.
        const msgpack::object_handle handle = Unpack(data, size);
        ReadStage(handle.get(), model);
        return true;
    } catch (const StageFormatError& e) {
        error = e.what();
    } catch (const msgpack::unpack_error& e) {
        error = UnpackFailure(e);
    } catch (const std::exception& e) {
        error = std::string("cannot be decoded: ") + e.what();
    }
    // Reached only after an exception, when ReadStage may have filled part of the model; that part
    // is dropped.
    model = CStageModel();
    return false;
}

// Takes over the handle: it is closed here after the read, whether or not the read was complete,
// so the caller must not close it again.
bool CStageInfo::Decode(KestaFileHandle* file)
{
    if (!file) {
        error = "cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes(KestaFile::GetSize(file));
    const uint32_t read = KestaFile::Read(file, static_cast<uint32_t>(bytes.size()), bytes.data());
    KestaFile::Close(file);
    // A short read is refused here instead of being decoded with a tail of zero bytes.
    if (read != bytes.size()) {
        model = CStageModel();
        error = "cannot be read";
        return false;
    }
    return DecodeBytes(bytes.data(), bytes.size());
}

bool CStageInfo::Load(int32_t stage)
{
    // Set before opening, so the caller can name the file even when it does not exist.
    path = StageFileName(stage, g_SaveData.difficulty);
    KestaFileHandle* file = KestaFile::Open(path.c_str(), true);
    if (!file) {
        model = CStageModel();
        error = "cannot be opened";
        return false;
    }
    return Decode(file);
}

// The pointer refers to an element of model.maps, so the next load or decode invalidates it.
const CMapModel* CStageInfo::FindMap(int32_t id) const
{
    for (const CMapModel& map : model.maps)
        if (map.id == id)
            return &map;
    return nullptr;
}

// Truncates toward zero: 10.9 gives 10 and -1.5 gives -1.
int32_t PlacementInt(float value)
{
    // Only NaN differs from itself. It is handled first because it would pass both range tests
    // below and reach the cast.
    if (!(value == value))
        return 0;
    const float t = std::trunc(value);
    // The limit is 2 to the 31st, exact as a float; anything below it fits after truncation. The
    // lower limit itself is a valid int, so that test is strict.
    if (t >= 2147483648.0f)
        return INT32_MAX;
    if (t < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(t);
}

// Stage 7 gives "stage/7_0_h.dsm" on difficulty 2 and "stage/7_0.dsm" otherwise.
std::string StageFileName(int32_t stage, int32_t difficulty)
{
    char name[48];
    std::snprintf(name, sizeof name, difficulty == 2 ? "stage/%d_0_h.dsm" : "stage/%d_0.dsm", stage);
    return name;
}
