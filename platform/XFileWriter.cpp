/*
 * Builds an X file in memory. The text form appends to text_ as calls come in, with depth_ and
 * lineOpen_ tracking the indentation and whether the current line has content; the binary forms
 * append tokens to out_, which already holds the header. Binary numbers wait in ints_ or floats_
 * so that a run becomes one list, and Begin, End, String and Reference flush them first to keep
 * the file order. Finish adds whatever is pending to out_ and returns a copy, so it comes last.
 */
#include "platform/XFileWriter.h"

#include <cstdio>
#include <cstring>

namespace plat {

namespace {
// Record codes of the binary forms, each written as 16 bits. kName and kString are followed by a
// length and the bytes, the two lists by a count and the elements; the rest stand alone.
enum : uint16_t {
    kName = 1,
    kString = 2,
    kIntList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kComma = 19,
    kSemicolon = 20,
};
}  // namespace

XFileWriter::XFileWriter(Form form) : form_(form)
{
    const char* header = form == Form::Text ? "xof 0303txt 0032\n"
                         : form == Form::Binary ? "xof 0303bin 0032"
                                                : "xof 0303bin 0064";
    out_.assign(header, header + std::strlen(header));
}

void XFileWriter::Indent()
{
    if (!lineOpen_) {
        text_.append(static_cast<size_t>(depth_) * 1, ' ');
        lineOpen_ = true;
    }
}

void XFileWriter::Template(const std::string& name, const std::string& guid, const std::string& body)
{
    if (form_ == Form::Text)
        text_ += "template " + name + " {\n <" + guid + ">\n " + body + "\n}\n";
}

void XFileWriter::Begin(const std::string& templateName, const std::string& name)
{
    if (form_ == Form::Text) {
        if (lineOpen_)
            text_ += '\n';
        lineOpen_ = false;
        Indent();
        text_ += templateName + (name.empty() ? "" : " " + name) + " {\n";
        lineOpen_ = false;
        ++depth_;
        return;
    }
    Flush();
    Token(kName);
    Bytes(templateName);
    if (!name.empty()) {
        Token(kName);
        Bytes(name);
    }
    Token(kOBrace);
}

void XFileWriter::End()
{
    if (form_ == Form::Text) {
        if (lineOpen_)
            text_ += '\n';
        // Lower depth_ before Indent so the brace lines up with its opening line. Each End needs
        // an earlier Begin, since Indent casts depth_ to an unsigned count.
        --depth_;
        lineOpen_ = false;
        Indent();
        text_ += "}\n";
        lineOpen_ = false;
        return;
    }
    Flush();
    Token(kCBrace);
}

void XFileWriter::Int(int64_t value, char separator)
{
    if (form_ == Form::Text) {
        Indent();
        text_ += std::to_string(value);
        text_ += separator;
        return;
    }
    // At most one of ints_ and floats_ holds values at a time, so 1, 2, 0.5 becomes an integer
    // list of two and then a float list of one.
    if (!floats_.empty())
        Flush();
    ints_.push_back(static_cast<uint32_t>(value));
}

void XFileWriter::Float(double value, char separator)
{
    if (form_ == Form::Text) {
        Indent();
        char buf[40];
        std::snprintf(buf, sizeof(buf), "%.9g", value);
        text_ += buf;
        // "%.9g" prints 1.0 as "1", which gets ".0" to stay a float; "0.5" and "1e+10" stay as
        // they are, and the 'n' leaves "inf" and "nan" alone.
        if (!std::strpbrk(buf, ".eEn"))
            text_ += ".0";
        text_ += separator;
        return;
    }
    if (!ints_.empty())
        Flush();
    floats_.push_back(value);
}

void XFileWriter::String(const std::string& value, char separator)
{
    if (form_ == Form::Text) {
        Indent();
        text_ += '"' + value + '"';
        text_ += separator;
        return;
    }
    Flush();
    Token(kString);
    Bytes(value);
    // A string keeps its separator as a token, unlike the number lists.
    U32(separator == ',' ? kComma : kSemicolon);
}

void XFileWriter::Reference(const std::string& name)
{
    if (form_ == Form::Text) {
        Indent();
        text_ += "{ " + name + " }";
        return;
    }
    Flush();
    Token(kOBrace);
    Token(kName);
    Bytes(name);
    Token(kCBrace);
}

void XFileWriter::Separator(char separator)
{
    if (form_ == Form::Text) {
        Indent();
        text_ += separator;
    }
}

void XFileWriter::Flush()
{
    if (!ints_.empty()) {
        Token(kIntList);
        U32(static_cast<uint32_t>(ints_.size()));
        for (uint32_t v : ints_)
            U32(v);
        ints_.clear();
    }
    if (!floats_.empty()) {
        Token(kFloatList);
        U32(static_cast<uint32_t>(floats_.size()));
        for (double v : floats_) {
            if (form_ == Form::Binary64) {
                uint64_t bits = 0;
                std::memcpy(&bits, &v, 8);
                U32(static_cast<uint32_t>(bits));
                // Low word first, as U32 writes the low byte first: 1.0 has the bits
                // 0x3FF0000000000000 and gives 0, then 0x3FF00000.
                U32(static_cast<uint32_t>(bits >> 32));
            } else {
                const float f = static_cast<float>(v);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                U32(bits);
            }
        }
        floats_.clear();
    }
}

void XFileWriter::Token(uint16_t code)
{
    out_.push_back(static_cast<uint8_t>(code));
    out_.push_back(static_cast<uint8_t>(code >> 8));
}

void XFileWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void XFileWriter::Bytes(const std::string& text)
{
    U32(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
}

std::vector<uint8_t> XFileWriter::Finish()
{
    if (form_ == Form::Text) {
        if (lineOpen_)
            text_ += '\n';
        out_.insert(out_.end(), text_.begin(), text_.end());
        text_.clear();
    } else {
        Flush();
    }
    lineOpen_ = false;
    return out_;
}

}  // namespace plat
