#pragma once
// The program's one string type: an 8-bit byte string. It carries embedded zero bytes, since
// the sensor's frames and the receive chain live in it; user-visible text in it is UTF-8.

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

class QString;
class QByteArray;

class CString
{
public:
    CString() = default;
    CString(const char* psz);
    CString(const char* p, int length);
    CString(const unsigned char* p, int length);
    CString(std::string_view sv) : m_str(sv) {}
    CString(std::string s) : m_str(std::move(s)) {}
    CString(char ch, int repeat = 1);

    // Length and element access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    const char* GetString() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    operator std::string_view() const { return m_str; }
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(m_str.data()); }

    // Substrings; out-of-range positions and counts are clamped as the callers expect.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    CString Tokenize(const char* tokens, int& start) const;

    // Searching; -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(std::string_view sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Editing; each returns the new length or a count as the framework's string did.
    int Replace(char oldCh, char newCh);
    int Replace(std::string_view oldStr, std::string_view newStr);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, std::string_view sub);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(const char* targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    void Truncate(int length);
    void Append(const void* data, int length);
    void AppendChar(char ch) { m_str.push_back(ch); }

    // Comparison: byte order; the NoCase variant folds ASCII letters only.
    int Compare(std::string_view other) const;
    int CompareNoCase(std::string_view other) const;

    // printf semantics, always in the C locale whatever the process locale says.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormatV(const char* format, va_list args);
    static CString Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // UTF-8 conversion to and from Qt.
    QString ToQString() const;
    static CString FromQString(const QString& s);

    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* s);
    CString& operator+=(char ch)
    {
        m_str.push_back(ch);
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
    friend CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == std::string_view(b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_str <=> b.m_str; }

private:
    std::string m_str;
};

// Number parsing in the C locale, the counterpart of Format: a decimal point, never a comma.
// The whole text (leading and trailing blanks aside) must be the number.
bool ParseDoubleC(std::string_view text, double& value);
bool ParseLongC(std::string_view text, long& value, int base = 10);
