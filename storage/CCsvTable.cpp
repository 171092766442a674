/*
 * Keeps a table as an ordered list of column names and two maps from name to values, one for
 * doubles and one for texts; a column index is first turned into its name and then looked up.
 * Reading turns the file's bytes into UTF-8 text, splits and checks the lines and fills the map
 * that the read flags choose. Writing takes the reverse path: rows are formatted into memory,
 * converted and then saved. Indexed and named access share the same lookups, and failures leave
 * their text in one member that later successes don't reset.
 */
#include "CCsvTable.h"

#include "platform/CLocale.h"
#include "platform/CodePage1252.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <iterator>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace
{
// Splits a line at every occurrence of the separator; each cell is cut to the longest that is
// read. An empty separator leaves the line one cell.
std::vector<std::string> SplitLine(const std::string& line, const std::string& separator)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;)
    {
        // An empty separator would be found at every position without moving on, so the loop would
        // never end; it is treated as not found.
        const size_t end = separator.empty() ? std::string::npos : line.find(separator, start);
        // A separator at the end of the line opens one more, empty cell: "1,2," gives "1", "2" and
        // "". An empty line gives one empty cell.
        const size_t length = (end == std::string::npos ? line.size() : end) - start;
        cells.push_back(line.substr(start, std::min(length, kCsvMaxCell)));
        if (end == std::string::npos)
            return cells;
        start = end + separator.size();
    }
}

// Like atof, in the C locale: text that is no number gives 0.0.
double ToDouble(const std::string& cell)
{
    // Reading stops at the first character that doesn't fit, so "1.5 Nm" gives 1.5 and "1,5" gives
    // 1.
    return strtod_l(cell.c_str(), nullptr, CCLocaleScope::Handle());
}

// A line without its line end; files from other systems may end lines in CR LF.
bool ReadLine(std::istream& in, std::string& line)
{
    // A last line without a line end still counts; this fails only when nothing is left to read.
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}
} // namespace

// ---- CCsvTableRange ----

CCsvTableRange::CCsvTableRange(const CCsvTable& table, int firstColumn, int lastColumn, int firstRow,
                               int lastRow)
    : m_iFirstColumn(std::min(firstColumn, lastColumn)), m_iLastColumn(std::max(firstColumn, lastColumn)),
      m_iFirstRow(std::min(firstRow, lastRow)), m_iLastRow(std::max(firstRow, lastRow)), m_table(table)
{
}

// ---- CCsvTable ----

CCsvTable::CCsvTable() = default;

CCsvTable::CCsvTable(DWORD readFlags) : dwReadFlags(readFlags) {}

// The result of the reading is dropped here, so a caller learns of a failure only from
// GetLastError.
CCsvTable::CCsvTable(const char* fileName)
{
    ReadFile(fileName);
}

// The flags are set before the body runs, because the reading already chooses between doubles and
// texts by them.
CCsvTable::CCsvTable(const char* fileName, DWORD readFlags) : dwReadFlags(readFlags)
{
    ReadFile(fileName);
}

// Copies the block with the source's flags and separator, so it reads and writes like its source.
// Limits outside the table are cut to it.
CCsvTable::CCsvTable(const CCsvTableRange& range) : dwReadFlags(range.m_table.dwReadFlags)
{
    const CCsvTable& source = range.m_table;
    m_strSeparator = source.m_strSeparator;
    const int firstColumn = std::max(range.m_iFirstColumn, 0);
    const int lastColumn = std::min(range.m_iLastColumn, source.GetColumnCount() - 1);
    const int firstRow = std::max(range.m_iFirstRow, 0);
    auto rowsOf = [&](const auto& values)
    {
        using Values = std::decay_t<decltype(values)>;
        // Cut for each column on its own, as columns may differ in length: rows 2 to 5 of a column
        // with four values give its values 2 and 3, and a column that ends before the first row
        // becomes empty.
        const int end = std::min(range.m_iLastRow + 1, static_cast<int>(values.size()));
        return firstRow < end ? Values(values.begin() + firstRow, values.begin() + end) : Values();
    };
    for (int c = firstColumn; c <= lastColumn; ++c)
    {
        const std::string& name = source.m_vecNames[static_cast<size_t>(c)];
        // Columns of the same name share one set of values, so a repeated name is taken over once.
        if (FindColumn(name.c_str()) >= 0)
            continue;
        AddName(name, source.m_vecTexts[static_cast<size_t>(c)]);
        if (auto it = source.m_mapDoubles.find(name); it != source.m_mapDoubles.end())
            m_mapDoubles[name] = rowsOf(it->second);
        if (auto it = source.m_mapStrings.find(name); it != source.m_mapStrings.end())
            m_mapStrings[name] = rowsOf(it->second);
    }
}

