#pragma once
// The bodies of the fuzz targets. Each takes any bytes and checks what must hold for every input;
// libFuzzer's entry points call them, and the test run replays the seed corpus and every input
// that once found a fault through the same bodies, so a fixed fault stays fixed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void FuzzFrame(const uint8_t* data, size_t size);
void FuzzDecoders(const uint8_t* data, size_t size);
void FuzzPortNames(const uint8_t* data, size_t size);
void FuzzReceiveChain(const uint8_t* data, size_t size);
void FuzzSettingsFile(const uint8_t* data, size_t size);
void FuzzParameterSets(const uint8_t* data, size_t size);
void FuzzGraphArchive(const uint8_t* data, size_t size);
void FuzzDiagramCsv(const uint8_t* data, size_t size);

struct FuzzTarget
{
    const char* name; // also the folder of its seeds and regression inputs
    void (*body)(const uint8_t* data, size_t size);
};
extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

// A broken rule: names it on stderr and aborts, which libFuzzer and the test run both report.
[[noreturn]] void FuzzFail(const char* what, const char* file, int line);
#define FUZZ_CHECK(cond)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
            FuzzFail(#cond, __FILE__, __LINE__);                                                             \
    } while (0)

// The bodies that read files: a path in a folder of this process's own, and the whole of a file.
std::string FuzzScratchFile(const char* name);
void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
std::vector<uint8_t> FuzzReadFile(const std::string& path);
