#include "FileReplace.h"

#include <cstdio>
#include <string>
#include <unistd.h>

bool WriteFileReplacing(const CString& path, const void* data, size_t size)
{
    const std::string tmp = path.str() + ".tmp." + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fflush(f) == 0 &&
                         ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (written && closed && std::rename(tmp.c_str(), path.GetString()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}
