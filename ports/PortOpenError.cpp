#include "PortOpenError.h"

#include "platform/CStringTable.h"

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsPermissionErrno(int openErrno)
{
    return openErrno == EACCES || openErrno == EPERM;
}

bool IsDeviceGoneErrno(int ioErrno)
{
    return ioErrno == EIO || ioErrno == ENODEV || ioErrno == ENXIO || ioErrno == EBADF;
}

CString DeviceGroupName(const CString& devicePath)
{
    struct stat st = {};
    if (!devicePath.IsEmpty() && ::stat(devicePath.GetString(), &st) == 0)
    {
        if (const group* g = ::getgrgid(st.st_gid); g && g->gr_name)
            return CString(g->gr_name);
        CString number;
        number.Format("%u", static_cast<unsigned>(st.st_gid));
        return number;
    }
    return CString("dialout"); // the group of serial devices on Debian and its kin
}

CString CurrentUserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return CString(pw->pw_name);
    const char* user = std::getenv("USER");
    return CString(user && *user ? user : "$USER");
}

CString PortOpenFailureText(int openErrno, const CString& devicePath, int languageOffset)
{
    if (IsPermissionErrno(openErrno))
    {
        const CString group = DeviceGroupName(devicePath);
        CString text;
        static_assert(PORT_TEXT_NO_PERMISSION == 13148);
        text.Format(LangText(13148, languageOffset).GetString(), devicePath.GetString(), group.GetString(),
                    group.GetString(), CurrentUserName().GetString());
        return text;
    }
    return LangText(openErrno == EBUSY ? 13136 : 13133, languageOffset);
}
