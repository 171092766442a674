#pragma once
// On x86 processors with AVX, SSE instructions run several times slower while the upper halves
// of the vector registers are marked in use. A library routine that returns without clearing
// them (some in the C and Qt libraries do) slows every floating-point loop after it, until
// something clears them. Long loops over points clear them first.

// Clears the upper halves (vzeroupper); the lower 128 bits that SSE code uses stay as they are.
// Does nothing on a processor without AVX.
void ClearUpperVectorState();

// Whether the processor reports the upper halves in use (XGETBV with ECX = 1): 1 or 0, or -1
// when it cannot tell.
int UpperVectorStateInUse();
