// The program's folders, file and settings-tree helpers, and small text and number routines.

#include "CEnvironment.h"

#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CSystemFacts.h"
#include "platform/DecimalRounding.h"

#include <cerrno>
#include <cmath>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The length test keeps the root folder: "/data//" becomes "/data", while "/" stays "/" and an
// empty path passes through.
CString WithoutTrailingSlash(CString path)
{
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == '/')
        path.Truncate(path.GetLength() - 1);
    return path;
}

bool IsDirectory(const CString& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a folder counts as one; a missing or unreachable
    // path gives false.
    return ::stat(path.GetString(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and its missing parents, private to the user as the XDG rules ask.
void CreateParents(const CString& path)
{
    // The search starts at index 1 because the part before a leading slash is empty.
    // "/home/u/.local/share" creates "/home", "/home/u" and "/home/u/.local" in turn, then the
    // whole path below. Results are ignored: an existing parent fails harmlessly, and a real
    // failure shows up in the caller's own mkdir.
    for (int slash = path.Find('/', 1); slash > 0; slash = path.Find('/', slash + 1))
        ::mkdir(path.Left(slash).GetString(), 0700);
    ::mkdir(path.GetString(), 0700);
}
} // namespace

bool CEnvironment::GetApplicationFolder(CString& folder)
{
    const CString exe = m_facts.ExecutablePath();
    const int slash = exe.ReverseFind('/');
    // "/opt/x/app" gives "/opt/x", "/app" gives "/", and a path without a slash gives an empty
    // folder, which the return value reports as failure.
    folder = slash < 0 ? CString() : (slash == 0 ? CString("/") : exe.Left(slash));
    m_strPathApplicationWhereExecuted = folder;
    return !folder.IsEmpty();
}

bool CEnvironment::GetLocalAppDataFolder(CString& folder)
{
    CString value;
    folder.Empty();
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (m_facts.GetVariable("XDG_DATA_HOME", value) && value.Left(1) == "/")
        folder = WithoutTrailingSlash(value);
    else if (m_facts.GetVariable("HOME", value) && value.Left(1) == "/")
        folder = WithoutTrailingSlash(value) + "/.local/share";
    // The member follows the result even on failure, so an earlier folder does not survive a
    // failed lookup.
    m_strPathUserNameAppdataLocalTemp = folder;
    return !folder.IsEmpty();
}

bool CEnvironment::GetDocumentsFolder(CString& folder)
{
    folder = WithoutTrailingSlash(m_facts.DocumentsFolder());
    m_strPathUserNameOwnFiles = folder;
    return !folder.IsEmpty();
}

CString CEnvironment::CreateDataFolder(const CString& name)
{
    CString base;
    if (!GetLocalAppDataFolder(base))
    {
        m_prompt.MessageBox("Error: 84866 Path could not be found!", CString(), MB_OK);
        return base;
    }
    // A fresh account may not have the data folder yet.
    if (!IsDirectory(base))
        CreateParents(base);
    const CString path = base + "/" + name;
    // errno is read only when mkdir fails. An existing folder fails too, so the directory test
    // below turns that case into success, while a plain file of the same name still ends in the
    // second message. The mode is narrowed by the process umask.
    const int error = ::mkdir(path.GetString(), 0777) == 0 ? 0 : errno;
    if (error == 0 || IsDirectory(path))
        return path;
    m_prompt.MessageBox(error == ENOENT ? "Error: 84866 Path could not be found!"
                                        : "Error: 84833 SE Path could not be found!",
                        CString(), MB_OK);
    // On failure the caller gets the base folder, not an empty string, so the result alone does
    // not tell that the subfolder is missing.
    return base;
}

bool CEnvironment::RemoveFile(const CString& path)
{
    // unlink removes a symbolic link itself, not its target, and a file that is already gone gives
    // false.
    return ::unlink(path.GetString()) == 0;
}

bool CEnvironment::FileExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    struct stat st
    {
    };
    // The literal name is tried first, so a file really called "a*b" is found without matching.
    // lstat does not follow links, so a dangling link still counts as existing.
    if (::lstat(path.GetString(), &st) == 0)
        return true;
    if (path.FindOneOf("*?") < 0)
        return false;
    // Only * and ? are wildcards; brackets and backslashes in names stand for themselves.
    CString pattern;
    for (int i = 0; i < path.GetLength(); ++i)
    {
        const char c = path[i];
        // glob would read these as its own syntax: "a[1]*.txt" has to become "a\[1\]*.txt" to find
        // "a[1]b.txt".
        if (c == '[' || c == ']' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    glob_t found{};
    // Only the existence of a match matters, so sorting is skipped. The count is read before
    // globfree releases the result.
    const bool any = ::glob(pattern.GetString(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return any;
}

bool CEnvironment::SaveBitmapFile(const CString& path, const CBmpImage& image)
{
    return CBmpFile::Write(path, image);
}

bool CEnvironment::DeleteRegistryTree(CSettingsStore& store, const CString& section)
{
    if (section.IsEmpty())
        return false;
    // Gone already counts as deleted; what counts is that the file no longer holds it.
    store.DeleteTree(section);
    return store.Flush();
}

double CEnvironment::RoundToDecimals(double value, int decimals)
{
    return RoundToDecimalsHalfUp(value, decimals);
}

CString CEnvironment::PadRight(const CString& text, int width)
{
    // Count characters, not the bytes of their UTF-8 form, so that columns line up.
    int chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "µm" has three bytes but
    // counts as two characters, so width 4 adds two blanks. Text already wider than that is
    // returned uncut.
    for (int i = 0; i < text.GetLength(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++chars;
    CString padded = text;
    if (chars < width)
        padded += CString(' ', width - chars);
    return padded;
}

CString CEnvironment::ReplaceText(const CString& text, const CString& oldText, const CString& newText)
{
    CString copy = text;
    copy.Replace(std::string_view(oldText), std::string_view(newText));
    return copy;
}

CString CEnvironment::ReplaceCompanyName(const CString& text)
{
    return text;
}

bool CEnvironment::RemoveChar(char ch, CString& text, int* removed)
{
    // The text is changed in place; the count pointer is optional and receives 0 when the
    // character does not occur.
    const int n = text.Remove(ch);
    if (removed)
        *removed = n;
    return n > 0;
}

CString CEnvironment::FormatByteDump(const CString& data, bool lineEnd, bool enabled, bool asCharacters)
{
    CString dump;
    if (!enabled)
        return dump;
    for (int i = 0; i < data.GetLength(); ++i)
    {
        // Without the unsigned cast a byte such as 0xFF could be sign-extended and print as
        // "ffffffff" instead of "ff".
        const unsigned char b = static_cast<unsigned char>(data[i]);
        // Each byte takes two columns, padded with a blank, and a bar: 10 gives " a|" in hex, 'A'
        // gives " A|" as a character. A zero byte is written as digits, since as a character it
        // would put a terminator into the text.
        if (!asCharacters)
            dump.AppendFormat("%2x|", b);
        else if (b == 0)
            dump += "00|";
        else
            dump.AppendFormat("%2c|", b);
    }
    if (lineEnd)
        dump += "\n";
    return dump;
}
