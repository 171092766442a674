#include "ParameterSetTextModeFile.h"
#include "ParameterSetTexts.h"

CTextModeWriter::~CTextModeWriter()
{
    Close();
}

bool CTextModeWriter::Open(const CString& path)
{
    Close();
    m_bFailed = false;
    m_pFile = std::fopen(path.GetString(), "wb");
    return m_pFile != nullptr;
}

bool CTextModeWriter::Write(std::string_view text)
{
    if (!m_pFile)
        return false;
    std::string disk;
    disk.reserve(text.size() + text.size() / 16);
    for (char c : text)
    {
        if (c == '\n')
            disk.push_back('\r');
        disk.push_back(c);
    }
    if (!m_bFailed && std::fwrite(disk.data(), 1, disk.size(), m_pFile) != disk.size())
        m_bFailed = true;
    return !m_bFailed;
}

bool CTextModeWriter::Close()
{
    if (!m_pFile)
        return !m_bFailed;
    if (std::fclose(m_pFile) != 0)
        m_bFailed = true;
    m_pFile = nullptr;
    return !m_bFailed;
}

namespace
{
bool IsValidUtf8(std::string_view text)
{
    std::u32string chars;
    return DecodeUtf8(text, chars);
}

void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Code page 1252: Latin-1 but for 0x80..0x9F; its five unused bytes keep their C1 code points.
std::string FromCodePage1252(std::string_view text)
{
    static const unsigned short kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text)
    {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}
} // namespace

CTextModeReader::~CTextModeReader()
{
    Close();
}

bool CTextModeReader::Open(const CString& path)
{
    Close();
    std::FILE* file = std::fopen(path.GetString(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    // Nothing behind a Ctrl-Z is read, so it does not decide the encoding either.
    if (const size_t end = text.find('\x1A'); end != std::string::npos)
        text.resize(end);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    m_text = IsValidUtf8(text) ? std::move(text) : FromCodePage1252(text);
    m_nPos = 0;
    m_bOpen = true;
    m_bEnded = false;
    return true;
}

void CTextModeReader::Close()
{
    m_text.clear();
    m_nPos = 0;
    m_bOpen = false;
}

int CTextModeReader::Next()
{
    if (!m_bOpen || m_bEnded || m_nPos >= m_text.size())
        return EOF;
    const int c = static_cast<unsigned char>(m_text[m_nPos++]);
    if (c == 0x1A)
    {
        m_bEnded = true;
        return EOF;
    }
    if (c == '\r' && m_nPos < m_text.size() && m_text[m_nPos] == '\n')
    {
        ++m_nPos;
        return '\n';
    }
    return c;
}

bool CTextModeReader::ReadString(CString& line)
{
    line.Empty();
    int c = Next();
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = Next())
        line.AppendChar(static_cast<char>(c));
    return true;
}
