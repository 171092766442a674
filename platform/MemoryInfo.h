#pragma once
// The memory the kernel could hand out now without swapping (MemAvailable), from which long
// measurements take their budget.

#include <cstdint>
#include <string_view>

// Bytes from a /proc/meminfo text; 0 when the line is missing or unreadable.
std::uint64_t ParseMemAvailable(std::string_view meminfo);
// Bytes available on this machine now; 0 when unknown.
std::uint64_t AvailableMemoryBytes(const char* path = "/proc/meminfo");
