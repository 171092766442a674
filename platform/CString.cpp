/*
 * Implements a byte string on std::string, together with two strict number parsers. Lengths and
 * indices count bytes, so one UTF-8 character may take several positions. Positions out of range
 * are clamped or ignored, or make a search return -1. Spans, trims and tokens share the IsIn test,
 * and the formatting methods all end in AppendFormatV, which like the parsers takes its locale
 * from CCLocaleScope.
 */
#include "CString.h"

#include "CLocale.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// strchr also finds the set's terminator, so without the '\0' test a NUL byte in the string would
// belong to every set.
bool IsIn(char ch, const char* set) { return set && ch != '\0' && std::strchr(set, ch) != nullptr; }

const char* kWhite = " \t\r\n\v\f";
} // namespace

CString::CString(const char* psz) : m_str(psz ? psz : "") {}

// Takes exactly length bytes, embedded NULs included, where the constructor above stops at the
// first NUL. A null pointer or a length below 1 gives an empty string.
CString::CString(const char* p, int length) : m_str(p && length > 0 ? std::string(p, length) : std::string()) {}

CString::CString(const unsigned char* p, int length)
    : CString(reinterpret_cast<const char*>(p), length)
{
}

CString::CString(char ch, int repeat) : m_str(repeat > 0 ? std::string(repeat, ch) : std::string()) {}

char CString::GetAt(int index) const
{
    // A '\0' result can mean an index out of range or a stored NUL byte.
    return index >= 0 && index < GetLength() ? m_str[index] : '\0';
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_str[index] = ch;
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // The limit for count depends on the clamped first, hence the order. On "abcde", Mid(3, 10)
    // gives "de" and Mid(-2, 3) gives "abc".
    first = Clamp(first, 0, GetLength());
    count = Clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(first, count));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
    count = Clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const char* charSet) const
{
    int i = 0;
    while (i < GetLength() && IsIn(m_str[i], charSet))
        ++i;
    return Left(i);
}

CString CString::SpanExcluding(const char* charSet) const
{
    int i = 0;
    while (i < GetLength() && !IsIn(m_str[i], charSet))
        ++i;
    return Left(i);
}

