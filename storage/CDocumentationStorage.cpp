// The storage file names of the documentation page.

#include "CDocumentationStorage.h"

#include "platform/CClock.h"

#include <sys/stat.h>

namespace
{
// Exactly this name, file or folder; '*' and '?' are plain characters in Linux names.
bool NameExists(const CString& path)
{
    struct stat st
    {
    };
    // Looks at a link itself, so one whose target is gone still occupies its name. Any failure of
    // the call counts as free, for instance a missing directory.
    return !path.IsEmpty() && ::lstat(path.GetString(), &st) == 0;
}
} // namespace

CDocumentationStorage::CDocumentationStorage(IDocumentationStorageHost& host) : m_host(host) {}

void CDocumentationStorage::BuildStorageFileNames(int mode)
{
    switch (mode)
    {
    case 0:
        // Taken once before the names are built, so that all three carry the same time; mode 1
        // leaves it alone.
        m_tStorageNameTime = m_host.Clock().Now();
        BuildMeasValueFileName();
        BuildIoNioFileName();
        BuildDiagramFileName();
        break;
    case 1:
        BuildDiagramFileName();
        break;
    default:
        break;
    }
}

CString CDocumentationStorage::FormatStorageStamp(int64_t moment, int index) const
{
    return FormatStorageStamp(m_host.Clock(), moment, index);
}

CString CDocumentationStorage::FormatStorageStamp(const IClock& clock, int64_t moment, int index)
{
    std::tm t{};
    // A moment that can't be converted gives the stamp of an all-zero time, "190001000000000000"
    // with index 0.
    if (!clock.LocalTime(moment, t))
        t = std::tm{};
    // The fields are padded with blanks that become zeros below: 8:07:09 with index 3 ends in " 8
    // 7 9   3" and then "0807090003".
    CString stamp = CString::Formatted("%4d%2d%2d%2d%2d%2d%4d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                       t.tm_hour, t.tm_min, t.tm_sec, index);
    stamp.Replace(' ', '0');
    return stamp;
}

CString CDocumentationStorage::FirstFreeIndexedName(const CString& base, const char* extension) const
{
    // Each existing name moves the index on; the directory itself is neither created nor listed.
    int index = 0;
    CString name = base + FormatStorageStamp(m_tStorageNameTime, index);
    // The check includes the extension but the result doesn't. With indexes 0 and 1 taken the name
    // ends in 0002. Nothing is created, so the name is not reserved.
    while (NameExists(name + extension))
        name = base + FormatStorageStamp(m_tStorageNameTime, ++index);
    return name;
}

void CDocumentationStorage::BuildMeasValueFileName()
{
    m_strMWFileNameBase = MWTargetDirectory + "/" + MWPrefix;
    m_strMWFileNameIndexed = FirstFreeIndexedName(m_strMWFileNameBase, ".csv");
}

void CDocumentationStorage::BuildIoNioFileName()
{
    m_strIONIOFileNameBase = IONIOTargetDirectory + "/" + IONIOPrefix;
    m_strIONIOFileNameIndexed = FirstFreeIndexedName(m_strIONIOFileNameBase, ".csv");
}

void CDocumentationStorage::BuildDiagramFileName()
{
    m_strDMFileNameBase = DMTargetDirectory + "/" + DMPrefix;
    switch (m_psDocumentation->sAutoStorageDM.iSelected)
    {
    case DOCU_AUTO_STORAGE_DM_AUTO_INDEXED:
        m_strDMFileName = FirstFreeIndexedName(m_strDMFileNameBase, ".bmp");
        break;
    case DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME:
        // Every diagram goes to the same file.
        m_strDMFileName = m_strDMFileNameBase;
        break;
    // Any other selection renews only the base and keeps the previous diagram name.
    default:
        break;
    }
}
