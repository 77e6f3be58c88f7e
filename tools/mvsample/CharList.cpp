/*
 * Gathers the characters that texts in a source tree use and writes them out as one ordered list.
 * ScanProject walks the folders and picks a reader by file type: in C++ sources only the contents
 * of string literals count, while tables and sample texts are read whole. Both ways end in
 * Collect, which adds to the caller's set, so repeated scans pile up and duplicates vanish.
 * CharacterListText then merges such a set with the base characters, keyed by Shift-JIS code.
 */
#include "tools/mvsample/CharList.h"

#include "engine/file/KestaSjis.h"
#include "platform/PlatText.h"
#include "tools/common/GameFonts.h"
#include "tools/common/ToolFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace mvsample {
namespace {

// Gives the sequence length a lead byte announces, or 0 for a byte that cannot start one:
// continuation bytes (0x80 to 0xBF), 0xC0 and 0xC1, and 0xF5 upwards. 0xE3, for example, gives 3.
size_t Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// The non-ASCII characters of text[from, to).
void Collect(const std::string& text, size_t from, size_t to, std::set<std::string>* characters)
{
    for (size_t i = from; i < to;) {
        const size_t n = Utf8Length(static_cast<unsigned char>(text[i]));
        // A sequence that would run past `to` is treated like a bad byte. Moving on by one byte
        // lets the loop find the next valid lead.
        if (n == 0 || i + n > to) {
            ++i;  // not UTF-8: nothing a font could be asked for
            continue;
        }
        if (n > 1)
            characters->insert(text.substr(i, n));
        i += n;
    }
}

bool IsIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of a quoted literal starting at `open` (the quote), escapes
// honoured; text.size() when it does not end.
size_t QuotedEnd(const std::string& text, size_t open)
{
    const char quote = text[open];
    for (size_t i = open + 1; i < text.size(); ++i) {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // literal and an escaped line break does not either. A bare line break does end it, which
        // limits an unmatched quote to its own line.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == quote || text[i] == '\n')
            return i;
    }
    return text.size();
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    // The size test must come first, because the subtraction would wrap round for a string shorter
    // than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool IsSource(const std::string& file) { return EndsWith(file, ".cpp") || EndsWith(file, ".h"); }

bool ListFiles(const std::string& folder, std::vector<std::string>* files, std::string* error)
{
    DIR* d = opendir(folder.c_str());
    if (!d) {
        *error = folder + ": " + toolfiles::ErrnoText();
        return false;
    }
    std::vector<std::string> names;
    // All names are read and the folder closed before any subfolder is entered, so depth does not
    // use up open handles. Skipping names with a leading dot also leaves out "." and "..", which
    // would otherwise recurse without end.
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order; sorting makes the file list the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st;
        // An entry that cannot be examined is passed over, unlike a folder that cannot be opened,
        // which ends the whole walk with an error.
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!ListFiles(path, files, error))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            files->push_back(path);
        }
    }
    return true;
}

// Calls `visit` with the [from, to) range of each string literal's contents.
void ForEachLiteral(const std::string& source, const std::function<void(size_t from, size_t to)>& visit)
{
    // Each branch leaves `i` on the last character of what it consumed, and the loop's own step
    // then moves past it. Prefixes such as u8 need no branch for ordinary literals, since the
    // letters are passed over before the quote is met.
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            i = std::min(source.find('\n', i), source.size());
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 1;
        } else if (c == '\'') {
            // A digit separator (1'000) is no character literal.
            if (i > 0 && std::isdigit(static_cast<unsigned char>(source[i - 1])))
                continue;
            // Character literals are skipped whole; otherwise the quote in '"' would open a
            // string.
            i = QuotedEnd(source, i);
        } else if (c == '"' && i > 0 && source[i - 1] == 'R' && (i < 2 || !IsIdentifier(source[i - 2]) ||
                                                                   source[i - 2] == '8' || source[i - 2] == 'u' ||
                                                                   source[i - 2] == 'U' || source[i - 2] == 'L')) {
            const size_t paren = source.find('(', i);
            if (paren == std::string::npos)
                return;
            // A raw literal ends only at the bracket, its own delimiter and a quote: for
            // R"x(a"b)x" the text sought is )x" and the contents are a"b. Backslashes and quotes
            // inside have no meaning, so QuotedEnd cannot be used here.
            const std::string close = ")" + source.substr(i + 1, paren - i - 1) + "\"";
            const size_t end = source.find(close, paren);
            const size_t stop = end == std::string::npos ? source.size() : end;
            visit(paren + 1, stop);
            i = end == std::string::npos ? source.size() : end + close.size() - 1;
        } else if (c == '"') {
            const size_t end = QuotedEnd(source, i);
            visit(i + 1, end);
            i = end;
        }
    }
}

}  // namespace

