#pragma once
// A table of named columns read from and written to a separated text file: the first line names
// the columns, every further line holds one value per column. The columns hold either doubles or
// texts, chosen for the whole table by its read flags. Numbers are written and read in the C
// locale whatever the user's locale says. Files are code page 1252, as spreadsheets take them;
// the table's texts and the streams are UTF-8.
//
// Failures never throw: the result says so (false, -1 or kCsvErrorValue) and the text stays in
// GetLastError until the next failure or Clear.

#include "platform/WinTypes.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Read flags.
constexpr DWORD RF_READ_AS_DOUBLE = 1;
constexpr DWORD READ_AS_STRING = 2;
// Reading keeps the present columns and appends the file's behind them.
constexpr DWORD RF_APPEND_COLUMNS = 4;

// What GetData gives when it fails.
constexpr double kCsvErrorValue = 1.2345678909876544e18;
// The longest cell that is read; the rest of a longer cell is dropped.
constexpr size_t kCsvMaxCell = 1023;

class CCsvTable;

// A block of a table: columns and rows from first to last, either pair given in either order.
class CCsvTableRange
{
public:
    CCsvTableRange(const CCsvTable& table, int firstColumn, int lastColumn, int firstRow, int lastRow);

    int m_iFirstColumn;
    int m_iLastColumn;
    int m_iFirstRow;
    int m_iLastRow;
    const CCsvTable& m_table;
};

class CCsvTable
{
public:
    CCsvTable();
    explicit CCsvTable(DWORD readFlags);
    explicit CCsvTable(const char* fileName);
    CCsvTable(const char* fileName, DWORD readFlags);
    explicit CCsvTable(const CCsvTableRange& range);
    CCsvTable(const CCsvTable&) = default;
    CCsvTable& operator=(const CCsvTable&) = default;
    ~CCsvTable() = default;

    bool ReadFile(const char* fileName);
    bool ReadStream(std::istream& in);
    bool WriteFile(const char* fileName, const char* separator);
    bool WriteStream(std::ostream& out) const;
    // The block of the range's table, in that table's separator.
    static bool WriteRange(std::ostream& out, const CCsvTableRange& range);
    void SetSeparator(const char* separator) { m_strSeparator = separator ? separator : ""; }
    const std::string& GetSeparator() const { return m_strSeparator; }

    void AddColumn(const char* name, const double* values, const int& count);
    void AddColumn(const char* name, const char* const* texts, const int& count);
    void AddColumn(const char* name, const std::vector<double>& values);
    void AddColumn(const char* name, const std::vector<std::string>& texts);
    bool AppendData(int column, double value);
    bool AppendData(const std::string& name, double value);
    bool AppendString(int column, const char* text);
    bool AppendString(const std::string& name, const char* text);
    bool SetData(int column, int row, double value);
    bool SetString(int column, int row, const char* text);

    double GetData(int column, int row);
    double GetData(const std::string& name, int row);
    // Copies the text, cut to fit and NUL-ended, into a buffer of size bytes; the text's length,
    // -1 on failure.
    int GetString(int column, int row, char* buffer, size_t size);
    int GetString(const std::string& name, int row, char* buffer, size_t size);
    std::string GetString(int column, int row);
    std::string GetString(const std::string& name, int row);

    int FindColumn(const char* name, int start = 0) const;
    // As FindColumn, and error 6 when the name is missing.
    int FindColumnFrom(const char* name, int start = 0);
    int GetColumnCount() const { return static_cast<int>(m_vecNames.size()); }
    int GetRowCount(int column) const;
    int GetRowCount(const std::string& name) const;
    int GetMaxRowCount() const;
    std::string GetColumnName(int index) const;

    bool DeleteColumn(int index);
    bool ClearColumn(int column);
    void Clear();

    // The other table's columns behind the own ones; a name already present keeps its values.
    CCsvTable& operator+=(const CCsvTable& other);
    static CCsvTable OneColumn(const char* name, const std::vector<double>& values);
    static CCsvTable OneColumn(const char* name, const std::vector<std::string>& texts);

    const std::string& GetLastError() const { return m_strLastError; }
    static std::string ErrorText(int code);

    DWORD dwReadFlags = RF_READ_AS_DOUBLE;

private:
    bool IsTextTable() const;
    // The values of a column among the doubles or the texts; null when the index or the column
    // is missing.
    const std::vector<double>* DoubleColumn(int column) const;
    const std::vector<std::string>* TextColumn(int column) const;
    bool LookupString(int column, int row, std::string& text);
    bool Fail(int code) const;
    void AddName(const std::string& name, const std::string& text);
    void WriteCell(std::ostream& out, const std::string& name, int row) const;
    void WriteRows(std::ostream& out, int firstColumn, int lastColumn, int firstRow, int lastRow) const;

    std::string m_strSeparator = ",";
    int m_iReserve = 0xFFFF;
    std::string m_strDefaultColumnText;
    // Lookups that only read the table still report their failure.
    mutable std::string m_strLastError;
    std::vector<std::string> m_vecNames;
    std::vector<std::string> m_vecTexts;
    std::map<std::string, std::vector<std::string>> m_mapStrings;
    std::map<std::string, std::vector<double>> m_mapDoubles;
};
