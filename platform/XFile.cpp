/*
 * Reads files in the X format, text or binary, into a tree of typed data objects. A lexer turns
 * either form into the same tokens, and the parser uses them first to learn templates, which
 * describe the layout of a record, and then to read objects against those templates into packed
 * bytes. Templates registered on an XFile are handed to a fresh parser for each load, so they must
 * be registered before a file that relies on them. References between objects are joined to their
 * targets only after the whole input has been read.
 */
#include "platform/XFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace plat {

// ---------------------------------------------------------------------------
// Identities

bool XGuid::operator==(const XGuid& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           std::memcmp(data4, other.data4, sizeof(data4)) == 0;
}

namespace {

// Gives 0 to 15, or -1 for any other character, so a caller can test a pair of digits by sign
// before combining them.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads the text two digits at a time into 16 bytes, then builds the fields from them, the first
// digits being the most significant. "3D82AB43" becomes the bytes 3D 82 AB 43 and data1
// 0x3D82AB43. On failure `out` is left as it was.
bool XGuid::Parse(const char* text, size_t length, XGuid* out)
{
    // 8-4-4-4-12 hexadecimal digits.
    static const int groups[5] = {8, 4, 4, 4, 12};
    // 32 digits and 4 hyphens. The loops below index the text without further checks, so this test
    // is what keeps them inside it.
    if (length != 36)
        return false;
    uint8_t bytes[16];
    size_t pos = 0;
    int byte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && text[pos++] != '-')
            return false;
        for (int i = 0; i < groups[g]; i += 2) {
            const int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
            pos += 2;
        }
    }
    out->data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out->data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    out->data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    // The last two groups, 2 and 6 bytes, are kept as plain bytes in the order they are written.
    std::memcpy(out->data4, bytes + 8, 8);
    return true;
}

