/*
 * Converts between byte strings and spaced hexadecimal pairs, so that tests can write and compare
 * frames as text.
 */
#include "HexBytes.h"

#include <cstdio>
#include <sstream>

CString HexBytes(const std::string& hex)
{
    std::istringstream in(hex);
    std::string pair;
    CString out;
    while (in >> pair)
        out.AppendChar(static_cast<char>(std::stoul(pair, nullptr, 16)));
    return out;
}

std::string ToHex(const CString& bytes)
{
    std::string out;
    char buf[4];
    for (int i = 0; i < bytes.GetLength(); ++i)
    {
        // Without the cast a byte such as 0xFF could be sign-extended and print as more than two
        // digits.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(bytes.GetAt(i)));
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}
