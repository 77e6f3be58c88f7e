// Reads a talk character's setting files ("setting.xml", new format, then
// "old_setting.xml", old format) into picture records. Images are loaded
// through the caller's loader; names read from the first file win.
#pragma once

#include "game/adv/CharaGraphicData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rapidxml {
template <class Ch>
class xml_document;
}

class CharaSettingReader {
public:
    // Setting files are tiny; anything bigger or deeper is refused unread
    // (the XML parser recurses once per nesting level).
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr int kMaxDepth = 32;

    using ImageLoader = std::function<CTexture*(const std::string& path)>;
    // `printLine` receives each complaint without its line end.
    using Printer = std::function<void(const std::string& line)>;

    CharaSettingReader(std::string folder, ImageLoader loader, Printer printLine);

    // Reads both files of the folder. False (with a printed line) when
    // neither could be opened or a required element is missing: the
    // character is then not to be registered.
    bool readAll();
    // Reads one file through the engine's file API; false when it cannot be
    // opened. A parse error is printed and leaves the records read so far.
    bool readFile(const std::string& fileName, bool isNewFormat);
    // Parses a text (its last byte must be zero) in place.
    void readText(std::vector<char>& text, const std::string& path, bool isNewFormat);
    // Reads the images of one parsed document.
    void parseCharaSetting(rapidxml::xml_document<char>& document, bool isNewFormat, const std::string& path);

    const std::string& folder() const { return m_folder; }
    const std::vector<std::shared_ptr<ICharaGraphicData>>& records() const { return m_records; }
    const std::vector<int32_t>& formats() const { return m_formats; }
    bool failed() const { return m_failed; }

private:
    std::string m_folder;
    ImageLoader m_loader;
    Printer m_print;
    int32_t m_faceCounter = 0;
    std::set<std::string> m_names;
    std::vector<std::shared_ptr<ICharaGraphicData>> m_records;
    std::vector<int32_t> m_formats;
    bool m_failed = false;
};

// A number as the setting files write it: leading blanks, an optional sign,
// then digits up to the first other character (kept in the int range); 0
// when there are no digits.
int32_t ParseSettingNumber(const char* text, std::size_t size);

// The deepest element nesting of an XML text, counted the way the parser
// walks it (comments, sections, declarations and quoted values skipped).
int XmlElementDepth(const char* text, std::size_t size);

// "<folder>/" unless the folder is empty or already ends in a separator.
std::string CharaFolderPath(const std::string& folder);
