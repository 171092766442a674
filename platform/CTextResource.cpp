/*
 * Finds an embedded text by scanning g_tormedaTextFiles, whose last entry must have a null name,
 * for the first name that matches exactly, case included.
 */
#include "CTextResource.h"

#include "EmbeddedFile.h"

#include <cstddef>
#include <cstring>

extern const EmbeddedFile g_tormedaTextFiles[];

bool LoadTextResource(const char* name, CString& text)
{
    text.Empty();
    if (!name)
        return false;
    for (const EmbeddedFile* f = g_tormedaTextFiles; f->name; ++f)
        if (std::strcmp(f->name, name) == 0)
        {
            text = CString(reinterpret_cast<const char*>(f->data), static_cast<int>(f->size));
            return true;
        }
    return false;
}
