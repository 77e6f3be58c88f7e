/*
 * Turns a character folder's setting.xml and old_setting.xml into picture records, with a format
 * mark pushed beside each. Each file goes from readFile through readText, which checks size and
 * nesting before parsing, to parseCharaSetting, which validates an image fully before its pictures
 * are loaded. Both files share the set of names, the running face number and the failure flag, so
 * the new format must be read first for its images to win over old ones of the same name. A
 * missing required element fails the whole reading, whereas an image with unusable values is only
 * reported and skipped.
 */
#include "game/adv/CharaSettingReader.h"

#include "engine/file/KestaFile.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// A required element that is missing: the whole registration is abandoned.
struct MissingElement {
    const char* element;
};

bool StartsWith(const char* text, std::size_t size, std::size_t at, const char* prefix)
{
    std::size_t n = std::strlen(prefix);
    // The length test comes first, so memcmp stays within the text when fewer than n bytes remain.
    return at + n <= size && std::memcmp(text + at, prefix, n) == 0;
}

// Index just past the first `end` at or after `at` (size when absent).
std::size_t SkipPast(const char* text, std::size_t size, std::size_t at, const char* end)
{
    std::size_t n = std::strlen(end);
    for (std::size_t i = at; i + n <= size; ++i) {
        if (std::memcmp(text + i, end, n) == 0) {
            return i + n;
        }
    }
    return size;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A document type declaration, skipped with its bracketed internal subset
// the way the parser skips it.
std::size_t SkipDoctype(const char* text, std::size_t size, std::size_t at)
{
    int brackets = 0;
    for (std::size_t i = at; i < size; ++i) {
        if (text[i] == '[') {
            ++brackets;
        } else if (text[i] == ']') {
            --brackets;
        } else if (text[i] == '>' && brackets == 0) {
            // Only a '>' outside the brackets ends the declaration: in "<!DOCTYPE talk [<!ELEMENT
            // a ANY>]>" the first one is met with brackets at 1 and passed over.
            return i + 1;
        }
    }
    return size;
}

// An opening tag from its '<': returns the index past its '>' and whether
// it closes itself. Quoted attribute values may hold '>'.
std::size_t SkipTag(const char* text, std::size_t size, std::size_t at, bool& selfClosing)
{
    char quote = 0;
    for (std::size_t i = at + 1; i < size; ++i) {
        char c = text[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = false;
    return size;
}

// Accepts a name or extension only without slash, backslash or "..", since it is joined straight
// onto the folder path. "a.b" passes, "a..b" does not.
bool SafeStem(const char* text)
{
    return !std::strchr(text, '/') && !std::strchr(text, '\\') && !std::strstr(text, "..");
}

}  // namespace

// Reads leading whitespace, one optional sign and then digits, stopping at the first other
// character: "12px" gives 12, and text without digits gives 0. Values outside the int32_t range
// are clamped to its nearest end.
int32_t ParseSettingNumber(const char* text, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // One above the largest int32_t, so that the magnitude of the smallest one, 2147483648, can
    // still be held before the sign is applied.
    const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at every digit keeps the product far inside 64 bits however long the number is.
        // "3000000000" stops at 2147483648 and is then clamped to 2147483647.
        value = std::min(limit, value * 10 + (text[i] - '0'));
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                                  std::min<int64_t>(std::numeric_limits<int32_t>::max(), value)));
}

// Scans the raw text without building a tree, because the parser recurses for nested elements and
// the depth has to be known before it runs. "<a><b/><c></c></a>" gives 2: a and c raise the depth,
// while the self-closing b is not counted.
int XmlElementDepth(const char* text, std::size_t size)
{
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            // The longer "<!" forms are tested before the plain one, which would end at the first
            // '>' even inside a comment or CDATA section. An unterminated construct moves i to
            // size and ends the scan.
            ++i;
        } else if (StartsWith(text, size, i, "<!--")) {
            i = SkipPast(text, size, i + 4, "-->");
        } else if (StartsWith(text, size, i, "<![CDATA[")) {
            i = SkipPast(text, size, i + 9, "]]>");
        } else if (StartsWith(text, size, i, "<?")) {
            i = SkipPast(text, size, i + 2, "?>");
        } else if (StartsWith(text, size, i, "<!DOCTYPE") && i + 9 < size && IsBlank(text[i + 9])) {
            i = SkipDoctype(text, size, i + 9);
        } else if (StartsWith(text, size, i, "<!")) {
            i = SkipPast(text, size, i + 2, ">");
        } else if (StartsWith(text, size, i, "</")) {
            // A stray closing tag cannot push the depth below zero and so hide later nesting.
            depth = std::max(0, depth - 1);
            i = SkipPast(text, size, i + 2, ">");
        } else {
            bool selfClosing = false;
            i = SkipTag(text, size, i, selfClosing);
            if (!selfClosing) {
                deepest = std::max(deepest, ++depth);
            }
        }
    }
    return deepest;
}

