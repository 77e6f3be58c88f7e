// Writes X files in text or binary form, for the model tool and the tests.
// The caller gives the values of each data object in member order, with the
// separator text puts after each (';' ends a member, ',' parts array
// elements); the binary form packs runs of integers and of floats into
// lists and leaves the separators out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class XFileWriter {
public:
    enum class Form { Text, Binary, Binary64 };
    explicit XFileWriter(Form form);

    // A template declaration, as text members: "DWORD n; array FLOAT v[n];".
    // Only the text form keeps declarations; binary files use the
    // registered templates.
    void Template(const std::string& name, const std::string& guid, const std::string& body);
    void Begin(const std::string& templateName, const std::string& name = std::string());
    void End();
    void Int(int64_t value, char separator = ';');
    void Float(double value, char separator = ';');
    void String(const std::string& value, char separator = ';');
    void Reference(const std::string& name);
    // Separator text only, e.g. the ';' closing an array of structures.
    void Separator(char separator);

    std::vector<uint8_t> Finish();

private:
    void Flush();
    void Token(uint16_t code);
    void U32(uint32_t v);
    void Bytes(const std::string& text);
    void Indent();

    Form form_;
    std::vector<uint8_t> out_;
    std::string text_;
    int depth_ = 0;
    bool lineOpen_ = false;
    std::vector<uint32_t> ints_;
    std::vector<double> floats_;
};

}  // namespace plat
