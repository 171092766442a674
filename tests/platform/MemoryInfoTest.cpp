/*
 * Checks how the available memory is read from text in the form of /proc/meminfo, first from
 * strings, then from a file and from this machine. A result of 0 stands for unknown: no such line,
 * an unreadable number, another unit or a missing file.
 */
#include "platform/MemoryInfo.h"

#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(MemoryInfo, ReadsMemAvailableInBytes)
{
    struct Case
    {
        const char* text;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"MemTotal:        8000000 kB\nMemFree:  100 kB\nMemAvailable:    6291456 kB\nBuffers: 1 kB\n",
         6291456ull * 1024},
        // The last line without its line end.
        {"MemTotal: 1 kB\nMemAvailable: 3 kB", 3072},
        // Kernels before 3.14 have no such line.
        {"MemTotal: 8000000 kB\nMemFree: 100 kB\n", 0},
        // Only a key at a line's start counts.
        {"XMemAvailable: 5 kB\n", 0},
        {"MemAvailable: lots\n", 0},
        {"MemAvailable: 5 MB\n", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMemAvailable(c.text), c.bytes) << c.text;
}

TEST(MemoryInfo, ReadsTheFileAndThisMachine)
{
    CTempDir dir;
    std::ofstream(dir.File("meminfo")) << "MemTotal: 4 kB\nMemAvailable: 2 kB\n";
    // The kB of the file are units of 1024 bytes, so 2 kB gives 2048.
    EXPECT_EQ(AvailableMemoryBytes(dir.File("meminfo").c_str()), 2048u);
    EXPECT_EQ(AvailableMemoryBytes(dir.File("missing").c_str()), 0u);
    EXPECT_GT(AvailableMemoryBytes(), 0u);
}
