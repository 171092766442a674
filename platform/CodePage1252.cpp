/*
 * Converts text between UTF-8 and the single-byte code page 1252, by way of one decoder that
 * reports broken sequences. The callers differ in how they treat what can't be converted:
 * Cp1252OfUtf8 refuses the text, FileBytesOf writes a question mark, MendUtf8 puts in a
 * replacement mark, and TextOfFileBytes takes the whole input as code page 1252.
 */
#include "CodePage1252.h"

namespace
{
// The characters of 80..9F; 0 where the code page has none. The rest is Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Above the largest code point, so it never equals a decoded character, and ByteOf refuses it like
// any other character without a byte.
constexpr char32_t kBroken = 0xFFFFFFFF;

// Decodes one UTF-8 character at i and advances i; kBroken for a broken or overlong sequence.
char32_t NextUtf8(std::string_view s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    // The number of continuation bytes. 80..BF can't start a character, and C0 and C1 could only
    // start overlong ones.
    const int extra = b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (extra < 0)
        return kBroken;
    // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0F, giving 2, then 82, then
    // 20AC.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
    {
        // The byte that doesn't fit isn't consumed, so the next call starts with it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return kBroken;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (E0 80 80 gives 0, below 800), values past the Unicode range and
    // surrogates.
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kBroken;
    return c;
}

// Three bytes are enough because every character of the code page lies below 10000.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Leaves out untouched on failure; FileBytesOf relies on that for its question mark.
bool ByteOf(char32_t c, char& out)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        out = static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c)
        {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

std::string Utf8Of(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        const char32_t u = UnicodeOfCp1252(b);
        // A byte the code page leaves undefined keeps its own value: 81 becomes U+0081, written C2
        // 81.
        AppendUtf8(out, u != 0 || b == 0 ? u : b);
    }
    return out;
}
} // namespace

char32_t UnicodeOfCp1252(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

// On failure bytes holds what was converted before the refused character.
bool Cp1252OfUtf8(const CString& text, std::string& bytes)
{
    bytes.clear();
    const std::string_view s = text.str();
    for (size_t i = 0; i < s.size();)
    {
        char b = 0;
        if (!ByteOf(NextUtf8(s, i), b))
            return false;
        bytes += b;
    }
    return true;
}

bool FitsCp1252(const CString& text)
{
    std::string bytes;
    return Cp1252OfUtf8(text, bytes);
}

CString Utf8OfCp1252(const std::string& bytes)
{
    return CString(Utf8Of(bytes));
}

std::string FileBytesOf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        char b = '?';
        ByteOf(NextUtf8(text, i), b);
        out += b;
    }
    return out;
}

// Returns whether anything was replaced; sound text isn't touched. E2 82 41 becomes two marks and
// an A, where FileBytesOf gives one question mark and an A.
bool MendUtf8(std::string& text)
{
    std::string out;
    bool mended = false;
    for (size_t i = 0; i < text.size();)
    {
        const size_t start = i;
        if (NextUtf8(text, i) != kBroken)
        {
            out.append(text, start, i - start);
            continue;
        }
        // One mark for the byte that starts no character; what follows it is read afresh.
        out += "\xEF\xBF\xBD";
        i = start + 1;
        mended = true;
    }
    if (mended)
        text = std::move(out);
    return mended;
}

std::string TextOfFileBytes(std::string_view bytes)
{
    // A byte order mark settles the encoding: it is removed and the rest is returned unchecked.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    // Plain ASCII reads the same either way.
    for (size_t i = 0; i < bytes.size();)
        if (NextUtf8(bytes, i) == kBroken)
            return Utf8Of(bytes);
    return std::string(bytes);
}
