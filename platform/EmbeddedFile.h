#pragma once
// A file compiled into the binary (cmake/EmbedFiles.cmake); a table of them ends with a null name.

#include <cstddef>

struct EmbeddedFile
{
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
