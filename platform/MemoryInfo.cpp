#include "MemoryInfo.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

std::uint64_t ParseMemAvailable(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    size_t at = 0;
    // The key at the start of a line only.
    while ((at = meminfo.find(key, at)) != std::string_view::npos && at > 0 && meminfo[at - 1] != '\n')
        at += key.size();
    if (at == std::string_view::npos)
        return 0;
    const std::string line(meminfo.substr(at + key.size(), meminfo.find('\n', at) - (at + key.size())));
    unsigned long long kib = 0;
    char unit[8] = {};
    // The kernel writes "kB" (KiB); a line in another unit is not understood.
    if (std::sscanf(line.c_str(), "%llu %7s", &kib, unit) != 2 || std::string(unit) != "kB")
        return 0;
    if (kib > UINT64_MAX / 1024)
        return 0;
    return static_cast<std::uint64_t>(kib) * 1024;
}

std::uint64_t AvailableMemoryBytes(const char* path)
{
    std::ifstream in(path);
    if (!in)
        return 0;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemAvailable(text.str());
}
