// libFuzzer's entry point of one target; FUZZ_BODY names its body.

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_BODY(data, size);
    return 0;
}
