#pragma once
// Text-mode files as the parameter-set file and its import log have them: what is written turns
// every LF into CR LF on disk, while a CR stays a CR; what is read turns CR LF back into LF and
// ends at a Ctrl-Z byte (0x1A). The bytes on disk are code page 1252; what is read is UTF-8 text,
// and the UTF-8 files of earlier builds still read as such.

#include "platform/CString.h"

#include <cstdio>
#include <string>
#include <string_view>

class CTextModeWriter
{
public:
    CTextModeWriter() = default;
    ~CTextModeWriter();
    CTextModeWriter(const CTextModeWriter&) = delete;
    CTextModeWriter& operator=(const CTextModeWriter&) = delete;

    // Creates the file or empties an existing one.
    bool Open(const CString& path);
    bool IsOpen() const { return m_pFile != nullptr; }
    // False once any write has failed.
    bool Write(std::string_view text);
    // False when a write or the close failed; the file is closed either way.
    bool Close();
    // Why the open, a write or the close failed first (an errno value); 0 while none did.
    int Error() const { return m_iError; }

private:
    void Fail();

    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    int m_iError = 0;
};

class CTextModeReader
{
public:
    CTextModeReader() = default;
    ~CTextModeReader();
    CTextModeReader(const CTextModeReader&) = delete;
    CTextModeReader& operator=(const CTextModeReader&) = delete;

    // Reads the whole file; false when it cannot be read.
    bool Open(const CString& path);
    bool IsOpen() const { return m_bOpen; }
    // The next line without its LF; false at the end of the file.
    bool ReadString(CString& line);
    void Close();

private:
    // The next character after the translation; EOF at the end or at Ctrl-Z.
    int Next();

    std::string m_text;
    size_t m_nPos = 0;
    bool m_bOpen = false;
    bool m_bEnded = false;
};
