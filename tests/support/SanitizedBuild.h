#pragma once
// Whether this tree is built with a sanitizer. Such a build runs several times slower, so the
// tests' limits on time give it more room. gcc tells by __SANITIZE_ADDRESS__ and
// __SANITIZE_THREAD__, clang only by __has_feature; the build also says so itself
// (TORMEDA_SANITIZED, set with TORMEDA_SANITIZE), whatever the compiler.

#include <dlfcn.h>

#if defined(TORMEDA_SANITIZED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORMEDA_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TORMEDA_SANITIZED_BUILD 1
#endif
#endif

#ifdef TORMEDA_SANITIZED_BUILD
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Whether the address or thread sanitizer's runtime runs in this process, found by its entry
// point: the check on kSanitizedBuild that depends on no compiler's macros.
inline bool SanitizerRuntimeRuns()
{
    return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr || dlsym(RTLD_DEFAULT, "__tsan_init") != nullptr;
}
