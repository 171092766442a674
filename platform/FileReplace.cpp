/*
 * Gets bytes onto the disk in two ways: a save that swaps a finished temporary in by rename, and a
 * loop that sends converted text to a descriptor the caller opened and still has to close.
 */
#include "FileReplace.h"
#include "CodePage1252.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

bool WriteFileReplacing(const CString& path, const void* data, size_t size)
{
    // The process id keeps two running processes from sharing a temporary; staying beside the
    // target keeps the rename inside one directory.
    const std::string tmp = path.str() + ".tmp." + std::to_string(::getpid());
    errno = 0;
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    // With size 0 fwrite is skipped, so data may be null.
    const bool written = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fflush(f) == 0 &&
                         ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (written && closed && std::rename(tmp.c_str(), path.GetString()) == 0)
        return true;
    // The caller tells why: the reason of the step that failed, not of the clean-up.
    const int error = errno ? errno : EIO;
    ::unlink(tmp.c_str());
    errno = error;
    return false;
}

bool WriteFileText(int fd, const CString& text)
{
    const std::string bytes = FileBytesOf(text.str());
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