// start carries the position between calls and becomes -1 once no token is left. On ",a,,b" with
// "," the calls return "a" (start 3), "b" (start 6), then an empty string and -1. Runs of
// separators count as one, so no empty token is returned in between.
CString CString::Tokenize(const char* tokens, int& start) const
{
    if (start < 0 || start >= GetLength())
    {
        start = -1;
        return CString();
    }
    int i = start;
    while (i < GetLength() && IsIn(m_str[i], tokens))
        ++i;
    if (i >= GetLength())
    {
        start = -1;
        return CString();
    }
    int end = i;
    while (end < GetLength() && !IsIn(m_str[end], tokens))
        ++end;
    start = end + 1;
    return Mid(i, end - i);
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    auto pos = m_str.find(ch, start);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(std::string_view sub, int start) const
{
    // Unlike the search for a char, start may equal the length: an empty sub is found there.
    if (start < 0 || start > GetLength())
        return -1;
    auto pos = m_str.find(sub, start);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    auto pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* charSet) const
{
    for (int i = 0; i < GetLength(); ++i)
        if (IsIn(m_str[i], charSet))
            return i;
    return -1;
}

int CString::Replace(char oldCh, char newCh)
{
    int n = 0;
    for (char& c : m_str)
        if (c == oldCh)
        {
            c = newCh;
            ++n;
        }
    return n;
}

int CString::Replace(std::string_view oldStr, std::string_view newStr)
{
    // An empty oldStr would match at every position without advancing, and the loop would not end.
    if (oldStr.empty())
        return 0;
    int n = 0;
    std::string out;
    out.reserve(m_str.size());
    size_t pos = 0;
    for (;;)
    {
        size_t hit = m_str.find(oldStr, pos);
        if (hit == std::string::npos)
            break;
        // The result is built apart from m_str, so inserted text is not searched again: "a" to
        // "aa" turns "aba" into "aabaa" and returns 2. Views into this string also stay valid
        // until the swap.
        out.append(m_str, pos, hit - pos);
        out.append(newStr);
        pos = hit + oldStr.size();
        ++n;
    }
    if (n)
    {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    auto before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, char ch) { return Insert(index, std::string_view(&ch, 1)); }

int CString::Insert(int index, std::string_view sub)
{
    // A negative index inserts at the front and one past the end appends; std::string::insert
    // would throw there.
    m_str.insert(Clamp(index, 0, GetLength()), sub);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // An index outside the string deletes nothing, while a count that is too large is cut at the
    // end.
    if (index >= 0 && index < GetLength() && count > 0)
        m_str.erase(index, Clamp(count, 0, GetLength() - index));
    return GetLength();
}

// Trimming the right end first leaves fewer bytes for the erase on the left to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }
CString& CString::TrimLeft() { return TrimLeft(kWhite); }
CString& CString::TrimRight() { return TrimRight(kWhite); }

CString& CString::TrimLeft(char target)
{
    // A '\0' target makes an empty set, so nothing is trimmed.
    const char set[2] = {target, '\0'};
    return TrimLeft(set);
}

CString& CString::TrimRight(char target)
{
    const char set[2] = {target, '\0'};
    return TrimRight(set);
}

CString& CString::TrimLeft(const char* targets)
{
    size_t i = 0;
    while (i < m_str.size() && IsIn(m_str[i], targets))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    size_t n = m_str.size();
    while (n > 0 && IsIn(m_str[n - 1], targets))
        --n;
    m_str.resize(n);
    return *this;
}

// Changes ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters intact.
CString& CString::MakeUpper()
{
    for (char& c : m_str)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_str)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// Only shortens; a longer length does not pad.
void CString::Truncate(int length)
{
    if (length >= 0 && length < GetLength())
        m_str.resize(length);
}

void CString::Append(const void* data, int length)
{
    if (data && length > 0)
        m_str.append(static_cast<const char*>(data), length);
}

CString& CString::operator+=(const char* s)
{
    if (s)
        m_str += s;
    return *this;
}

int CString::Compare(std::string_view other) const
{
    int c = std::string_view(m_str).compare(other);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(std::string_view other) const
{
    size_t n = std::min(m_str.size(), other.size());
    for (size_t i = 0; i < n; ++i)
    {
        // The cast matters: tolower is undefined for negative values other than EOF, which bytes
        // above 127 would be where char is signed.
        int a = std::tolower(static_cast<unsigned char>(m_str[i]));
        int b = std::tolower(static_cast<unsigned char>(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common part is equal, so the shorter string sorts first: "ab" comes before "ABC".
    if (m_str.size() == other.size())
        return 0;
    return m_str.size() < other.size() ? -1 : 1;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

CString CString::Formatted(const char* format, ...)
{
    CString s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}

void CString::FormatV(const char* format, va_list args)
{
    // The old text goes before the arguments are read, so they must not point into this string.
    // AppendFormatV formats completely before it appends and has no such limit.
    m_str.clear();
    AppendFormatV(format, args);
}

void CString::AppendFormatV(const char* format, va_list args)
{
    CCLocaleScope cLocale;
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given; args must stay fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    // n leaves out the terminator, so up to 255 characters fit in small; from 256 on, the text is
    // formatted again into a buffer of the exact size.
    if (static_cast<size_t>(n) < sizeof small)
    {
        m_str.append(small, n);
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    m_str.append(big.data(), n);
}

// Bytes that are not valid UTF-8 become U+FFFD, so a round trip through QString may change them.
QString CString::ToQString() const { return QString::fromUtf8(m_str.data(), GetLength()); }

CString CString::FromQString(const QString& s)
{
    QByteArray utf8 = s.toUtf8();
    return CString(utf8.constData(), static_cast<int>(utf8.size()));
}

// Accepts the text only if a single number fills it, apart from blanks and tabs around it: "1.5 "
// passes, "1.5x" and "" fail. value is written on success only, so a default set by the caller
// survives a failure.
bool ParseDoubleC(std::string_view text, double& value)
{
    std::string s(text);
    const char* begin = s.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    // strtod_l sets errno on an error but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    double v = strtod_l(begin, &end, CCLocaleScope::Handle());
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = v;
    return true;
}

// Follows the rules of ParseDoubleC for integers. base is that of strtol: 16 reads "0x1F" as 31,
// and 0 picks the base from the prefix.
bool ParseLongC(std::string_view text, long& value, int base)
{
    std::string s(text);
    const char* begin = s.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol_l(begin, &end, base, CCLocaleScope::Handle());
    // Rejects text without digits and numbers that do not fit a long, which strtol_l would
    // otherwise return as the nearest limit.
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = v;
    return true;
}
