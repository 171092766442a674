/*
 * Translates line ends and encoding between memory and disk. The writer converts each piece as it
 * is written and keeps the first error until the next open, so a caller can write many pieces and
 * check once at the close. The reader loads and decodes the whole file in its open, then serves
 * lines from memory with no file held open.
 */
#include "ParameterSetTextModeFile.h"
#include "platform/CodePage1252.h"

#include <cerrno>

CTextModeWriter::~CTextModeWriter()
{
    Close();
}

bool CTextModeWriter::Open(const CString& path)
{
    Close();
    m_bFailed = false;
    m_iError = 0;
    // Binary mode, because Write adds the CR itself; a text-mode stream on Windows would add a
    // second one.
    m_pFile = std::fopen(path.GetString(), "wb");
    if (!m_pFile)
        m_iError = errno ? errno : EIO;
    return m_pFile != nullptr;
}

void CTextModeWriter::Fail()
{
    if (!m_bFailed)
        m_iError = errno ? errno : EIO;
    m_bFailed = true;
}

bool CTextModeWriter::Write(std::string_view text)
{
    if (!m_pFile)
        return false;
    std::string disk;
    disk.reserve(text.size() + text.size() / 16);
    for (char c : FileBytesOf(text))
    {
        if (c == '\n')
            disk.push_back('\r');
        disk.push_back(c);
    }
    if (!m_bFailed && std::fwrite(disk.data(), 1, disk.size(), m_pFile) != disk.size())
        Fail();
    return !m_bFailed;
}

bool CTextModeWriter::Close()
{
    if (!m_pFile)
        return !m_bFailed;
    // Clears a stale errno, so that Fail records the close's own error, or EIO when none is set.
    errno = 0;
    if (std::fclose(m_pFile) != 0 && !m_bFailed)
        Fail();
    // The stream is gone after fclose even when that failed, so the pointer must not be used
    // again.
    m_pFile = nullptr;
    return !m_bFailed;
}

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
    m_text = TextOfFileBytes(text);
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
    // A last line without LF still counts: "a\nb" gives "a", "b" and then false, while an empty
    // line gives true with an empty text.
    for (; c != EOF && c != '\n'; c = Next())
        line.AppendChar(static_cast<char>(c));
    return true;
}
