#include "VectorState.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>

namespace
{
bool HasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
} // namespace

void ClearUpperVectorState()
{
    if (HasAvx())
        asm volatile("vzeroupper");
}

int UpperVectorStateInUse()
{
    static const bool known = []
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // XGETBV with ECX = 1 (the state in use) exists when CPUID leaf 0Dh, sub-leaf 1 says so.
        return HasAvx() && __get_cpuid_count(0x0D, 1, &a, &b, &c, &d) && (a & (1u << 2)) != 0;
    }();
    if (!known)
        return -1;
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1u));
    return (lo & (1u << 2)) != 0 ? 1 : 0; // bit 2: the upper halves of the AVX registers
}
#else
void ClearUpperVectorState() {}

int UpperVectorStateInUse()
{
    return -1;
}
#endif