// Adds the separator that lets file names be appended directly: "chara/a" becomes "chara/a/". An
// empty folder stays empty, so its files do not turn into paths from the root.
std::string CharaFolderPath(const std::string& folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        return folder + "/";
    }
    return folder;
}

CharaSettingReader::CharaSettingReader(std::string folder, ImageLoader loader, Printer printLine)
    : m_folder(CharaFolderPath(folder)), m_loader(std::move(loader)), m_print(std::move(printLine))
{
}

bool CharaSettingReader::readAll()
{
    // File names relative to the character's folder, not data paths of
    // their own (the sample inventory lists them per folder).
    const std::string extension = ".xml";
    bool opened = readFile("setting" + extension, true);
    if (!m_failed) {
        // readFile stands on the left of || so that the old file is read even when the new one was
        // opened.
        opened = readFile("old_setting" + extension, false) || opened;
    }
    if (!opened && !m_failed) {
        m_print(m_folder + ": neither setting.xml nor old_setting.xml could be opened");
        m_failed = true;
    }
    return !m_failed;
}

// Returns whether the file could be opened, not whether it gave records: an oversized or malformed
// file also returns true, so readAll does not report it as missing.
bool CharaSettingReader::readFile(const std::string& fileName, bool isNewFormat)
{
    const std::string path = m_folder + fileName;
    KestaFileHandle* file = KestaFile::Open(path.c_str(), true);
    if (!file) {
        return false;
    }
    const uint32_t size = KestaFile::GetSize(file);
    // Checked before the buffer is allocated, so the reported size cannot cause a large
    // allocation.
    if (size > kMaxFileBytes) {
        KestaFile::Close(file);
        m_print(path + ": larger than 64 KiB, not read");
        return true;
    }
    std::vector<char> text(std::size_t{size} + 1, '\0');
    const uint32_t read = size ? KestaFile::Read(file, size, text.data()) : 0;
    KestaFile::Close(file);
    // After a short read only the bytes received are kept, plus the terminator the parser needs.
    text.resize(std::size_t{read} + 1);
    text.back() = '\0';
    readText(text, path, isNewFormat);
    return true;
}

void CharaSettingReader::readText(std::vector<char>& text, const std::string& path, bool isNewFormat)
{
    if (text.empty() || text.back() != '\0') {
        text.push_back('\0');
    }
    // The terminator is not counted, so a text of exactly kMaxFileBytes still passes.
    if (text.size() - 1 > kMaxFileBytes) {
        m_print(path + ": larger than 64 KiB, not read");
        return;
    }
    if (XmlElementDepth(text.data(), text.size() - 1) > kMaxDepth) {
        m_print(path + ": elements nested deeper than 32, not read");
        return;
    }
    rapidxml::xml_document<char> document;
    try {
        // Parsing works in place: it writes into text, and the nodes point into that buffer, so
        // text must stay alive and unresized while document is used.
        document.parse<0>(text.data());
    } catch (const rapidxml::parse_error& error) {
        const auto offset = static_cast<unsigned>(error.where<char>() - text.data());
        char line[64];
        std::snprintf(line, sizeof line, "(%u byte pos): ", offset);
        m_print(path + line + error.what());
        return;
    }
    parseCharaSetting(document, isNewFormat, path);
}

namespace {

// Only an absent element throws, to be caught in parseCharaSetting. An empty one yields "", which
// RequiredNumber turns into 0.
const char* Required(rapidxml::xml_node<char>* image, const char* element)
{
    rapidxml::xml_node<char>* node = image->first_node(element);
    if (!node) {
        throw MissingElement{element};
    }
    return node->value();
}

int32_t RequiredNumber(rapidxml::xml_node<char>* image, const char* element)
{
    const char* text = Required(image, element);
    return ParseSettingNumber(text, std::strlen(text));
}

// Why an image's numbers cannot be drawn from, or null when they can.
const char* Unsound(const ICharaGraphicData& record)
{
    if (record.sideFaceNum < 1) {
        return "side_face_num below 1";
    }
    if (record.width < 0 || record.height < 0) {
        return "negative width or height";
    }
    if (record.faceNum < 0) {
        return "negative face_num";
    }
    return nullptr;
}

}  // namespace

