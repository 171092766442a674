#include "SystemErrorText.h"

#include "CStringTable.h"

#include <cerrno>

namespace
{
// The reasons a file or folder operation meets, each with its text id; a reason not listed is
// told by its number (id 5646), never in the system's language, which follows the desktop's.
struct ErrorTextRow
{
    int error;
    UINT id;
};
constexpr ErrorTextRow kErrorTexts[] = {
    {EACCES, 5640},    {EPERM, 5640},      {EROFS, 5641},     {ENOSPC, 5642},   {EDQUOT, 5642},
    {ENOENT, 5643},    {ENOTDIR, 5644},    {EIO, 5645},       {EISDIR, 5647},   {ENAMETOOLONG, 5648},
    {EFBIG, 5649},     {EOVERFLOW, 5649},  {EEXIST, 5660},    {EBUSY, 5661},    {ETXTBSY, 5661},
    {EMFILE, 5662},    {ENFILE, 5662},     {ELOOP, 5663},     {ENOMEM, 5664},   {EXDEV, 5665},
    {ENOTEMPTY, 5666}, {EINVAL, 5667},     {ENXIO, 5668},     {ENODEV, 5668},   {ETIMEDOUT, 5669},
    {ESTALE, 5669},    {ENOTCONN, 5669},   {EHOSTDOWN, 5669}, {ENETDOWN, 5669}, {EAGAIN, 5670},
    {EINTR, 5670},     {EOPNOTSUPP, 5671}, {ENOSYS, 5671},    {ENOLCK, 5672},   {EMLINK, 5673},
    {EBADF, 5674},
};
} // namespace

CString SystemErrorText(int error, int languageOffset)
{
    for (const ErrorTextRow& row : kErrorTexts)
        if (row.error == error)
            return LangText(row.id, languageOffset);
    return CString::Formatted(LangText(5646, languageOffset).GetString(), error);
}
