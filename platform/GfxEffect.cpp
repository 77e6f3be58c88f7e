/*
 * Turns effect text into an object whose named parameters feed a mesh program chosen by numbers in
 * that text. CreateEffect reads the program line, parses the top level, and checks the declared
 * parameters, technique and entry function against what the chosen program takes. Function bodies
 * are skipped, not compiled, so the text only has to agree with the program's interface. The
 * effect then keeps its values as floats: setters change just that store, and BeginPass or
 * CommitChanges hands it to the program. Parameters, program ids and values share one index, the
 * order of declaration in the text.
 */
#include "platform/GfxEffect.h"

#include "platform/GfxVertexProgram.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string_view>
#include <vector>

namespace plat {

namespace {

// ---- Reading the text ------------------------------------------------------------

// Tokens of the effect language as far as the top level needs them:
// identifiers, numbers and single punctuation characters.
struct Token {
    enum Kind { End, Word, Number, Punct } kind = End;
    std::string text;
};

// Cuts the text into tokens on demand. It holds a view, so the text must outlive the lexer; tokens
// carry their own copies.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // False with a message when the text has something the language lacks.
    bool Next(Token* t, std::string* error)
    {
        // The skip reports only through the error string, so the string must be empty on entry: an
        // old message would make this call fail as well.
        SkipSpaceAndComments(error);
        if (!error->empty())
            return false;
        t->text.clear();
        // At the end this answers End on every further call, with empty text, so a caller may look
        // again without harm.
        if (pos_ >= text_.size()) {
            t->kind = Token::End;
            return true;
        }
        // Unsigned, so that bytes from 0x80 up compare as large values in the range checks below
        // instead of as negative ones.
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (IsWordStart(c)) {
            const size_t start = pos_;
            while (pos_ < text_.size() && IsWordPart(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            *t = {Token::Word, std::string(text_.substr(start, pos_ - start))};
            return true;
        }
        if (c >= '0' && c <= '9') {
            const size_t start = pos_;
            // Letters, underscores and dots stay in the number: "1.0f" and "0x10" are one token
            // each. The user of the token decides what is acceptable. A sign comes out as a
            // separate Punct.
            while (pos_ < text_.size() && (IsWordPart(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
                ++pos_;
            *t = {Token::Number, std::string(text_.substr(start, pos_ - start))};
            return true;
        }
        // Spaces, tabs and line ends were skipped above, so a control byte here is a stray one.
        // Inside comments such bytes pass, as the skip never looks at them.
        if (c < 0x20 || c >= 0x7F) {
            *error = "byte " + std::to_string(c) + " is not effect text";
            return false;
        }
        ++pos_;
        *t = {Token::Punct, std::string(1, static_cast<char>(c))};
        return true;
    }

private:
    static bool IsWordStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool IsWordPart(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

    void SkipSpaceAndComments(std::string* error)
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                // A line comment on the last line may lack its line end; it then runs to the end
                // of the text.
                const size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                const size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    *error = "a comment is not closed";
                    return;
                }
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// What the top level of a text declares.
struct ParsedEffect {
    std::vector<EffectParameterDesc> parameters;
    std::vector<std::string> functions;
    std::string technique, pass, target, entry;  // the first technique's first pass
    uint32_t techniques = 0;
};

// Matches the whole word, case included. On false the output type is left untouched.
bool TypeOf(const std::string& word, EffectValueType* type)
{
    static const struct {
        const char* name;
        EffectValueType type;
    } kTypes[] = {{"bool", EVT_BOOL}, {"float", EVT_FLOAT}, {"float4", EVT_FLOAT4}, {"float4x4", EVT_FLOAT4X4}};
    for (const auto& t : kTypes)
        if (word == t.name) {
            *type = t.type;
            return true;
        }
    return false;
}

// Recursive descent with one token of lookahead in tok_. Each rule starts with tok_ on its first
// token and, on success, leaves it on the token after its last, so rules can be chained with &&.
class Parser {
public:
    Parser(std::string_view text, ParsedEffect* out) : lex_(text), out_(out) {}

    // Empty on success, else the reason.
    std::string Run()
    {
        if (!Advance())
            return error_;
        // A successful TopLevel consumes at least one token, so the loop ends.
        while (tok_.kind != Token::End) {
            if (!TopLevel())
                return error_;
        }
        return {};
    }

private:
    bool Advance() { return lex_.Next(&tok_, &error_); }
    bool Fail(const std::string& why)
    {
        // The first reason stays, being the one nearest to the cause.
        if (error_.empty())
            error_ = why;
        return false;
    }
    bool IsPunct(char c) const { return tok_.kind == Token::Punct && tok_.text[0] == c; }
    bool Expect(char c)
    {
        if (!IsPunct(c))
            return Fail(std::string("'") + c + "' expected" + Near());
        return Advance();
    }
    bool Word(std::string* out)
    {
        if (tok_.kind != Token::Word)
            return Fail("a name expected" + Near());
        *out = tok_.text;
        return Advance();
    }
    std::string Near() const { return tok_.kind == Token::End ? " at the end" : " before '" + tok_.text + "'"; }

    // Skips a balanced block from its '{'.
    bool SkipBlock()
    {
        // tok_ must be on the '{' when this is called: the first round raises the depth to 1, and
        // the loop ends once the matching '}' has been passed. For "{ { } }" the depth goes 1, 2,
        // 1, 0. Braces in comments do not count, since the lexer drops them.
        int depth = 0;
        do {
            if (tok_.kind == Token::End)
                return Fail("a block is not closed");
            if (IsPunct('{'))
                ++depth;
            else if (IsPunct('}'))
                --depth;
            if (!Advance())
                return false;
        } while (depth > 0);
        return true;
    }

    bool TopLevel()
    {
        std::string first;
        if (!Word(&first))
            return false;
        // A struct's members are skipped unread, and its name is not recorded.
        if (first == "struct") {
            std::string name;
            return Word(&name) && IsPunct('{') && SkipBlock() && Expect(';');
        }
        if (first == "technique")
            return Technique();
        std::string name;
        if (!Word(&name))
            return false;
        // A function and a parameter both start with two words, as in "float4 name", so only the
        // token after them tells which it is. The first word is checked as a type just for
        // parameters; a function's return type may be any word.
        if (IsPunct('('))
            return Function(name);
        return Declaration(first, name);
    }

    bool Function(const std::string& name)
    {
        // Passes over the argument list and a possible return semantic. A ';' before the body
        // means a mere prototype, which is refused.
        while (!IsPunct('{')) {
            if (tok_.kind == Token::End || IsPunct(';'))
                return Fail("the function " + name + " has no body");
            if (!Advance())
                return false;
        }
        out_->functions.push_back(name);
        return SkipBlock();
    }

    bool Declaration(const std::string& typeName, const std::string& name)
    {
        EffectParameterDesc d;
        d.name = name;
        if (!TypeOf(typeName, &d.type))
            return Fail("unknown type '" + typeName + "' of '" + name + "'");
        if (IsPunct('[')) {
            if (!Advance())
                return false;
            // The size must be plain digits, at most four of them, so std::stoul can neither throw
            // nor overflow. "0x10", "1.0" and a named constant are all refused.
            if (tok_.kind != Token::Number || tok_.text.size() > 4 ||
                tok_.text.find_first_not_of("0123456789") != std::string::npos)
                return Fail("the array size of '" + name + "' is not a number of registers");
            d.count = static_cast<uint32_t>(std::stoul(tok_.text));
            // Zero is refused also because a count of 0 in the description stands for a parameter
            // that is no array.
            if (d.count == 0 || d.count > kEffectConstantRegisters)
                return Fail("the array size of '" + name + "' is out of range");
            if (!Advance() || !Expect(']'))
                return false;
        }
        // Unique names let Find and Match go by name alone. The set covers parameters only, not
        // functions or structs.
        if (!names_.insert(name).second)
            return Fail("'" + name + "' is declared twice");
        if (!IsPunct(';'))
            return Fail("'" + name + "' has a semantic, an annotation or an initial value");
        out_->parameters.push_back(d);
        return Advance();
    }

    bool Technique()
    {
        std::string name;
        if (!Word(&name) || !Expect('{'))
            return false;
        // Later techniques are still checked for syntax, but nothing of them except the count is
        // recorded.
        const bool first = out_->techniques++ == 0;
        if (first)
            out_->technique = name;
        // An unclosed technique does not loop forever: Word refuses the End token.
        while (!IsPunct('}')) {
            std::string word, pass;
            if (!Word(&word))
                return false;
            if (word != "pass")
                return Fail("'pass' expected in technique " + name);
            if (!Word(&pass) || !Expect('{'))
                return false;
            // A pass name is never empty, so an empty one in the output means that no pass has
            // been recorded yet.
            const bool firstPass = first && out_->pass.empty();
            if (firstPass)
                out_->pass = pass;
            if (!PassBody(firstPass))
                return false;
        }
        return Advance();
    }

    // "VertexShader = compile TARGET ENTRY();" and nothing else.
    bool PassBody(bool record)
    {
        while (!IsPunct('}')) {
            std::string state, compile, target, entry;
            // The shape is checked before the words, so "ZEnable = 1;" fails at the number, not
            // with the message below. The entry takes no arguments: '(' must be followed directly
            // by ')'.
            if (!Word(&state) || !Expect('=') || !Word(&compile) || !Word(&target) || !Word(&entry) || !Expect('(') ||
                !Expect(')') || !Expect(';'))
                return false;
            if (state != "VertexShader" || compile != "compile")
                return Fail("a pass may only set its vertex shader");
            // If the recorded pass sets its shader twice, the last one counts. An empty pass
            // leaves target and entry empty, which Match then refuses.
            if (record) {
                out_->target = target;
                out_->entry = entry;
            }
        }
        return Advance();
    }

    Lexer lex_;
    ParsedEffect* out_;
    std::set<std::string> names_;
    Token tok_;
    std::string error_;
};

// ---- The program line --------------------------------------------------------------

bool ReadNumber(std::string_view* s, const char* label, int base, uint32_t* out)
{
    const size_t n = std::strlen(label);
    if (s->compare(0, n, label) != 0)
        return false;
    s->remove_prefix(n);
    // When the digits reach the end of the line the search gives npos, and min turns that into the
    // remaining length.
    const size_t digits = std::min(s->find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789"), s->size());
    // Eight digits fit 32 bits in either base: at most ffffffff in hex and 99999999 in decimal. A
    // ninth digit is refused, not cut off.
    if (digits == 0 || digits > 8)
        return false;
    *out = static_cast<uint32_t>(std::stoul(std::string(s->substr(0, digits)), nullptr, base));
    s->remove_prefix(digits);
    return true;
}

// Finds the program line (at the start of a line) and reads its set.
std::string ReadProgramLine(std::string_view text, MeshProgramSet* set)
{
    size_t at = 0;
    const std::string_view marker = kEffectProgramLine;
    // The marker is compared only at offset 0 and right after each line end, so the same
    // characters further along a line do not match.
    while (at < text.size() && text.compare(at, marker.size(), marker) != 0) {
        const size_t next = text.find('\n', at);
        if (next == std::string_view::npos)
            return "no program line";
        at = next + 1;
    }
    // Reached when the text ends with a line end and no line matched.
    if (at >= text.size())
        return "no program line";
    std::string_view line = text.substr(at + marker.size());
    line = line.substr(0, std::min(line.find('\n'), line.size()));
    // Texts with CR LF line ends leave a '\r' here, which would otherwise count as trailing
    // characters.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Labels, single spaces and order are fixed, and nothing may follow. " options 0x1f weights 2
    // bones 20" gives 31, 2 and 20. On failure the set may be partly filled, so the caller must
    // not use it.
    if (!ReadNumber(&line, " options 0x", 16, &set->options) || !ReadNumber(&line, " weights ", 10, &set->weights) ||
        !ReadNumber(&line, " bones ", 10, &set->bones) || !line.empty())
        return "the program line is malformed";
    const std::string why = CheckMeshProgramSet(*set);
    return why.empty() ? std::string() : "the program line names no program: " + why;
}

const char* TypeName(EffectValueType t)
{
    switch (t) {
    case EVT_BOOL: return "bool";
    case EVT_FLOAT4: return "float4";
    case EVT_FLOAT4X4: return "float4x4";
    default: return "float";
    }
}

std::string Describe(const EffectParameterDesc& d)
{
    // The size appears only for arrays, so a message can tell "float4" from "float4[1]", which
    // Match treats as different.
    return std::string(TypeName(d.type)) + (d.count ? "[" + std::to_string(d.count) + "]" : "");
}

uint32_t Registers(const EffectParameterDesc& d)
{
    // A bool or float takes a whole register just as a float4 does, and a matrix takes four:
    // float4x4[20] needs 80, a single float 1.
    return (d.type == EVT_FLOAT4X4 ? 4u : 1u) * std::max(d.count, 1u);
}

// The text's declarations against the program's parameters; every
// mismatch is one message line.
std::string Match(const ParsedEffect& parsed, const MeshProgramSet& set, std::vector<MeshParameter>* ids)
{
    // Problems are collected rather than returned at the first one, so a single attempt shows them
    // all. Each message ends with a line end; the caller strips the last.
    std::string why;
    uint32_t registers = 0;
    for (const EffectParameterDesc& d : parsed.parameters)
        registers += Registers(d);
    if (registers > kEffectConstantRegisters)
        why += std::to_string(registers) + " constant registers are needed, vs_2_0 has " +
               std::to_string(kEffectConstantRegisters) + "\n";
    const std::vector<MeshParameterDesc> wanted = MeshProgramParameters(set);
    for (const EffectParameterDesc& d : parsed.parameters) {
        // Names are looked up, so the text may declare its parameters in any order, but type and
        // array size must agree exactly.
        const auto w = std::find_if(wanted.begin(), wanted.end(), [&](const auto& m) { return m.desc.name == d.name; });
        if (w == wanted.end())
            why += "'" + d.name + "' is not a parameter of this program\n";
        else if (w->desc.type != d.type || w->desc.count != d.count)
            why += "'" + d.name + "' is declared " + Describe(d) + ", the program takes " + Describe(w->desc) + "\n";
    }
    // The reverse check: a parameter the program takes but the text omits would have no values to
    // hand over.
    for (const MeshParameterDesc& m : wanted) {
        const auto d = std::find_if(parsed.parameters.begin(), parsed.parameters.end(),
                                    [&](const auto& p) { return p.name == m.desc.name; });
        if (d == parsed.parameters.end())
            why += "'" + m.desc.name + "' is not declared\n";
    }
    const bool entryFound =
        std::find(parsed.functions.begin(), parsed.functions.end(), parsed.entry) != parsed.functions.end();
    // The parser recorded only the first technique's first pass, so these names must come first in
    // the text; later ones are not considered.
    if (parsed.technique != "Technique00" || parsed.pass != "Pass00" || parsed.target != "vs_2_0" || !entryFound)
        why += "no technique Technique00 with a pass Pass00 compiling a function of the text for vs_2_0\n";
    // The program's table in the text's order.
    for (const EffectParameterDesc& d : parsed.parameters)
        for (const MeshParameterDesc& m : wanted)
            if (m.desc.name == d.name)
                ids->push_back(m.id);
    return why;
}

// ---- The effect --------------------------------------------------------------------

class EffectImpl final : public Counted<GfxEffect> {
public:
    EffectImpl(GfxDevice* device, GfxRef<MeshProgram> program, std::vector<EffectParameterDesc> parameters,
               std::vector<MeshParameter> ids)
        : device_(device), program_(std::move(program)), parameters_(std::move(parameters)), ids_(std::move(ids))
    {
        // The effect uses the device in BeginPass, so it holds a reference for its whole life and
        // returns it in the destructor.
        device_->AddRef();
        values_.resize(parameters_.size());
        // Every parameter starts as zeros, with room for all its elements; a count of 0 still gets
        // one. The sizes stay fixed from here on, and the setters clip to them.
        for (size_t i = 0; i < parameters_.size(); ++i)
            values_[i].assign(size_t{FloatsPerElement(parameters_[i].type)} * std::max(parameters_[i].count, 1u), 0.0f);
    }

    uint32_t GetParameterCount() override { return static_cast<uint32_t>(parameters_.size()); }

    bool GetParameterDesc(uint32_t index, EffectParameterDesc* desc) override
    {
        if (index >= parameters_.size() || !desc)
            return false;
        *desc = parameters_[index];
        return true;
    }

    EffectHandle GetParameterByName(const char* name) override
    {
        const int i = Find(name);
        // The handle is the stored name itself, valid as long as the effect. Since Find compares
        // text, not addresses, a plain name works as a handle too.
        return i < 0 ? nullptr : parameters_[size_t(i)].name.c_str();
    }

    // The parser refuses semantics on parameters, so there is none to find.
    EffectHandle GetParameterBySemantic(const char*) override { return nullptr; }

    bool GetFloats(EffectHandle handle, float* out, uint32_t count) override
    {
        const int i = Find(handle);
        // Asking for more floats than the parameter has fails and writes nothing, whereas the
        // setters clip a count that is too large.
        if (i < 0 || !out || count > values_[size_t(i)].size())
            return false;
        std::copy_n(values_[size_t(i)].begin(), count, out);
        return true;
    }

    Result SetBool(EffectHandle h, bool value) override
    {
        // The conversion gives exactly 1 or 0, so the integer path stores the same floats as
        // SetBoolArray would.
        const int32_t v = value;
        return SetIntArray(h, &v, 1);
    }
    Result SetBoolArray(EffectHandle h, const int32_t* values, uint32_t count) override
    {
        // Any nonzero value becomes 1: a 5 is stored as 1.0 here, but as 5.0 by SetIntArray.
        return Store(h, count, values, [](int32_t v) { return v != 0 ? 1.0f : 0.0f; });
    }
    Result SetFloat(EffectHandle h, float value) override { return SetFloatArray(h, &value, 1); }
    Result SetFloatArray(EffectHandle h, const float* values, uint32_t count) override
    {
        return Store(h, count, values, [](float v) { return v; });
    }
    Result SetInt(EffectHandle h, int32_t value) override { return SetIntArray(h, &value, 1); }
    Result SetIntArray(EffectHandle h, const int32_t* values, uint32_t count) override
    {
        return Store(h, count, values, [](int32_t v) { return static_cast<float>(v); });
    }
    Result SetMatrix(EffectHandle h, const Matrix* m) override { return SetMatrixArray(h, m, 1); }
    Result SetMatrixArray(EffectHandle h, const Matrix* m, uint32_t count) override
    {
        return StoreMatrices(h, m, count, false);
    }
    Result SetMatrixTranspose(EffectHandle h, const Matrix* m) override { return SetMatrixTransposeArray(h, m, 1); }
    Result SetMatrixTransposeArray(EffectHandle h, const Matrix* m, uint32_t count) override
    {
        return StoreMatrices(h, m, count, true);
    }
    // No mesh effect declares texts or textures.
    Result SetString(EffectHandle, const char*) override { return GFXERR_INVALIDCALL; }
    Result SetTexture(EffectHandle, GfxTexture*) override { return GFXERR_INVALIDCALL; }
    Result SetVector(EffectHandle h, const Vector4* v) override { return SetVectorArray(h, v, 1); }
    Result SetVectorArray(EffectHandle h, const Vector4* v, uint32_t count) override
    {
        // Each vector fills one element with as many of its components as the element has.
        const int i = Find(h);
        if (i < 0 || !v)
            return GFXERR_INVALIDCALL;
        const uint32_t per = FloatsPerElement(parameters_[size_t(i)].type);
        std::vector<float>& out = values_[size_t(i)];
        // Vectors beyond the parameter's elements are dropped. For float[10], three vectors store
        // their x into floats 0, 1 and 2; a matrix element takes four floats at its start and
        // keeps the others.
        const uint32_t elements = std::min<uint32_t>(count, static_cast<uint32_t>(out.size() / per));
        for (uint32_t e = 0; e < elements; ++e)
            std::copy_n(&v[e].x, std::min(per, 4u), out.begin() + e * per);
        return RESULT_OK;
    }

    Result Begin(uint32_t* passes, uint32_t) override
    {
        // There is one pass whatever the text declares, and the flags argument is ignored.
        if (passes)
            *passes = 1;
        begun_ = true;
        return RESULT_OK;
    }
    Result BeginPass(uint32_t pass) override
    {
        if (!begun_ || pass != 0)
            return GFXERR_INVALIDCALL;
        // Values set after this point wait in the store until CommitChanges or the next BeginPass,
        // so a change between two draws needs CommitChanges.
        Hand();
        return device_->SetVertexShader(program_.Get());
    }
    Result CommitChanges() override
    {
        Hand();
        return RESULT_OK;
    }
    // The vertex shader set by BeginPass stays set on the device; neither EndPass nor End removes
    // it.
    Result EndPass() override { return RESULT_OK; }
    Result End() override
    {
        begun_ = false;
        return RESULT_OK;
    }
    // The values live in the effect's own memory and the program was made without the device, so a
    // loss or reset leaves nothing to free or rebuild here.
    Result OnLostDevice() override { return RESULT_OK; }
    Result OnResetDevice() override { return RESULT_OK; }

private:
    ~EffectImpl() override { device_->Release(); }

    int Find(const char* name) const
    {
        if (!name)
            return -1;
        for (size_t i = 0; i < parameters_.size(); ++i)
            if (parameters_[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Numbers fill any parameter float by float.
    template <class T, class Convert>
    Result Store(EffectHandle h, uint32_t count, const T* values, Convert convert)
    {
        const int i = Find(h);
        if (i < 0 || !values)
            return GFXERR_INVALIDCALL;
        std::vector<float>& out = values_[size_t(i)];
        // The count is in floats, not elements, and the type is not checked: one float sent to a
        // float4 sets its first component and keeps the rest. Surplus values are dropped and the
        // call still succeeds.
        const size_t n = std::min<size_t>(count, out.size());
        for (size_t k = 0; k < n; ++k)
            out[k] = convert(values[k]);
        return RESULT_OK;
    }

    Result StoreMatrices(EffectHandle h, const Matrix* m, uint32_t count, bool transpose)
    {
        const int i = Find(h);
        // Unlike Store, this insists on a matrix parameter, as the layout below needs 16 floats
        // for each element.
        if (i < 0 || !m || parameters_[size_t(i)].type != EVT_FLOAT4X4)
            return GFXERR_INVALIDCALL;
        std::vector<float>& out = values_[size_t(i)];
        // Surplus matrices are dropped; a shorter count leaves the later elements as they were.
        const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(out.size() / 16));
        // Elements are stored row by row. In the second matrix, m[0][3] lands at 16 + 0 * 4 + 3 =
        // 19 as given, and at 16 + 3 * 4 + 0 = 28 when transposed.
        for (uint32_t e = 0; e < n; ++e)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    out[e * 16 + r * 4 + c] = transpose ? m[e].m[c][r] : m[e].m[r][c];
        return RESULT_OK;
    }

    // The program takes the current values.
    void Hand()
    {
        // Indexed by the program's parameter id, not by the text's order. Entries for parameters
        // this program does not take stay null.
        const float* table[MP_COUNT] = {};
        for (size_t i = 0; i < ids_.size(); ++i)
            table[ids_[i]] = values_[i].data();
        program_->Load(table);
    }

    GfxDevice* device_;
    GfxRef<MeshProgram> program_;
    std::vector<EffectParameterDesc> parameters_;
    std::vector<MeshParameter> ids_;  // the program's name of each parameter
    // One vector of floats for each parameter, in the order of parameters_ and ids_. Bools and
    // integers are kept as floats too.
    std::vector<std::vector<float>> values_;
    bool begun_ = false;
};

}  // namespace

Result CreateEffect(GfxDevice* device, const void* text, uint32_t length, GfxEffect** effect, std::string* messages)
{
    // Cleared before any check, so that every failure leaves the caller with null.
    if (effect)
        *effect = nullptr;
    const auto fail = [&](const std::string& why) {
        if (messages)
            *messages = why;
        return GFXERR_INVALIDCALL;
    };
    if (!device || !effect || (!text && length > 0))
        return fail("no device, text or effect to make");
    const char* chars = static_cast<const char*>(text);
    // The text ends at the length or at the first zero byte, whichever comes first. A counted
    // terminator therefore never reaches the lexer, which would refuse it. A null text with length
    // 0 becomes an empty view and fails just below.
    const std::string_view source(chars, length ? static_cast<size_t>(std::find(chars, chars + length, '\0') - chars) : 0);
    if (source.empty())
        return fail("the effect text is empty");
    MeshProgramSet set;
    // The program line is read first because its numbers decide which parameters Match will ask
    // for.
    const std::string lineError = ReadProgramLine(source, &set);
    if (!lineError.empty())
        return fail(lineError);
    ParsedEffect parsed;
    const std::string parseError = Parser(source, &parsed).Run();
    if (!parseError.empty())
        return fail(parseError);
    std::vector<MeshParameter> ids;
    std::string mismatch = Match(parsed, set, &ids);
    if (!mismatch.empty()) {
        mismatch.pop_back();  // the last line's end
        return fail(mismatch);
    }
    GfxRef<MeshProgram> program(CreateMeshProgram(set));
    if (!program)
        return fail("no program for the set");
    // The effect owns its parameter names and ids by now, so the caller's text need not outlive
    // this call.
    try {
        *effect = new EffectImpl(device, std::move(program), std::move(parsed.parameters), std::move(ids));
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    // Old messages are removed on success, so an empty string means there is nothing to report.
    if (messages)
        messages->clear();
    return RESULT_OK;
}

}  // namespace plat
