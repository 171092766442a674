/*
 * Answers questions about the machine and the user straight from the system: environment, host
 * name, /proc, locale, uname and os-release. Nothing is cached, so each call asks again, and a
 * failed query gives an empty text, false or 0. MakePrivateFolder stands apart: it creates a
 * folder and then judges what is really at the path.
 */
#include "CSystemFacts.h"

#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

bool CSystemFacts::GetVariable(const char* name, CString& value) const
{
    const char* v = std::getenv(name);
    // A variable that is set but empty still counts as set; value is left untouched when there is
    // none.
    if (!v)
        return false;
    value = v;
    return true;
}

CString CSystemFacts::HostName() const
{
    char name[HOST_NAME_MAX + 1] = {};
    // gethostname may cut a long name without ending it, so the last byte is held back and stays
    // zero.
    if (gethostname(name, sizeof name - 1) != 0)
        return CString();
    return CString(name);
}

CString CSystemFacts::ExecutablePath() const
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink writes no terminator and cuts silently, so a result that fills the buffer counts as
    // unknown.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf))
        return CString();
    return CString(buf, static_cast<int>(n));
}

CString CSystemFacts::DocumentsFolder() const
{
    return CString::FromQString(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

CString CSystemFacts::UserDecimalSeparator() const
{
    // A locale of our own from the user's settings, leaving the process's C locale alone.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return CString();
    CString sep(nl_langinfo_l(RADIXCHAR, loc));
    // The separator's text belongs to loc, so sep is built before the locale is freed.
    freelocale(loc);
    return sep;
}

bool CSystemFacts::KernelInfo(CString& sysname, CString& release, CString& machine) const
{
    utsname u{};
    if (uname(&u) != 0)
        return false;
    sysname = u.sysname;
    release = u.release;
    machine = u.machine;
    return true;
}

CString CSystemFacts::OsReleaseText() const
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    {
        std::ifstream in(path);
        // The first file that opens decides; the second is only a fallback.
        if (!in)
            continue;
        std::ostringstream text;
        text << in.rdbuf();
        return CString(text.str());
    }
    return CString();
}

int CSystemFacts::ProcessorCount() const
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
}

CSystemFacts& CSystemFacts::Instance()
{
    static CSystemFacts facts;
    return facts;
}

bool MakePrivateFolder(const CString& path)
{
    if (path.IsEmpty() || (mkdir(path.GetString(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat st;
    // An existing path passed the mkdir step, so the checks here decide. lstat looks at a link
    // itself, not its target. Mode 0755 leaves 055 under the mask and is refused; 0700 leaves 0.
    return lstat(path.GetString(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}
