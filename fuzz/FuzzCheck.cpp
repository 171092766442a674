/*
 * Supports the fuzz targets with a failure report that aborts the process, so that a fuzzer
 * registers a crash, and with whole-file reads and writes in a scratch folder.
 */
#include "FuzzTargets.h"

#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

void FuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

std::string FuzzScratchFile(const char* name)
{
    // One folder per process, removed at its normal end; the bodies overwrite their files in it.
    static const CTempDir dir;
    return dir.File(name);
}

void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the check below also catches errors that appear only then.
    out.close();
    FUZZ_CHECK(out.good());
}

std::vector<uint8_t> FuzzReadFile(const std::string& path)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