void ScanLiterals(const std::string& source, std::set<std::string>* characters)
{
    ForEachLiteral(source, [&](size_t from, size_t to) { Collect(source, from, to, characters); });
}

std::vector<std::string> StringLiterals(const std::string& source)
{
    std::vector<std::string> literals;
    ForEachLiteral(source, [&](size_t from, size_t to) { literals.push_back(source.substr(from, to - from)); });
    return literals;
}

bool ListSources(const std::vector<std::string>& folders, std::vector<std::string>* files, std::string* error)
{
    // Listing into a separate vector leaves `files` untouched when a later folder fails.
    std::vector<std::string> all;
    for (const std::string& folder : folders)
        if (!ListFiles(folder, &all, error))
            return false;
    for (const std::string& file : all)
        if (IsSource(file))
            files->push_back(file);
    return true;
}

void ScanText(const std::string& text, std::set<std::string>* characters) { Collect(text, 0, text.size(), characters); }

std::string CharacterListText(const std::set<std::string>& extra)
{
    // Shift-JIS code -> the character in UTF-8.
    std::map<uint16_t, std::string> byCode;
    const std::string base = gamefonts::BaseCharacters();
    for (size_t i = 0; i < base.size();) {
        uint16_t code = 0;
        // The base characters are in Shift-JIS, one or two bytes each, so the loop advances by the
        // length the reader returns.
        const int n = Kesta::ReadSjisChar(base.c_str() + i, &code);
        byCode.emplace(code, plat::Cp932ToUtf8(base.substr(i, n)));
        i += n;
    }
    for (const std::string& c : extra) {
        std::string sjis;
        // Drops characters with no Shift-JIS form, and anything that does not come out as a single
        // one- or two-byte code.
        if (!toolfiles::ToSjis(c, &sjis) || sjis.empty() || sjis.size() > 2)
            continue;
        uint16_t code = 0;
        Kesta::ReadSjisChar(sjis.c_str(), &code);
        // emplace keeps an entry that is already there, so an extra character whose code the base
        // set holds is not listed twice.
        byCode.emplace(code, c);
    }
    std::string out;
    int column = 0;
    for (const auto& [code, c] : byCode) {
        out += c;
        // The count restarts after each full line, and the check after the loop closes only a
        // part-filled one: 130 characters give lines of 64, 64 and 2, while 128 give two lines and
        // no empty third.
        if (++column == 64) {
            out += '\n';
            column = 0;
        }
    }
    if (column)
        out += '\n';
    return out;
}

bool ScanProject(const std::vector<std::string>& sourceFolders, const std::string& textFolder,
                 std::set<std::string>* characters, std::string* error)
{
    std::vector<std::string> files;
    for (const std::string& folder : sourceFolders)
        if (!ListFiles(folder, &files, error))
            return false;
    toolfiles::Bytes bytes;
    for (const std::string& file : files) {
        const bool source = IsSource(file);
        // Tables the build turns into sources (item and unit texts).
        const bool table = EndsWith(file, ".tsv");
        if (!source && !table)
            continue;
        if (!toolfiles::ReadWholeFile(file, &bytes, error))
            return false;
        // Sources are narrowed to their literals so that comments add nothing; a table has no such
        // syntax, so all of its text counts.
        if (source)
            ScanLiterals(std::string(bytes.begin(), bytes.end()), characters);
        else
            ScanText(std::string(bytes.begin(), bytes.end()), characters);
    }
    struct stat st;
    // The text folder is optional: if it cannot be found, the characters from the sources stand as
    // the result.
    if (stat(textFolder.c_str(), &st) != 0)
        return true;
    // The list still holds the source files, which must not be read again as plain text. Files of
    // any extension count from here on.
    files.clear();
    if (!ListFiles(textFolder, &files, error))
        return false;
    for (const std::string& file : files) {
        if (!toolfiles::ReadWholeFile(file, &bytes, error))
            return false;
        ScanText(std::string(bytes.begin(), bytes.end()), characters);
    }
    return true;
}

}  // namespace mvsample