void CharaSettingReader::parseCharaSetting(rapidxml::xml_document<char>& document, bool isNewFormat,
                                           const std::string& path)
{
    rapidxml::xml_node<char>* talk = document.first_node("talk");
    if (!talk) {
        m_print(path + ": no talk element");
        return;
    }
    rapidxml::xml_node<char>* first = talk->first_node("image");
    try {
        // Walks siblings of every name so that foreign elements are reported; those before the
        // first image are passed over silently.
        for (rapidxml::xml_node<char>* image = first; image; image = image->next_sibling()) {
            if (std::strcmp(image->name(), "image") != 0) {
                m_print(path + ": element " + image->name() + " is not an image, skipped");
                continue;
            }
            const std::string name = Required(image, "name");
            // Covers both files. A repeated name is dropped before its other elements are read, so
            // it cannot fail the reading or move the face counter.
            if (m_names.count(name)) {
                continue;
            }
            const std::string ext = Required(image, "ext");
            std::shared_ptr<ICharaGraphicData> record;
            stNewFormatCharaGraphicData* fresh = nullptr;
            if (isNewFormat) {
                auto made = std::make_shared<stNewFormatCharaGraphicData>();
                fresh = made.get();
                record = made;
            } else {
                record = std::make_shared<stOldFormatCharaGraphicData>();
            }
            record->width = RequiredNumber(image, "width");
            record->height = RequiredNumber(image, "height");
            record->centerX = RequiredNumber(image, "center_x");
            record->sideFaceNum = RequiredNumber(image, "side_face_num");
            record->faceNum = RequiredNumber(image, "face_num");
            if (rapidxml::xml_node<char>* start = image->first_node("face_start_num")) {
                record->faceStartNum = ParseSettingNumber(start->value(), start->value_size());
            } else {
                // Without an explicit start, faces continue after the last accepted image: one
                // starting at 8 with 4 faces makes the next start at 12.
                record->faceStartNum = m_faceCounter;
            }
            if (fresh) {
                fresh->faceX = RequiredNumber(image, "face_x");
                fresh->faceY = RequiredNumber(image, "face_y");
                fresh->faceWidth = RequiredNumber(image, "face_width");
                fresh->faceHeight = RequiredNumber(image, "face_height");
                if (fresh->faceWidth < 0 || fresh->faceHeight < 0) {
                    m_print(path + ": image " + name + ": negative face size, skipped");
                    continue;
                }
            }
            // A face_num of 0 is accepted; such a record covers no face and leaves the following
            // start at its own.
            if (const char* why = Unsound(*record)) {
                m_print(path + ": image " + name + ": " + why + ", skipped");
                continue;
            }
            if (!SafeStem(name.c_str()) || !SafeStem(ext.c_str())) {
                m_print(path + ": image " + name + ": a name or extension leaving the folder, skipped");
                continue;
            }
            // Loading waits until all checks have passed, so a skipped image loads nothing. Name
            // "a" with extension "png" loads "a_template.png" and "a_face.png" in the new format,
            // "a.png" in the old.
            if (fresh) {
                fresh->image = m_loader(m_folder + name + "_template." + ext);
                fresh->faceImage = m_loader(m_folder + name + "_face." + ext);
            } else {
                record->image = m_loader(m_folder + name + "." + ext);
            }
            // Summed in 64 bits because a start near the int32_t maximum plus the face count could
            // overflow.
            const int64_t next = int64_t{record->faceStartNum} + record->faceNum;
            m_faceCounter = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
            m_records.push_back(record);
            m_formats.push_back(isNewFormat ? CHARA_FORMAT_NEW : CHARA_FORMAT_OLD);
            // Entered only on acceptance, so a later image may still use the name of a skipped
            // one.
            m_names.insert(name);
        }
    } catch (const MissingElement& missing) {
        m_print(path + ": an image lacks the required element " + missing.element);
        // Records accepted before this point stay in m_records; the flag makes readAll return
        // false and keeps it from going on to the old file.
        m_failed = true;
    }
}
