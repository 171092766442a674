#include "SystemErrorText.h"

#include "CStringTable.h"

#include <cerrno>
#include <cstring>

CString SystemErrorText(int error, int languageOffset)
{
    const int L = languageOffset;
    switch (error)
    {
    case EACCES:
    case EPERM:
        return LangText(5640, L);
    case EROFS:
        return LangText(5641, L);
    case ENOSPC:
    case EDQUOT:
        return LangText(5642, L);
    case ENOENT:
        return LangText(5643, L);
    case ENOTDIR:
        return LangText(5644, L);
    case EIO:
        return LangText(5645, L);
    default:
        return CString(std::strerror(error));
    }
}