// Writes the form Parse reads, in upper case and without angle brackets. The parser uses this text
// as the key of its identifier map, so equal identifiers must always give equal text.
std::string XGuid::ToString() const
{
    // 36 characters and the terminator fit.
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

namespace {

// Lets the constants below be written in the same text form as the template declarations.
XGuid G(const char* text)
{
    XGuid g;
    XGuid::Parse(text, std::strlen(text), &g);
    return g;
}

}  // namespace

namespace xguid {
// A loaded object takes its type from the identifier in its template's declaration, not from these
// constants. Each one therefore has to agree with the matching text in StandardTemplates or
// SkinTemplates, or comparing an object's type with it fails.
const XGuid Header = G("3D82AB43-62DA-11CF-AB39-0020AF71E433");
const XGuid Vector = G("3D82AB5E-62DA-11CF-AB39-0020AF71E433");
const XGuid Coords2d = G("F6F23F44-7686-11CF-8F52-0040333594A3");
const XGuid Matrix4x4 = G("F6F23F45-7686-11CF-8F52-0040333594A3");
const XGuid ColorRGBA = G("35FF44E0-6C7C-11CF-8F52-0040333594A3");
const XGuid ColorRGB = G("D3E16E81-7835-11CF-8F52-0040333594A3");
const XGuid IndexedColor = G("1630B820-7842-11CF-8F52-0040333594A3");
const XGuid TextureFilename = G("A42790E1-7810-11CF-8F52-0040333594A3");
const XGuid Material = G("3D82AB4D-62DA-11CF-AB39-0020AF71E433");
const XGuid MeshFace = G("3D82AB5F-62DA-11CF-AB39-0020AF71E433");
const XGuid MeshTextureCoords = G("F6F23F40-7686-11CF-8F52-0040333594A3");
const XGuid MeshNormals = G("F6F23F43-7686-11CF-8F52-0040333594A3");
const XGuid MeshVertexColors = G("1630B821-7842-11CF-8F52-0040333594A3");
const XGuid MeshMaterialList = G("F6F23F42-7686-11CF-8F52-0040333594A3");
const XGuid Mesh = G("3D82AB44-62DA-11CF-AB39-0020AF71E433");
const XGuid FrameTransformMatrix = G("F6F23F41-7686-11CF-8F52-0040333594A3");
const XGuid Frame = G("3D82AB46-62DA-11CF-AB39-0020AF71E433");
const XGuid FloatKeys = G("10DD46A9-775B-11CF-8F52-0040333594A3");
const XGuid TimedFloatKeys = G("F406B180-7B3B-11CF-8F52-0040333594A3");
const XGuid AnimationKey = G("10DD46A8-775B-11CF-8F52-0040333594A3");
const XGuid AnimationOptions = G("E2BF56C0-840F-11CF-8F52-0040333594A3");
const XGuid Animation = G("3D82AB4F-62DA-11CF-AB39-0020AF71E433");
const XGuid AnimationSet = G("3D82AB50-62DA-11CF-AB39-0020AF71E433");
const XGuid AnimTicksPerSecond = G("9E415A43-7BA6-4A73-8743-B73D47E88476");
const XGuid XSkinMeshHeader = G("3CF169CE-FF7C-44AB-93C0-F78F62D172E2");
const XGuid VertexDuplicationIndices = G("B8D65549-D7C9-4995-89CF-53A9A8B031E3");
const XGuid SkinWeights = G("6F0D123B-BAD2-4167-A0D0-80224F25FABB");
}  // namespace xguid

// A complete text-form source, header included, that goes through the same parser as any file.
// Order matters: a template must stand before the ones that use it as a member type, as ColorRGBA
// does before IndexedColor and Material. Names inside square brackets are only compared later, so
// they are not bound by that order.
const char* XFile::StandardTemplates()
{
    return "xof 0303txt 0032\n"
           "template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }\n"
           "template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
           "template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }\n"
           "template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }\n"
           "template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; "
           "FLOAT alpha; }\n"
           "template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }\n"
           "template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }\n"
           "template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }\n"
           "template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power; "
           "ColorRGB specularColor; ColorRGB emissiveColor; [...] }\n"
           "template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433> DWORD nFaceVertexIndices; "
           "array DWORD faceVertexIndices[nFaceVertexIndices]; }\n"
           "template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3> DWORD nTextureCoords; "
           "array Coords2d textureCoords[nTextureCoords]; }\n"
           "template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3> DWORD nNormals; "
           "array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }\n"
           "template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3> DWORD nVertexColors; "
           "array IndexedColor vertexColors[nVertexColors]; }\n"
           "template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3> DWORD nMaterials; "
           "DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; "
           "[Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }\n"
           "template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD nVertices; "
           "array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }\n"
           "template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }\n"
           "template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }\n"
           "template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; "
           "array FLOAT values[nValues]; }\n"
           "template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }\n"
           "template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3> DWORD keyType; DWORD nKeys; "
           "array TimedFloatKeys keys[nKeys]; }\n"
           "template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; "
           "DWORD positionquality; }\n"
           "template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }\n"
           "template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> "
           "[Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }\n"
           "template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }\n";
}

// SkinWeights has a Matrix4x4 member, so these can only be registered once the standard templates
// are known. Its nWeights sizes two arrays: an integer member may serve as the size of several
// later ones.
const char* XFile::SkinTemplates()
{
    return "xof 0303txt 0032\n"
           "template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex; "
           "WORD nMaxSkinWeightsPerFace; WORD nBones; }\n"
           "template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices; "
           "DWORD nOriginalVertices; array DWORD indices[nIndices]; }\n"
           "template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; "
           "DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; "
           "Matrix4x4 matrixOffset; }\n";
}

// ---------------------------------------------------------------------------
// Templates

enum class XType : uint8_t { Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, String, Template };

// One dimension of an array member: either a number written in the template or the value of an
// integer member read earlier in the same record.
struct XDim {
    uint32_t fixed = 0;
    int member = -1;  // index of an earlier integer member, or -1 for a fixed size
};

// One field of a template. Empty `dims` means a single value; several dimensions multiply, so
// [2][3] reads six values in a row.
struct XMember {
    XType type = XType::Dword;
    std::shared_ptr<const XTemplate> tmpl;  // for XType::Template
    std::string name;
    std::vector<XDim> dims;
};

// The layout of a record and the rule for what may be nested after it. Closed allows no nested
// objects, Open allows any, Restricted allows those whose template name is in `allowed`.
struct XTemplate {
    enum class Restriction { Closed, Open, Restricted };
    std::string name;
    XGuid guid;
    std::vector<XMember> members;
    Restriction restriction = Restriction::Closed;
    std::vector<std::string> allowed;
    // 1 for a template of plain values, otherwise one more than its deepest member template. It is
    // checked while templates are declared, which bounds the recursion when data is read.
    int depth = 1;
    uint64_t minValues = 0;  // values an instance takes at least
};

namespace {

struct TypeName {
    const char* name;
    XType type;
};
// Several names share one type: BYTE is read as UCHAR, and all the string names are read alike.
// Comparison is case-sensitive.
const TypeName kTypeNames[] = {
    {"WORD", XType::Word},     {"DWORD", XType::Dword},   {"FLOAT", XType::Float},   {"DOUBLE", XType::Double},
    {"CHAR", XType::Char},     {"UCHAR", XType::Uchar},   {"BYTE", XType::Uchar},    {"SWORD", XType::Sword},
    {"SDWORD", XType::Sdword}, {"STRING", XType::String}, {"LPSTR", XType::String},  {"CSTRING", XType::String},
    {"UNICODE", XType::String},
};

// The types whose value may serve as an array size.
bool IsIntegerType(XType t)
{
    return t == XType::Word || t == XType::Dword || t == XType::Char || t == XType::Uchar || t == XType::Sword ||
           t == XType::Sdword;
}

// Ceiling for value counts. It lies far above any 32-bit count, yet leaves room in 64 bits to add
// two capped numbers without wrapping.
constexpr uint64_t kValueCap = uint64_t(1) << 40;

// Multiplies but stops at kValueCap, so a product of several array sizes cannot wrap round to a
// small number and slip past the size check in ReadMembers. 3 times 4 gives 12; 2^30 times 2^11
// gives the cap, 2^40.
uint64_t SatMul(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    // Dividing the cap tests for overflow without performing it; b is not zero here.
    return a > kValueCap / b ? kValueCap : a * b;
}

// ---------------------------------------------------------------------------
// Tokens, from either form

enum class Tok { End, Name, String, Int, Float, Guid, OBrace, CBrace, OBracket, CBracket, Comma, Semicolon, Dot };

// Only the field that belongs to `kind` has meaning: text for names and strings, ival for
// integers, fval for floats, guid for identifiers.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    int64_t ival = 0;
    double fval = 0;
    XGuid guid;
};

// Hands out tokens one by one from bytes it does not own, which must stay valid while it is in
// use. The end of the data is not an error: Next returns true with kind End, and keeps doing so,
// so callers have to test for it.
class Lexer {
public:
    Lexer(const uint8_t* data, size_t size, bool binary, bool doubles)
        : p_(data), end_(data + size), binary_(binary), doubles_(doubles)
    {
    }

    // False with error set on a malformed token.
    bool Next(Token& t, std::string& error) { return binary_ ? NextBinary(t, error) : NextText(t, error); }
    size_t Remaining() const { return static_cast<size_t>(end_ - p_) + listLeft_ * 4; }
    // Bytes a value takes at least, for bounding counts before reading.
    size_t MinValueBytes() const { return binary_ ? 4 : 1; }

private:
    bool NextText(Token& t, std::string& error)
    {
        SkipSpace();
        t = Token();
        if (p_ >= end_)
            return true;
        const char c = static_cast<char>(*p_);
        switch (c) {
        case '{': ++p_; t.kind = Tok::OBrace; return true;
        case '}': ++p_; t.kind = Tok::CBrace; return true;
        case '[': ++p_; t.kind = Tok::OBracket; return true;
        case ']': ++p_; t.kind = Tok::CBracket; return true;
        case ',': ++p_; t.kind = Tok::Comma; return true;
        case ';': ++p_; t.kind = Tok::Semicolon; return true;
        case '.':
            // A dot followed by a digit starts a number such as .5; otherwise it is a token of its
            // own, and "..." arrives as three of them.
            if (p_ + 1 < end_ && p_[1] >= '0' && p_[1] <= '9')
                return Number(t, error);
            ++p_;
            t.kind = Tok::Dot;
            return true;
        case '"': return QuotedString(t, error);
        case '<': return TextGuid(t, error);
        default: break;
        }
        if (c == '-' || c == '+' || (c >= '0' && c <= '9'))
            return Number(t, error);
        if (IsNameStart(c)) {
            const uint8_t* start = p_;
            while (p_ < end_ && IsNameChar(static_cast<char>(*p_)))
                ++p_;
            t.kind = Tok::Name;
            t.text.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
            return true;
        }
        error = "unexpected character in text";
        return false;
    }

    static bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    // After its first character a name may also hold digits and hyphens, so "Bip01-Head" is one
    // token and not a name followed by a negative number.
    static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

    // Skips white space and comments, which start with # or // and run to the end of the line. The
    // newline itself is left for the next turn of the loop.
    void SkipSpace()
    {
        while (p_ < end_) {
            const char c = static_cast<char>(*p_);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
            } else {
                break;
            }
        }
    }

    // Finds the end of the number first, then demands that the conversion uses exactly that
    // stretch. A point or an exponent makes it a float, so "5" is an Int while "5.0" and "5e0" are
    // Floats. "1.2.3" is scanned as one piece and refused, because the conversion stops at the
    // second point.
    bool Number(Token& t, std::string& error)
    {
        const char* start = reinterpret_cast<const char*>(p_);
        const char* last = reinterpret_cast<const char*>(end_);
        const char* q = start;
        if (q < last && (*q == '-' || *q == '+'))
            ++q;
        bool isFloat = false;
        // A sign inside the number counts only directly after an exponent letter: "1e-5" is one
        // number, "1-5" is two.
        while (q < last && ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' ||
                            ((*q == '-' || *q == '+') && (q[-1] == 'e' || q[-1] == 'E')))) {
            if (*q == '.' || *q == 'e' || *q == 'E')
                isFloat = true;
            ++q;
        }
        // std::from_chars accepts a minus sign but not a plus, so a leading plus is stepped over.
        const char* digits = (*start == '+') ? start + 1 : start;
        if (isFloat) {
            double v = 0;
            const auto r = std::from_chars(digits, q, v);
            // A failed, partial or out-of-range conversion is passed on as infinity, so that
            // FloatToken refuses it with the same message as any other non-finite value.
            if (!FloatToken(t, r.ec == std::errc() && r.ptr == q ? v : HUGE_VAL, error))
                return false;
        } else {
            int64_t v = 0;
            const auto r = std::from_chars(digits, q, v);
            if (r.ec != std::errc() || r.ptr != q) {
                error = "bad number";
                return false;
            }
            t.kind = Tok::Int;
            t.ival = v;
        }
        p_ = reinterpret_cast<const uint8_t*>(q);
        return true;
    }

    // Takes everything up to the next quote as it stands. There are no escapes, so backslashes are
    // kept and a string cannot contain a quote; it may run over several lines.
    bool QuotedString(Token& t, std::string& error)
    {
        const uint8_t* start = ++p_;
        while (p_ < end_ && *p_ != '"')
            ++p_;
        if (p_ >= end_) {
            error = "unterminated string";
            return false;
        }
        t.kind = Tok::String;
        t.text.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
        ++p_;
        return true;
    }

    bool TextGuid(Token& t, std::string& error)
    {
        const uint8_t* start = ++p_;
        // An identifier has 36 characters, so the search for the closing bracket gives up after 40
        // instead of running through the rest of the file.
        while (p_ < end_ && *p_ != '>' && p_ - start < 40)
            ++p_;
        if (p_ >= end_ || *p_ != '>' ||
            !XGuid::Parse(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start), &t.guid)) {
            error = "bad template identifier";
            return false;
        }
        ++p_;
        t.kind = Tok::Guid;
        return true;
    }

    // Reads all n bytes or none: the position moves only on success. The binary reads of fixed
    // size all go through here for their bounds check.
    bool Read(void* out, size_t n)
    {
        if (static_cast<size_t>(end_ - p_) < n)
            return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    // Puts the number together low byte first, so the result does not depend on the byte order of
    // the machine. The bytes 0A 00 give 10, an opening brace.
    bool ReadU16(uint16_t& v)
    {
        uint8_t b[2];
        if (!Read(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool ReadU32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }

    // Hands out the next value of a list opened by NextBinary, as if it were a separate token. It
    // must only be called while listLeft_ is above 0, since it counts down before reading.
    bool NextListValue(Token& t, std::string& error)
    {
        --listLeft_;
        if (listFloats_) {
            double v = 0;
            if (doubles_) {
                uint64_t bits = 0;
                uint32_t lo = 0, hi = 0;
                if (!ReadU32(lo) || !ReadU32(hi))
                    return Truncated(error);
                // The low half of a double comes first in the file. The bits are then copied over,
                // not converted as a number.
                bits = (uint64_t(hi) << 32) | lo;
                std::memcpy(&v, &bits, 8);
            } else {
                uint32_t bits = 0;
                float f = 0;
                if (!ReadU32(bits))
                    return Truncated(error);
                std::memcpy(&f, &bits, 4);
                v = f;
            }
            return FloatToken(t, v, error);
        } else {
            uint32_t v = 0;
            if (!ReadU32(v))
                return Truncated(error);
            t.kind = Tok::Int;
            t.ival = v;
        }
        return true;
    }

    // Non-finite numbers are refused wherever they come from.
    static bool FloatToken(Token& t, double v, std::string& error)
    {
        if (!std::isfinite(v)) {
            error = "bad number";
            return false;
        }
        t.kind = Tok::Float;
        t.fval = v;
        return true;
    }

    static bool Truncated(std::string& error)
    {
        error = "file ends inside a token";
        return false;
    }

    // Reads a 16-bit code and whatever belongs to it. The values of a list have no codes of their
    // own, so an open list has to be used up before the next code is read.
    bool NextBinary(Token& t, std::string& error)
    {
        t = Token();
        if (listLeft_ > 0)
            return NextListValue(t, error);
        if (p_ >= end_)
            return true;
        uint16_t code = 0;
        if (!ReadU16(code))
            return Truncated(error);
        switch (code) {
        case 1:  // name
        case 2:  // string
        {
            uint32_t n = 0;
            // The length comes from the file, so it is held against the bytes left before any text
            // is copied.
            if (!ReadU32(n) || n > static_cast<size_t>(end_ - p_))
                return Truncated(error);
            t.text.assign(reinterpret_cast<const char*>(p_), n);
            p_ += n;
            t.kind = code == 1 ? Tok::Name : Tok::String;
            // A string is followed by a 32-bit terminator, which is read only to step over it; a
            // name has none.
            uint32_t terminator = 0;
            if (code == 2 && !ReadU32(terminator))
                return Truncated(error);
            return true;
        }
        case 3: {
            uint32_t v = 0;
            if (!ReadU32(v))
                return Truncated(error);
            t.kind = Tok::Int;
            t.ival = v;
            return true;
        }
        case 5: {
            uint8_t b[16];
            if (!Read(b, 16))
                return Truncated(error);
            // Here the first three fields are stored low byte first, unlike the text form: 43 AB
            // 82 3D gives data1 0x3D82AB43. The last eight bytes keep their order. Both forms thus
            // give equal identifiers.
            t.guid.data1 = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
            t.guid.data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
            t.guid.data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
            std::memcpy(t.guid.data4, b + 8, 8);
            t.kind = Tok::Guid;
            return true;
        }
        case 6:  // integer list
        case 7:  // float list
        {
            uint32_t n = 0;
            if (!ReadU32(n))
                return Truncated(error);
            // The float size from the file header affects only float lists; integers always take 4
            // bytes.
            const size_t each = (code == 7 && doubles_) ? 8 : 4;
            // Dividing the bytes left avoids overflow in n times the element size. An empty list
            // must stop here, because NextListValue would count down from 0 and wrap to 4294967295
            // values.
            if (n == 0 || n > static_cast<size_t>(end_ - p_) / each) {
                error = n == 0 ? "empty list" : "list longer than the file";
                return false;
            }
            listLeft_ = n;
            listFloats_ = code == 7;
            return NextListValue(t, error);
        }
        case 10: t.kind = Tok::OBrace; return true;
        case 11: t.kind = Tok::CBrace; return true;
        case 14: t.kind = Tok::OBracket; return true;
        case 15: t.kind = Tok::CBracket; return true;
        case 18: t.kind = Tok::Dot; return true;
        case 19: t.kind = Tok::Comma; return true;
        case 20: t.kind = Tok::Semicolon; return true;
        default: break;
        }
        // Keyword codes become ordinary names with the spelling of the text form, so the parser
        // recognises "template", "array" and the type names without knowing which form it reads.
        static const struct {
            uint16_t code;
            const char* word;
        } keywords[] = {{31, "template"}, {40, "WORD"},   {41, "DWORD"},   {42, "FLOAT"},   {43, "DOUBLE"},
                        {44, "CHAR"},     {45, "UCHAR"},  {46, "SWORD"},   {47, "SDWORD"},  {48, "void"},
                        {49, "LPSTR"},    {50, "UNICODE"}, {51, "CSTRING"}, {52, "array"}};
        for (const auto& k : keywords)
            if (k.code == code) {
                t.kind = Tok::Name;
                t.text = k.word;
                return true;
            }
        error = "unknown binary token";
        return false;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    bool binary_;
    bool doubles_;
    // Values of the current binary list not yet handed out; 0 outside a list.
    uint32_t listLeft_ = 0;
    bool listFloats_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The parser

class XFileParser {
public:
    // Works on its own map of the known templates. Those declared in the data are added to this
    // map alone, so they vanish with the parser unless the caller keeps the ones reported through
    // `declared`.
    XFileParser(const std::vector<std::shared_ptr<const XTemplate>>& known, const uint8_t* data, size_t size,
                bool binary, bool doubles)
        : lexer_(data, size, binary, doubles)
    {
        for (const auto& t : known)
            templates_[t->name] = t;
    }

    // Parses everything; templates go to `declared`, data objects to `out`.
    bool Parse(std::vector<std::shared_ptr<const XTemplate>>& declared, XFileEnum* out, std::string& error)
    {
        for (;;) {
            Token t;
            if (!Take(t))
                return Fail(error);
            if (t.kind == Tok::End)
                break;
            if (t.kind != Tok::Name) {
                error_ = "expected a template or a data object";
                return Fail(error);
            }
            if (t.text == "template") {
                std::shared_ptr<const XTemplate> made;
                if (!ParseTemplate(made))
                    return Fail(error);
                // Stays null without an error when the template was known already. A new one is
                // entered at once, because the declarations after it may use it as a member type.
                if (made) {
                    declared.push_back(made);
                    templates_[made->name] = made;
                }
                continue;
            }
            if (!out) {
                error_ = "data object where only templates are allowed";
                return Fail(error);
            }
            auto object = ParseObject(t.text, 1);
            if (!object)
                return Fail(error);
            // The index keeps plain pointers. They stay good when the object is moved into the
            // list, since only its unique_ptr moves and the object stays where it is on the heap.
            Index(object.get());
            out->objects_.push_back(std::move(object));
        }
        // Done only now so that a reference may name an object that comes later in the file.
        if (out)
            for (auto& object : out->objects_)
                if (!Resolve(*object))
                    return Fail(error);
        return true;
    }

private:
    bool Fail(std::string& error)
    {
        error = error_;
        return false;
    }

    // Returns the token Peek has set aside, if there is one, or else reads a new one. At most one
    // token is held back. False means the lexer failed and has put its message in error_.
    bool Take(Token& t)
    {
        if (peeked_) {
            t = std::move(peek_);
            peeked_ = false;
            return true;
        }
        return lexer_.Next(t, error_);
    }
    // Shows the next token without using it up. The pointer is to peek_ and holds until the next
    // token is read; code that has looked at the token and wants to drop it clears peeked_.
    const Token* Peek()
    {
        if (!peeked_) {
            if (!lexer_.Next(peek_, error_))
                return nullptr;
            peeked_ = true;
        }
        return &peek_;
    }
    bool Expect(Tok kind, const char* what)
    {
        Token t;
        if (!Take(t))
            return false;
        if (t.kind != kind) {
            error_ = std::string("expected ") + what;
            return false;
        }
        return true;
    }
    // Skips the separators text places between values.
    bool SkipSeparators()
    {
        // Commas and semicolons count the same and in any number, so "1.0;2.0;;," reads as two
        // values. The first other token stays set aside for the next Take. End is not a separator,
        // so the loop finishes at the end of the data.
        for (;;) {
            const Token* t = Peek();
            if (!t)
                return false;
            if (t->kind != Tok::Comma && t->kind != Tok::Semicolon)
                return true;
            peeked_ = false;
        }
    }

    // Called once the word "template" has been taken. The new template enters the map only after
    // its closing brace, so it cannot contain itself, and chains of member templates always end.
    bool ParseTemplate(std::shared_ptr<const XTemplate>& out)
    {
        auto tmpl = std::make_shared<XTemplate>();
        Token t;
        if (!Take(t))
            return false;
        if (t.kind != Tok::Name) {
            error_ = "expected a template name";
            return false;
        }
        tmpl->name = t.text;
        if (!Expect(Tok::OBrace, "'{' after the template name") || !Take(t))
            return false;
        if (t.kind != Tok::Guid) {
            error_ = "expected the template identifier";
            return false;
        }
        tmpl->guid = t.guid;
        for (;;) {
            if (!Take(t))
                return false;
            if (t.kind == Tok::CBrace)
                break;
            if (t.kind == Tok::OBracket) {
                // A restriction closes the template: no member may follow it.
                if (!ParseRestriction(*tmpl) || !Expect(Tok::CBrace, "'}' after the restriction"))
                    return false;
                break;
            }
            if (t.kind != Tok::Name) {
                error_ = "expected a member of template " + tmpl->name;
                return false;
            }
            if (!ParseMember(*tmpl, t.text))
                return false;
        }
        // A template already known keeps its first definition, so data read
        // against it keeps one layout.
        if (templates_.count(tmpl->name) == 0)
            out = tmpl;
        return true;
    }

    // Reads one member, whose first word has been taken already, and adds the fewest values it can
    // occupy to the template's minValues. Vector arrives at 3 and Matrix4x4 at 16, while Mesh gets
    // 2, because its arrays may be empty and only the two counts are certain.
    bool ParseMember(XTemplate& tmpl, const std::string& first)
    {
        const bool array = first == "array";
        std::string typeName = first;
        Token t;
        if (array) {
            if (!Take(t))
                return false;
            if (t.kind != Tok::Name) {
                error_ = "expected an array type";
                return false;
            }
            typeName = t.text;
        }
        XMember m;
        if (!ResolveType(typeName, m, tmpl))
            return false;
        if (!Take(t))
            return false;
        if (t.kind != Tok::Name) {
            error_ = "expected a member name";
            return false;
        }
        m.name = t.text;
        uint64_t values = m.type == XType::Template ? m.tmpl->minValues : 1;
        // Runs only after the word "array". A size on a plain member such as "DWORD x[3];" fails
        // at the semicolon check below.
        while (array) {
            const Token* next = Peek();
            if (!next)
                return false;
            if (next->kind != Tok::OBracket)
                break;
            peeked_ = false;
            if (!Take(t))
                return false;
            XDim dim;
            if (t.kind == Tok::Int && t.ival >= 0 && t.ival <= std::numeric_limits<int32_t>::max()) {
                dim.fixed = static_cast<uint32_t>(t.ival);
                values = SatMul(values, dim.fixed);
            } else if (t.kind == Tok::Name) {
                // The member being parsed is not in the list yet, so a size can refer only to
                // something read before it. Arrays and non-integers are passed over, as they have
                // no single count to give.
                for (size_t i = 0; i < tmpl.members.size(); ++i)
                    if (tmpl.members[i].name == t.text && tmpl.members[i].dims.empty() &&
                        IsIntegerType(tmpl.members[i].type))
                        dim.member = static_cast<int>(i);
                if (dim.member < 0) {
                    error_ = "array size names no earlier integer member: " + t.text;
                    return false;
                }
                values = 0;  // may be empty
            } else {
                error_ = "bad array size";
                return false;
            }
            m.dims.push_back(dim);
            if (!Expect(Tok::CBracket, "']'"))
                return false;
        }
        if (array && m.dims.empty()) {
            error_ = "array without a size";
            return false;
        }
        if (!Expect(Tok::Semicolon, "';' after a member"))
            return false;
        tmpl.minValues = std::min(kValueCap, tmpl.minValues + values);
        tmpl.members.push_back(std::move(m));
        return true;
    }

    // Looks at the built-in names first, so a template with such a name cannot be used as a member
    // type. Using a template also raises the owner's depth to one more than that of the member.
    bool ResolveType(const std::string& name, XMember& m, XTemplate& owner)
    {
        for (const auto& tn : kTypeNames)
            if (name == tn.name) {
                m.type = tn.type;
                return true;
            }
        const auto it = templates_.find(name);
        if (it == templates_.end()) {
            error_ = "unknown member type " + name;
            return false;
        }
        m.type = XType::Template;
        m.tmpl = it->second;
        owner.depth = std::max(owner.depth, it->second->depth + 1);
        if (owner.depth > kXMaxDepth) {
            error_ = "templates nested too deeply";
            return false;
        }
        return true;
    }

    // The opening bracket has been taken. A dot means the open form "[...]"; otherwise a list of
    // template names follows, separated by commas.
    bool ParseRestriction(XTemplate& tmpl)
    {
        Token t;
        if (!Take(t))
            return false;
        if (t.kind == Tok::Dot) {
            if (!Expect(Tok::Dot, "'...'") || !Expect(Tok::Dot, "'...'") || !Expect(Tok::CBracket, "']'"))
                return false;
            tmpl.restriction = XTemplate::Restriction::Open;
            return true;
        }
        tmpl.restriction = XTemplate::Restriction::Restricted;
        for (;;) {
            if (t.kind != Tok::Name) {
                error_ = "bad template restriction";
                return false;
            }
            tmpl.allowed.push_back(t.text);
            if (!Take(t))
                return false;
            // An identifier after a name is accepted but not kept; the name alone decides in
            // Allowed.
            if (t.kind == Tok::Guid && !Take(t))
                return false;
            if (t.kind == Tok::CBracket)
                return true;
            if (t.kind != Tok::Comma || !Take(t)) {
                // If Take failed, the lexer's more exact message is already there and must not be
                // overwritten.
                if (error_.empty())
                    error_ = "bad template restriction";
                return false;
            }
        }
    }

    // Reads one object from just after its template name to its closing brace: an optional name,
    // the brace, an optional identifier, the member values, then the nested objects. Returns null
    // with error_ set on failure. `depth` counts nested objects, apart from the template nesting
    // that ReadMembers counts from 1.
    std::unique_ptr<XFileData> ParseObject(const std::string& templateName, int depth)
    {
        if (depth > kXMaxDepth) {
            error_ = "data objects nested deeper than 64 levels";
            return nullptr;
        }
        const auto it = templates_.find(templateName);
        if (it == templates_.end()) {
            error_ = "unknown template " + templateName;
            return nullptr;
        }
        const XTemplate& tmpl = *it->second;
        auto object = std::make_unique<XFileData>();
        object->type_ = tmpl.guid;
        object->templateName_ = tmpl.name;
        Token t;
        if (!Take(t))
            return nullptr;
        if (t.kind == Tok::Name) {
            object->name_ = t.text;
            if (!Take(t))
                return nullptr;
        }
        if (t.kind != Tok::OBrace) {
            error_ = "expected '{' to open " + templateName;
            return nullptr;
        }
        const Token* next = Peek();
        if (!next)
            return nullptr;
        if (next->kind == Tok::Guid) {
            object->id_ = next->guid;
            object->hasId_ = true;
            peeked_ = false;
        }
        if (!ReadMembers(tmpl, *object, 1) || !ReadChildren(tmpl, *object, depth))
            return nullptr;
        // Each slot pairs an offset in data_ with an index in strings_. The pointers are written
        // only now because both vectors may have moved their contents while growing, which would
        // have left earlier pointers dangling. Neither may grow after this.
        for (const auto& slot : object->stringSlots_) {
            const char* text = object->strings_[slot.second].c_str();
            std::memcpy(object->data_.data() + slot.first, &text, sizeof(text));
        }
        return object;
    }

    // Appends the values in template order without padding, and nested templates are laid out in
    // place. Header takes 2 + 2 + 4 = 8 bytes; a Mesh starts with 4 bytes of nVertices and then 12
    // for each vertex. Code that reads the data cannot count on alignment.
    bool ReadMembers(const XTemplate& tmpl, XFileData& object, int depth)
    {
        if (depth > kXMaxDepth) {
            error_ = "templates nested too deeply";
            return false;
        }
        // Holds the integer members read so far, by index. Each nested record has its own set, so
        // every MeshFace is sized by its own nFaceVertexIndices.
        std::vector<int64_t> values(tmpl.members.size(), 0);
        for (size_t i = 0; i < tmpl.members.size(); ++i) {
            const XMember& m = tmpl.members[i];
            uint64_t count = 1;
            for (const XDim& d : m.dims)
                count = SatMul(count, d.member < 0 ? d.fixed : static_cast<uint64_t>(values[d.member]));
            const uint64_t per = m.type == XType::Template ? m.tmpl->minValues : 1;
            // Refuses a count the rest of the data cannot hold before any of it is read. With 200
            // bytes of text left, an nVertices of 1000000 needs 3000000 values against a limit of
            // 201. The extra 1 allows for a value ParseObject has already peeked, which the lexer
            // no longer counts.
            if (SatMul(count, per) > lexer_.Remaining() / lexer_.MinValueBytes() + 1) {
                error_ = "count of " + m.name + " larger than the rest of the file";
                return false;
            }
            if (m.type == XType::Template && per == 0 && count > 0 && m.tmpl->members.empty())
                count = 0;  // nothing to read in each
            for (uint64_t k = 0; k < count; ++k) {
                if (m.type == XType::Template) {
                    if (!ReadMembers(*m.tmpl, object, depth + 1))
                        return false;
                } else if (!ReadScalar(m, object, m.dims.empty() ? &values[i] : nullptr)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Reads one value, checks it against the member's type and appends it. `keep` receives an
    // integer that may later serve as an array size; it is null for array elements, which no size
    // can refer to.
    bool ReadScalar(const XMember& m, XFileData& object, int64_t* keep)
    {
        Token t;
        if (!SkipSeparators() || !Take(t))
            return false;
        if (t.kind == Tok::End) {
            error_ = "unterminated data: the file ends before " + m.name;
            return false;
        }
        std::vector<uint8_t>& out = object.data_;
        if (m.type == XType::String) {
            if (t.kind != Tok::String) {
                error_ = "expected a string for " + m.name;
                return false;
            }
            // Records where the pointer will go and which string it belongs to, then reserves zero
            // bytes for it. A string thus takes the size of a pointer in the data, and the offsets
            // of later members depend on that size.
            object.stringSlots_.emplace_back(out.size(), object.strings_.size());
            object.strings_.push_back(std::move(t.text));
            out.resize(out.size() + sizeof(const char*), 0);
            return true;
        }
        if (m.type == XType::Float || m.type == XType::Double) {
            // A whole number is accepted where a float is wanted, as in "0;1;0;". The reverse does
            // not hold: an integer member refuses "1.0".
            if (t.kind != Tok::Float && t.kind != Tok::Int) {
                error_ = "expected a number for " + m.name;
                return false;
            }
            const double v = t.kind == Tok::Float ? t.fval : static_cast<double>(t.ival);
            if (m.type == XType::Float) {
                const float f = static_cast<float>(v);
                // A value such as 1e39 fits a double but not a float, so the check is repeated
                // after narrowing.
                if (!std::isfinite(f)) {
                    error_ = "number out of range for " + m.name;
                    return false;
                }
                Append(out, &f, 4);
            } else {
                Append(out, &v, 8);
            }
            return true;
        }
        if (t.kind != Tok::Int) {
            error_ = "expected an integer for " + m.name;
            return false;
        }
        return AppendInteger(m, t.ival, out, keep);
    }

    // Checks the value against the range of its type and stores it low byte first in the width of
    // that type.
    bool AppendInteger(const XMember& m, int64_t v, std::vector<uint8_t>& out, int64_t* keep)
    {
        struct Range {
            XType type;
            int64_t lo, hi;
            size_t bytes;
        };
        // The signed types also take the upper half of the unsigned range, so that a bit pattern
        // may be written either way: for SWORD both -1 and 65535 are stored as FF FF.
        static const Range ranges[] = {
            {XType::Word, 0, 0xFFFF, 2},          {XType::Dword, 0, 0xFFFFFFFFll, 4},
            {XType::Char, -128, 255, 1},          {XType::Uchar, 0, 255, 1},
            {XType::Sword, -32768, 0xFFFF, 2},    {XType::Sdword, INT32_MIN, 0xFFFFFFFFll, 4},
        };
        for (const Range& r : ranges) {
            if (r.type != m.type)
                continue;
            if (v < r.lo || v > r.hi) {
                error_ = "integer out of range for " + m.name;
                return false;
            }
            const uint32_t bits = static_cast<uint32_t>(v);
            const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
            out.insert(out.end(), bytes, bytes + r.bytes);
            // As an array size a negative number counts as 0, since ReadMembers converts it to
            // unsigned, where it would become enormous.
            if (keep)
                *keep = v < 0 ? 0 : v;
            return true;
        }
        return false;
    }

    static void Append(std::vector<uint8_t>& out, const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }

    // A closed template has an empty list, so it refuses every nested object here. Sets error_
    // when it refuses.
    bool Allowed(const XTemplate& tmpl, const std::string& child)
    {
        if (tmpl.restriction == XTemplate::Restriction::Open)
            return true;
        for (const auto& name : tmpl.allowed)
            if (name == child)
                return true;
        error_ = "template " + tmpl.name + " does not allow " + child;
        return false;
    }

    // Runs after the members and takes nested objects and references up to the closing brace. Any
    // value still left over, for instance when a count was smaller than the data that follows,
    // ends the parse with an error.
    bool ReadChildren(const XTemplate& tmpl, XFileData& object, int depth)
    {
        Token t;
        for (;;) {
            if (!SkipSeparators() || !Take(t))
                return false;
            if (t.kind == Tok::CBrace)
                return true;
            // A brace without a template name in front opens a reference to an object defined
            // elsewhere.
            if (t.kind == Tok::OBrace) {
                XFileData::Child child;
                if (!ReadReference(child))
                    return false;
                object.children_.push_back(std::move(child));
                continue;
            }
            if (t.kind != Tok::Name) {
                error_ = t.kind == Tok::End ? "unterminated data object " + tmpl.name
                                            : "unexpected value in data object " + tmpl.name;
                return false;
            }
            if (!Allowed(tmpl, t.text))
                return false;
            XFileData::Child child;
            child.owned = ParseObject(t.text, depth + 1);
            if (!child.owned)
                return false;
            // A nested object is indexed as soon as it is complete, and so before the object
            // around it. If both have the same name, a reference by that name finds the inner one.
            Index(child.owned.get());
            object.children_.push_back(std::move(child));
        }
    }

    // Reads a name, an identifier or both, up to the closing brace. The target stays unset until
    // Resolve.
    bool ReadReference(XFileData::Child& child)
    {
        Token t;
        if (!Take(t))
            return false;
        if (t.kind == Tok::Name) {
            child.refName = t.text;
            if (!Take(t))
                return false;
        }
        if (t.kind == Tok::Guid) {
            child.refId = t.guid;
            child.refHasId = true;
            if (!Take(t))
                return false;
        }
        if (t.kind != Tok::CBrace || (child.refName.empty() && !child.refHasId)) {
            error_ = "bad reference";
            return false;
        }
        return true;
    }

    // Objects without a name or an identifier are left out of the corresponding map. For
    // identifiers too, the first one entered is kept.
    void Index(const XFileData* object)
    {
        if (!object->name_.empty())
            byName_.emplace(object->name_, object);  // the first of a name wins
        if (object->hasId_)
            byId_.emplace(object->id_.ToString(), object);
    }

    // Walks the tree and sets the target of each reference. It descends only into owned children,
    // so its depth is limited by the nesting ParseObject allows, and references that form a circle
    // cannot trap it.
    bool Resolve(XFileData& object)
    {
        for (auto& child : object.children_) {
            if (child.owned) {
                if (!Resolve(*child.owned))
                    return false;
                continue;
            }
            const XFileData* target = nullptr;
            // A name takes precedence: when a reference gives both, the identifier is not looked
            // at.
            if (!child.refName.empty()) {
                const auto it = byName_.find(child.refName);
                target = it == byName_.end() ? nullptr : it->second;
            } else {
                const auto it = byId_.find(child.refId.ToString());
                target = it == byId_.end() ? nullptr : it->second;
            }
            if (!target) {
                error_ = "reference to a missing object " +
                         (child.refName.empty() ? child.refId.ToString() : child.refName);
                return false;
            }
            child.target = target;
        }
        return true;
    }

    Lexer lexer_;
    std::map<std::string, std::shared_ptr<const XTemplate>> templates_;
    // Both maps point into objects owned by the tree being built and serve only until Resolve is
    // done.
    std::map<std::string, const XFileData*> byName_;
    std::map<std::string, const XFileData*> byId_;
    Token peek_;
    bool peeked_ = false;
    std::string error_;
};

// ---------------------------------------------------------------------------
// Objects and the file

const XFileData* XFileData::GetChild(size_t index) const
{
    if (index >= children_.size())
        return nullptr;
    const Child& c = children_[index];
    // A reference yields the object it points to, which another parent or the file owns. The
    // pointer is good only as long as the XFileEnum that owns the tree.
    return c.owned ? c.owned.get() : c.target;
}

// A reference may lead back to an object that encloses it, so code that walks the tree through
// GetChild needs this to avoid going round forever. An index out of range gives false.
bool XFileData::IsReference(size_t index) const
{
    return index < children_.size() && !children_[index].owned;
}

const XFileData* XFileEnum::GetChild(size_t index) const
{
    return index < objects_.size() ? objects_[index].get() : nullptr;
}

XFile::XFile() = default;
XFile::~XFile() = default;

namespace {

// Reads the 16-byte header: "xof ", version, form, float size.
bool ReadHeader(const uint8_t* data, size_t size, bool* binary, bool* doubles, std::string* error)
{
    // The size test comes first, because every comparison below reads from these 16 bytes.
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        *error = "not an X file";
        return false;
    }
    if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0) {
        *error = "unsupported X file version";
        return false;
    }
    // Tested before the form so that it gets its own message. Turning "bzip" away here also lets a
    // single 'b' stand for the binary form below.
    if (std::memcmp(data + 8, "tzip", 4) == 0 || std::memcmp(data + 8, "bzip", 4) == 0) {
        *error = "compressed X files are not supported";
        return false;
    }
    if (std::memcmp(data + 8, "txt ", 4) != 0 && std::memcmp(data + 8, "bin ", 4) != 0) {
        *error = "unknown X file form";
        return false;
    }
    // Only these two spellings pass, and they already differ in their third character, 3 or 6. The
    // size matters only to binary float lists; numbers in text are read the same either way.
    if (std::memcmp(data + 12, "0032", 4) != 0 && std::memcmp(data + 12, "0064", 4) != 0) {
        *error = "unknown float size";
        return false;
    }
    *binary = data[8] == 'b';
    *doubles = data[12] == '0' && data[13] == '0' && data[14] == '6';
    return true;
}

}  // namespace

namespace {

// Parses a whole file against the known templates; `out` null takes
// template declarations only.
bool ParseFile(const std::vector<std::shared_ptr<const XTemplate>>& known, const void* data, size_t size,
               std::vector<std::shared_ptr<const XTemplate>>& declared, XFileEnum* out, std::string* error)
{
    std::string message;
    bool binary = false, doubles = false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The order protects each step: no header is read from null data, and the parser starts only
    // after ReadHeader has made sure of 16 bytes, so size - 16 cannot wrap.
    const bool ok = data && ReadHeader(bytes, size, &binary, &doubles, &message) &&
                    XFileParser(known, bytes + 16, size - 16, binary, doubles).Parse(declared, out, message);
    // `error` may be null and is written only on failure. Null data leaves no message behind,
    // hence the default.
    if (!ok && error)
        *error = message.empty() ? "not an X file" : message;
    return ok;
}

}  // namespace

// All or nothing: the new templates are collected apart and added only after the whole source has
// parsed. Names already known are not reported by the parser, so they are not added twice. A data
// object in the source is an error.
bool XFile::RegisterTemplates(const void* data, size_t size, std::string* error)
{
    std::vector<std::shared_ptr<const XTemplate>> declared;
    if (!ParseFile(templates_, data, size, declared, nullptr, error))
        return false;
    templates_.insert(templates_.end(), declared.begin(), declared.end());
    return true;
}

bool XFile::RegisterStandardTemplates(std::string* error)
{
    // The skin templates need Matrix4x4 from the first call, so the order is fixed. If the second
    // call fails, the standard templates stay registered.
    return RegisterTemplates(StandardTemplates(), std::strlen(StandardTemplates()), error) &&
           RegisterTemplates(SkinTemplates(), std::strlen(SkinTemplates()), error);
}

// Templates declared inside the file apply to that file alone: `declared` is dropped here and the
// XFile stays unchanged. The values and strings are copied into the result, so the input may be
// freed afterwards. On failure the partly built tree is destroyed and null is returned.
std::unique_ptr<XFileEnum> XFile::Load(const void* data, size_t size, std::string* error) const
{
    auto result = std::make_unique<XFileEnum>();
    std::vector<std::shared_ptr<const XTemplate>> declared;
    if (!ParseFile(templates_, data, size, declared, result.get(), error))
        return nullptr;
    return result;
}

}  // namespace plat
