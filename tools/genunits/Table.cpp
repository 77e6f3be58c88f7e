/*
 * Loads a tab-separated table into memory and hands out its cells as checked text or numbers, with
 * helpers for writing generated C++ files. The constructor settles the shape of every row, so the
 * accessors only look up a column by name and test the content of one cell. Failures surface as
 * TableError; those tied to a row go through Fail, which uses the line number stored with it.
 */
#include "Table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace genunits {

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // At the last cell tab is npos, and npos - start is still at least the remaining length,
        // so substr takes the rest. A line "a", tab, tab, "b" gives "a", "" and "b".
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

std::string Where(const std::string& path, int line)
{
    return path + ":" + std::to_string(line) + ": ";
}

}  // namespace

Table::Table(const std::string& path, const std::vector<std::string>& columns, size_t optionalTail)
    : m_path(path), m_columns(columns)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TableError(path + ": cannot be read");
    std::string line;
    int number = 0;
    bool haveHeader = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skipped lines have already been counted, so reported numbers match the file. A data row
        // whose first cell starts with '#' is skipped too.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (!haveHeader) {
            if (cells != columns)
                throw TableError(Where(path, number) + "the header does not name the expected columns");
            haveHeader = true;
            continue;
        }
        // With 13 columns and an optional tail of 2, rows of 11 to 13 cells pass. Adding the tail
        // on the left avoids an unsigned subtraction that could wrap.
        if (cells.size() > columns.size() || cells.size() + optionalTail < columns.size())
            throw TableError(Where(path, number) + "expected " + std::to_string(columns.size()) +
                             " cells, found " + std::to_string(cells.size()));
        // Pads the omitted tail with empty cells, so any index from Column is valid for the row.
        cells.resize(columns.size());
        m_rows.push_back({number, std::move(cells)});
    }
    if (!haveHeader)
        throw TableError(path + ": no header line");
}

size_t Table::Column(const std::string& column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == column)
            return i;
    throw TableError(m_path + ": no column " + column);
}

const std::string& Table::Text(const TableRow& row, const std::string& column) const
{
    // The reference points into the row, so it lives only as long as the row's cells do.
    return row.cells[Column(column)];
}

const std::string& Table::Identifier(const TableRow& row, const std::string& column) const
{
    const std::string& cell = Text(row, column);
    if (!IsIdentifier(cell))
        Fail(row, column + " \"" + cell + "\" is not an identifier");
    return cell;
}

const std::string& Table::NonEmpty(const TableRow& row, const std::string& column) const
{
    const std::string& cell = Text(row, column);
    if (cell.empty())
        Fail(row, "the " + column + " is empty");
    return cell;
}

int32_t Table::Int(const TableRow& row, const std::string& column) const
{
    return IntOf(row, column, Text(row, column));
}

int32_t Table::IntOf(const TableRow& row, const std::string& column, const std::string& cell) const
{
    // strtoll would turn an empty cell into 0 with end at the terminator, which the test below
    // would accept.
    if (cell.empty())
        Fail(row, column + " is empty");
    // strtoll does not clear errno on success, so an old ERANGE would otherwise reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(cell.c_str(), &end, 10);
    // "12x" stops at the x and fails; 2147483648 fits long long but fails the upper bound.
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        Fail(row, column + " is not a 32-bit number: \"" + cell + "\"");
    return static_cast<int32_t>(value);
}

void Table::Fail(const TableRow& row, const std::string& what) const
{
    throw TableError(Where(m_path, row.line) + what);
}

std::string CppLiteral(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Quotes and backslashes get a backslash in front, so a"b becomes "a\"b"; other bytes pass
        // unchanged.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool IsIdentifier(const std::string& text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

void WriteIfChanged(const std::string& path, const std::string& content)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == content)
                return;
        }
    }
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        // Buffered output may fail only when flushed, so this check must come before the rename
        // replaces the old file.
        if (!out.flush())
            throw TableError(temp + ": cannot be written");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        throw TableError(path + ": cannot be replaced");
}

}  // namespace genunits