std::string CCsvTable::ErrorText(int code)
{
    // The position of a text is its code, so new texts belong at the end, together with a higher
    // limit in the check below.
    static const char* const kTexts[] = {
        "ERROR 0000: UNKNOWN ERROR",
        "ERROR 0001: An unknown error occurred in GetString()!",
        "ERROR 0002: An unknown error occurred in GetData()!",
        "ERROR 0003: GetString() was called while the dwReadFlags was not READ_AS_STRING.",
        "ERROR 0004: GetData() was called while the dwReadFlags was not RF_READ_AS_DOUBLE.",
        "ERROR 0005: Variable name not found!",
        "ERROR 0006: Filename name not found!",
        "ERROR 0007: File not found!",
        "ERROR 0008: The Number of Headers is different than the Number of Data Columns!",
    };
    return code >= 0 && code <= 8 ? kTexts[code] : kTexts[0];
}

// Gives false in every case, so that a caller can record the error and return in one statement.
bool CCsvTable::Fail(int code) const
{
    m_strLastError = ErrorText(code);
    return false;
}

bool CCsvTable::IsTextTable() const
{
    // Doubles win: a table is a text table only when the text flag stands without the double flag.
    // With both flags or neither it holds numbers.
    return (dwReadFlags & READ_AS_STRING) != 0 && (dwReadFlags & RF_READ_AS_DOUBLE) == 0;
}

// The one place that adds to both lists, which must keep the same length because they are read
// with the same index. The values are stored separately by the caller.
void CCsvTable::AddName(const std::string& name, const std::string& text)
{
    m_vecNames.push_back(name);
    m_vecTexts.push_back(text);
}

// ---- Files ----

bool CCsvTable::ReadFile(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    // Binary, so that the bytes arrive unchanged; line ends are dealt with when the lines are
    // split.
    std::ifstream file(name, std::ios::in | std::ios::binary);
    const std::string bytes = file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
    if (!file || file.bad())
    {
        // The present columns survive a file that can't be opened, as clearing is left to
        // ReadStream.
        m_strLastError = ErrorText(7) + "\nDetails: " + name;
        return false;
    }
    std::istringstream in(TextOfFileBytes(bytes));
    return ReadStream(in);
}

bool CCsvTable::ReadStream(std::istream& in)
{
    try
    {
        // The old columns go before the first line is read, so without the append flag a failed
        // read leaves an empty table, and with it the earlier columns remain.
        if ((dwReadFlags & RF_APPEND_COLUMNS) == 0)
            Clear();
        std::string line;
        if (!ReadLine(in, line))
            return true; // an empty file: no columns
        const std::vector<std::string> names = SplitLine(line, m_strSeparator);

        // Every data line is checked before anything is taken over, so a short line anywhere
        // leaves the table as it was.
        std::vector<std::vector<std::string>> rows;
        while (ReadLine(in, line))
        {
            // A blank line is no row; otherwise one at the end of the file would fail the cell
            // count of a table with several columns.
            if (line.empty())
                continue;
            rows.push_back(SplitLine(line, m_strSeparator));
            // The count must match exactly, so too many cells fail as well: under the names "a,b"
            // the line "1,2," has three cells and is refused.
            if (rows.back().size() != names.size())
                return Fail(8);
        }

        const bool text = IsTextTable();
        // The new columns start behind those already present: with two columns in the table, cell
        // 0 of each line belongs to column 2.
        const size_t first = m_vecNames.size();
        const size_t reserve = std::min(static_cast<size_t>(std::max(m_iReserve, 0)), rows.size());
        for (const std::string& name : names)
        {
            AddName(name, m_strDefaultColumnText);
            // The access by name also creates the entry, so a file with nothing but its name line
            // gives columns of 0 rows and not missing ones.
            if (text)
                m_mapStrings[name].reserve(reserve);
            else
                m_mapDoubles[name].reserve(reserve);
        }
        for (const auto& cells : rows)
            for (size_t i = 0; i < cells.size(); ++i)
            {
                const std::string& name = m_vecNames[first + i];
                if (text)
                    m_mapStrings[name].push_back(cells[i]);
                else
                    m_mapDoubles[name].push_back(ToDouble(cells[i]));
            }
        return true;
    }
    catch (const std::exception& e)
    {
        m_strLastError = e.what();
    }
    catch (...)
    {
        m_strLastError = ErrorText(0);
    }
    return false;
}

