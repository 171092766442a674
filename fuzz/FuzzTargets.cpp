#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

const FuzzTarget kFuzzTargets[] = {
    {"frame", &FuzzFrame},
    {"decoders", &FuzzDecoders},
    {"port_names", &FuzzPortNames},
    {"receive_chain", &FuzzReceiveChain},
};
const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);

void FuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}
