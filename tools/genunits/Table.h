// Tab-separated data tables of the unit module (game/unit/data): a header
// line naming the columns, one row per line, '#' lines for comments. The
// generator reads them and reports any malformed cell with its file and line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace genunits {

// A table error, already formatted as "file:line: what".
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TableRow {
    int line = 0;
    std::vector<std::string> cells;
};

class Table {
public:
    // Reads `path`; its header must be exactly `columns`. The last
    // `optionalTail` columns may be left off a row (they read as empty).
    Table(const std::string& path, const std::vector<std::string>& columns, size_t optionalTail);

    const std::string& Path() const { return m_path; }
    const std::vector<TableRow>& Rows() const { return m_rows; }

    const std::string& Text(const TableRow& row, const std::string& column) const;
    // A cell that must name a C++ class (ASCII identifier).
    const std::string& Identifier(const TableRow& row, const std::string& column) const;
    // A cell that must not be empty.
    const std::string& NonEmpty(const TableRow& row, const std::string& column) const;
    // A whole decimal number inside int32, nothing else in the cell.
    int32_t Int(const TableRow& row, const std::string& column) const;
    // The same rule for a part of a cell (`text`), reported as `column`.
    int32_t IntOf(const TableRow& row, const std::string& column, const std::string& text) const;
    [[noreturn]] void Fail(const TableRow& row, const std::string& what) const;

private:
    size_t Column(const std::string& column) const;

    std::string m_path;
    std::vector<std::string> m_columns;
    std::vector<TableRow> m_rows;
};

// `text` as a C++ string literal (the texts are UTF-8; the compiler converts
// them to the game's execution character set).
std::string CppLiteral(const std::string& text);

// True for a C++ identifier of ASCII letters, digits and '_'.
bool IsIdentifier(const std::string& text);

// Writes `content` to `path` unless the file already holds exactly that, so
// an unchanged table does not rebuild what includes the output.
void WriteIfChanged(const std::string& path, const std::string& content);

}  // namespace genunits