bool CCsvTable::WriteFile(const char* fileName, const char* separator)
{
    // The separator stays set after the call and also holds for later reads and writes of this
    // table.
    SetSeparator(separator);
    const std::string name = fileName ? fileName : "";
    std::ostringstream text;
    // The whole text is composed before the file is opened, because opening empties an existing
    // file.
    if (WriteStream(text))
    {
        const std::string bytes = FileBytesOf(text.view());
        std::ofstream out(name, std::ios::out | std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing writes out what is still buffered, so the check must follow it to notice a write
        // that fails late.
        out.close();
        if (out)
            return true;
    }
    m_strLastError = "File cannot be written!\nDetails: " + name;
    return false;
}

void CCsvTable::WriteCell(std::ostream& out, const std::string& name, int row) const
{
    const size_t r = static_cast<size_t>(row);
    if (IsTextTable())
    {
        auto it = m_mapStrings.find(name);
        if (it != m_mapStrings.end() && r < it->second.size())
            out << it->second[r];
        return;
    }
    // A column shorter than the others leaves its cell empty.
    auto it = m_mapDoubles.find(name);
    // The number of digits is the stream's own setting. WriteFile uses a fresh stream with the
    // standard six significant digits, so 1234.5678 is written as 1234.57.
    if (it != m_mapDoubles.end() && r < it->second.size())
        out << it->second[r];
}

// Writes the name line and then the rows. The limits must already lie within the columns, as the
// names are read without a check; a last row below the first leaves the name line alone.
void CCsvTable::WriteRows(std::ostream& out, int firstColumn, int lastColumn, int firstRow, int lastRow) const
{
    // A table without columns arrives here with last column -1 and writes nothing, not even a line
    // end.
    if (firstColumn > lastColumn)
        return;
    for (int c = firstColumn; c <= lastColumn; ++c)
        out << m_vecNames[static_cast<size_t>(c)] << (c < lastColumn ? m_strSeparator : "\n");
    for (int row = firstRow; row <= lastRow; ++row)
        for (int c = firstColumn; c <= lastColumn; ++c)
        {
            WriteCell(out, m_vecNames[static_cast<size_t>(c)], row);
            out << (c < lastColumn ? m_strSeparator : "\n");
        }
}

bool CCsvTable::WriteStream(std::ostream& out) const
{
    // The classic locale keeps decimal commas and digit grouping out of the numbers. The stream is
    // the caller's, so its own locale is put back afterwards.
    const std::locale previous = out.imbue(std::locale::classic());
    WriteRows(out, 0, GetColumnCount() - 1, 0, GetMaxRowCount() - 1);
    out.imbue(previous);
    return static_cast<bool>(out);
}

bool CCsvTable::WriteRange(std::ostream& out, const CCsvTableRange& range)
{
    const CCsvTable& table = range.m_table;
    const std::locale previous = out.imbue(std::locale::classic());
    // The range may reach beyond the table: columns -1 to 9 of a table with three columns write
    // columns 0 to 2.
    table.WriteRows(out, std::max(range.m_iFirstColumn, 0),
                    std::min(range.m_iLastColumn, table.GetColumnCount() - 1), std::max(range.m_iFirstRow, 0),
                    std::min(range.m_iLastRow, table.GetMaxRowCount() - 1));
    out.imbue(previous);
    return static_cast<bool>(out);
}

// ---- Columns ----

void CCsvTable::AddColumn(const char* name, const double* values, const int& count)
{
    // A null pointer or a count of zero or less adds an empty column rather than none.
    AddColumn(name,
              values && count > 0 ? std::vector<double>(values, values + count) : std::vector<double>());
}

void CCsvTable::AddColumn(const char* name, const char* const* texts, const int& count)
{
    std::vector<std::string> column;
    // A null array gives an empty column, while a null entry becomes an empty text so that the
    // following rows keep their positions.
    for (int i = 0; texts && i < count; ++i)
        column.emplace_back(texts[i] ? texts[i] : "");
    AddColumn(name, column);
}

void CCsvTable::AddColumn(const char* name, const std::vector<double>& values)
{
    const std::string key = name ? name : "";
    AddName(key, std::string());
    // Values already stored under this name stay as they are; the name is listed again and shows
    // them too.
    m_mapDoubles.emplace(key, values);
}

void CCsvTable::AddColumn(const char* name, const std::vector<std::string>& texts)
{
    const std::string key = name ? name : "";
    AddName(key, std::string());
    // Stored whatever the read flags say. In a number table such a column has its name but no
    // readable values: GetRowCount gives -1 and its cells are written empty.
    m_mapStrings.emplace(key, texts);
}

bool CCsvTable::AppendData(int column, double value)
{
    try
    {
        // A bad index, a negative one included, makes the checked access throw, which becomes
        // false and an error text. A column without doubles gets its list here.
        m_mapDoubles[m_vecNames.at(static_cast<size_t>(column))].push_back(value);
        return true;
    }
    catch (const std::exception& e)
    {
        m_strLastError = e.what();
    }
    return false;
}

bool CCsvTable::AppendData(const std::string& name, double value)
{
    const int column = FindColumn(name.c_str());
    return column < 0 ? Fail(5) : AppendData(column, value);
}

bool CCsvTable::AppendString(int column, const char* text)
{
    try
    {
        m_mapStrings[m_vecNames.at(static_cast<size_t>(column))].emplace_back(text ? text : "");
        return true;
    }
    catch (const std::exception& e)
    {
        m_strLastError = e.what();
    }
    return false;
}

bool CCsvTable::AppendString(const std::string& name, const char* text)
{
    const int column = FindColumn(name.c_str());
    return column < 0 ? Fail(5) : AppendString(column, text);
}

bool CCsvTable::SetData(int column, int row, double value)
{
    try
    {
        // Only replaces a value that exists. A row at or behind the end fails; AppendData is the
        // way to make a column longer.
        m_mapDoubles.at(m_vecNames.at(static_cast<size_t>(column))).at(static_cast<size_t>(row)) = value;
        return true;
    }
    catch (const std::exception& e)
    {
        m_strLastError = e.what();
    }
    return false;
}

bool CCsvTable::SetString(int column, int row, const char* text)
{
    try
    {
        // As in SetData, column and row must exist; a null text empties the cell.
        m_mapStrings.at(m_vecNames.at(static_cast<size_t>(column))).at(static_cast<size_t>(row)) =
            text ? text : "";
        return true;
    }
    catch (const std::exception& e)
    {
        m_strLastError = e.what();
    }
    return false;
}

const std::vector<double>* CCsvTable::DoubleColumn(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return nullptr;
    auto it = m_mapDoubles.find(m_vecNames[static_cast<size_t>(column)]);
    return it == m_mapDoubles.end() ? nullptr : &it->second;
}

const std::vector<std::string>* CCsvTable::TextColumn(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return nullptr;
    auto it = m_mapStrings.find(m_vecNames[static_cast<size_t>(column)]);
    return it == m_mapStrings.end() ? nullptr : &it->second;
}

double CCsvTable::GetData(int column, int row)
{
    if (IsTextTable())
    {
        Fail(4);
        return kCsvErrorValue;
    }
    try
    {
        const std::vector<double>* values = DoubleColumn(column);
        // A row outside the column throws and leaves the library's message as the error text,
        // while a missing column reports error 2.
        if (values)
            return values->at(static_cast<size_t>(row));
        Fail(2);
    }
    catch (const std::out_of_range& e)
    {
        m_strLastError = e.what();
    }
    catch (...)
    {
        Fail(2);
    }
    return kCsvErrorValue;
}

double CCsvTable::GetData(const std::string& name, int row)
{
    const int column = FindColumn(name.c_str());
    if (column < 0)
    {
        Fail(5);
        return kCsvErrorValue;
    }
    return GetData(column, row);
}

// Keeps failure apart from an empty cell: the result tells whether there is a cell, and the text
// is changed only on success.
bool CCsvTable::LookupString(int column, int row, std::string& text)
{
    if (!IsTextTable())
        return Fail(3);
    try
    {
        const std::vector<std::string>* values = TextColumn(column);
        if (!values)
            return Fail(1);
        text = values->at(static_cast<size_t>(row));
        return true;
    }
    catch (const std::out_of_range& e)
    {
        m_strLastError = e.what();
    }
    catch (...)
    {
        Fail(1);
    }
    return false;
}

std::string CCsvTable::GetString(int column, int row)
{
    std::string text;
    // An empty result can mean an empty cell or a failure; the form with a buffer tells them apart
    // by 0 and -1.
    return LookupString(column, row, text) ? text : std::string();
}

std::string CCsvTable::GetString(const std::string& name, int row)
{
    const int column = FindColumn(name.c_str());
    if (column < 0)
    {
        Fail(5);
        return std::string();
    }
    return GetString(column, row);
}

int CCsvTable::GetString(int column, int row, char* buffer, size_t size)
{
    std::string text;
    if (!LookupString(column, row, text))
        return -1;
    // Without a buffer or with size 0 only the length is given, so a caller can ask for it first.
    if (buffer && size > 0)
    {
        // One byte is kept for the closing NUL: "Torque" in a buffer of 4 bytes becomes "Tor" and
        // the result is still 6, so a result of at least the size means the text was cut.
        const size_t n = std::min(text.size(), size - 1);
        text.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

int CCsvTable::GetString(const std::string& name, int row, char* buffer, size_t size)
{
    const int column = FindColumn(name.c_str());
    return column < 0 ? (Fail(5), -1) : GetString(column, row, buffer, size);
}

// Gives the first exact match from start on, upper and lower case being different, or -1. It
// records no error, since a missing name is the expected answer when columns are merged or
// deleted.
int CCsvTable::FindColumn(const char* name, int start) const
{
    const std::string key = name ? name : "";
    for (int i = std::max(start, 0); i < GetColumnCount(); ++i)
        if (m_vecNames[static_cast<size_t>(i)] == key)
            return i;
    return -1;
}

int CCsvTable::FindColumnFrom(const char* name, int start)
{
    const int column = FindColumn(name, start);
    if (column < 0)
        Fail(6);
    return column;
}

// Counts only the kind of values that the flags choose; -1 means there is no such column, 0 that
// it is empty.
int CCsvTable::GetRowCount(int column) const
{
    if (IsTextTable())
    {
        const auto* values = TextColumn(column);
        return values ? static_cast<int>(values->size()) : -1;
    }
    const auto* values = DoubleColumn(column);
    return values ? static_cast<int>(values->size()) : -1;
}

int CCsvTable::GetRowCount(const std::string& name) const
{
    const int column = FindColumn(name.c_str());
    return column < 0 ? (Fail(5), -1) : GetRowCount(column);
}

int CCsvTable::GetMaxRowCount() const
{
    // Starting at 0 keeps the -1 of a column without values out of the result, so a table without
    // columns has 0 rows.
    int rows = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        rows = std::max(rows, GetRowCount(c));
    return rows;
}

std::string CCsvTable::GetColumnName(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_vecNames[static_cast<size_t>(index)] : std::string();
}

bool CCsvTable::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return false;
    // A copy, because the entry is erased next and the name is still needed for the values.
    const std::string name = m_vecNames[static_cast<size_t>(index)];
    m_vecNames.erase(m_vecNames.begin() + index);
    m_vecTexts.erase(m_vecTexts.begin() + index);
    // Another column of the same name still uses the values, so they go only with the last one.
    if (FindColumn(name.c_str()) < 0)
    {
        m_mapDoubles.erase(name);
        m_mapStrings.erase(name);
    }
    return true;
}

// Empties the values but keeps the column, its name and its place; any column of the same name is
// emptied with it.
bool CCsvTable::ClearColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    const std::string& name = m_vecNames[static_cast<size_t>(column)];
    if (auto it = m_mapDoubles.find(name); it != m_mapDoubles.end())
        it->second.clear();
    if (auto it = m_mapStrings.find(name); it != m_mapStrings.end())
        it->second.clear();
    return true;
}

// Drops columns and error text; flags and separator stay, so the table can be filled again in the
// same way.
void CCsvTable::Clear()
{
    m_vecNames.clear();
    m_vecTexts.clear();
    m_mapDoubles.clear();
    m_mapStrings.clear();
    m_strLastError.clear();
}

CCsvTable& CCsvTable::operator+=(const CCsvTable& other)
{
    if (&other == this)
        return *this;
    for (size_t c = 0; c < other.m_vecNames.size(); ++c)
    {
        const std::string& name = other.m_vecNames[c];
        // This also skips a name that the other table lists twice, after its first column was
        // added.
        if (FindColumn(name.c_str()) >= 0)
            continue;
        AddName(name, other.m_vecTexts[c]);
        // Both kinds are copied whatever the flags, and the lengths need not match; WriteCell
        // leaves the missing cells empty.
        if (auto it = other.m_mapDoubles.find(name); it != other.m_mapDoubles.end())
            m_mapDoubles[name] = it->second;
        if (auto it = other.m_mapStrings.find(name); it != other.m_mapStrings.end())
            m_mapStrings[name] = it->second;
    }
    return *this;
}

CCsvTable CCsvTable::OneColumn(const char* name, const std::vector<double>& values)
{
    // The flag must fit the kind of values, or GetData would refuse to read them; the text form
    // below sets its own for the same reason.
    CCsvTable table(RF_READ_AS_DOUBLE);
    table.AddColumn(name, values);
    return table;
}

CCsvTable CCsvTable::OneColumn(const char* name, const std::vector<std::string>& texts)
{
    CCsvTable table(READ_AS_STRING);
    table.AddColumn(name, texts);
    return table;
}
