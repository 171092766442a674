#include "ParameterSetTextModeFile.h"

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

CTextModeReader::~CTextModeReader()
{
    Close();
}

bool CTextModeReader::Open(const CString& path)
{
    Close();
    m_bEnded = false;
    m_pFile = std::fopen(path.GetString(), "rb");
    return m_pFile != nullptr;
}

void CTextModeReader::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

int CTextModeReader::Next()
{
    if (!m_pFile || m_bEnded)
        return EOF;
    int c = std::getc(m_pFile);
    if (c == 0x1A || c == EOF)
    {
        m_bEnded = true;
        return EOF;
    }
    if (c == '\r')
    {
        const int after = std::getc(m_pFile);
        if (after == '\n')
            return '\n';
        if (after != EOF)
            std::ungetc(after, m_pFile);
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
