#pragma once
// dynamic_cast for a pointer that is cast again and again: a cast across the class tree walks it
// and compares type names every time. Its answer depends only on the object's address and its
// dynamic type, so each thread keeps the last answer per pair of types and casts again only when
// either changes (a reused address holds an object of another type, or the same one again).

#include <typeinfo>

template <class To, class From> To* CachedCast(From* from)
{
    if (!from)
        return nullptr;
    thread_local const From* lastFrom = nullptr;
    thread_local const std::type_info* lastType = nullptr;
    thread_local To* lastTo = nullptr;
    const std::type_info* type = &typeid(*from);
    if (from != lastFrom || type != lastType)
    {
        lastTo = dynamic_cast<To*>(from);
        lastFrom = from;
        lastType = type;
    }
    return lastTo;
}
