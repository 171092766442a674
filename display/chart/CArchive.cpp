/*
 * Stores the chart's objects to a byte buffer in memory and loads them back. Storing appends to
 * the buffer; loading moves a read position forward, once Need has checked the bytes left.
 * WriteObject and ReadObject hand the archive on to the object's own Serialize. Both sides number
 * classes and objects with one counter and must count in the same order, or later class references
 * miss their class. A class must be registered before ReadObject meets its name.
 */
#include "CArchive.h"

#include "CXGraphObject.h"

#include <cstring>
#include <map>

namespace
{
// Built at the first call, so a RegisterClass call made while another file's static objects are
// constructed already finds a usable map.
std::map<std::string, CArchive::Factory>& Registry()
{
    static std::map<std::string, CArchive::Factory> registry;
    return registry;
}

template <typename T> void PutLE(std::vector<uint8_t>& out, T v)
{
    using U = std::make_unsigned_t<T>;
    // Negative numbers are shifted as plain bits: the int16 value -2 becomes 0xFFFE and is stored
    // as FE, then FF, whatever the machine's own byte order.
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

template <typename T> T GetLE(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Each byte is widened before the shift, because a byte of a 64-bit value moves up by as much
    // as 56 bits.
    for (size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(u);
}
} // namespace

void CArchive::RegisterClass(const char* name, Factory factory)
{
    Registry()[name] = factory;
}

bool CArchive::IsRegistered(const std::string& name)
{
    return Registry().count(name) != 0;
}

// ---- storing ----

void CArchive::WriteBytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void CArchive::WriteShort(int16_t v)
{
    PutLE(m_bytes, v);
}

void CArchive::WriteWord(uint16_t v)
{
    PutLE(m_bytes, v);
}

void CArchive::WriteInt(int32_t v)
{
    PutLE(m_bytes, v);
}

void CArchive::WriteDword(uint32_t v)
{
    PutLE(m_bytes, v);
}

void CArchive::WriteDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    PutLE(m_bytes, u);
}

void CArchive::WriteString(const CString& s)
{
    const size_t n = s.str().size();
    if (n < 0xFF)
        WriteByte(static_cast<BYTE>(n));
    else
    {
        WriteByte(0xFF);
        if (n < 0xFFFF)
            WriteWord(static_cast<uint16_t>(n));
        else
        {
            WriteWord(0xFFFF);
            WriteDword(static_cast<uint32_t>(n));
        }
    }
    WriteBytes(s.str().data(), n);
}

void CArchive::WriteLogFont(const LOGFONT& lf)
{
    WriteInt(lf.lfHeight);
    WriteInt(lf.lfWidth);
    WriteInt(lf.lfEscapement);
    WriteInt(lf.lfOrientation);
    WriteInt(lf.lfWeight);
    const BYTE b[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                       lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    WriteBytes(b, sizeof b);
    // At most 31 characters are taken into a zeroed buffer, so the stored face ends with a zero
    // byte.
    char face[LF_FACESIZE] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE - 1);
    WriteBytes(face, LF_FACESIZE);
}

// Counting example: the first object of a class writes the class in full as index 1 and is itself
// 2; the next one writes only 0x8001 and is 3; a second class then becomes 4 and its object 5.
void CArchive::WriteObject(CXGraphObject& object, const char* className)
{
    uint32_t index = 0;
    for (const auto& [name, i] : m_classes)
        if (name == className)
            index = i;
    // Index 0x7FFF joined with the class tag would read as 0xFFFF, the new-class tag. From there
    // on the class is written in full again and takes another index.
    if (index != 0 && index < kBigObjectTag)
        WriteWord(static_cast<uint16_t>(kClassTag | index));
    else
    {
        const std::string name = className;
        WriteWord(kNewClassTag);
        WriteWord(kSchema);
        WriteWord(static_cast<uint16_t>(name.size()));
        WriteBytes(name.data(), name.size());
        m_classes.emplace_back(name, m_mapCount++);
    }
    ++m_mapCount; // the object's own index
    object.Serialize(*this);
}

// ---- loading ----

void CArchive::Need(size_t size) const
{
    // Compared with what is left, since adding a huge size to the position could overflow. A read
    // that fails here leaves the position where it was.
    if (size > Remaining())
        throw CArchiveException("archive ends early");
}

void CArchive::ReadBytes(void* data, size_t size)
{
    Need(size);
    std::memcpy(data, m_bytes.data() + m_pos, size);
    m_pos += size;
}

BYTE CArchive::ReadByte()
{
    Need(1);
    return m_bytes[m_pos++];
}

int16_t CArchive::ReadShort()
{
    Need(2);
    m_pos += 2;
    return GetLE<int16_t>(m_bytes.data() + m_pos - 2);
}

uint16_t CArchive::ReadWord()
{
    Need(2);
    m_pos += 2;
    return GetLE<uint16_t>(m_bytes.data() + m_pos - 2);
}

int32_t CArchive::ReadInt()
{
    Need(4);
    m_pos += 4;
    return GetLE<int32_t>(m_bytes.data() + m_pos - 4);
}

uint32_t CArchive::ReadDword()
{
    Need(4);
    m_pos += 4;
    return GetLE<uint32_t>(m_bytes.data() + m_pos - 4);
}

double CArchive::ReadDouble()
{
    Need(8);
    m_pos += 8;
    const uint64_t u = GetLE<uint64_t>(m_bytes.data() + m_pos - 8);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

CString CArchive::ReadString()
{
    size_t n = ReadByte();
    if (n == 0xFF)
    {
        const uint16_t w = ReadWord();
        // 0xFFFE announces wide characters, which this archive never holds.
        if (w == 0xFFFE)
            throw CArchiveException("wide string");
        n = w;
        if (w == 0xFFFF)
        {
            const uint32_t d = ReadDword();
            if (d == 0xFFFFFFFF)
                throw CArchiveException("string too long");
            n = d;
        }
    }
    Need(n);
    CString s(reinterpret_cast<const char*>(m_bytes.data() + m_pos), static_cast<int>(n));
    m_pos += n;
    return s;
}

LOGFONT CArchive::ReadLogFont()
{
    Need(kArchiveLogFontSize);
    LOGFONT lf;
    lf.lfHeight = ReadInt();
    lf.lfWidth = ReadInt();
    lf.lfEscapement = ReadInt();
    lf.lfOrientation = ReadInt();
    lf.lfWeight = ReadInt();
    BYTE b[8];
    ReadBytes(b, sizeof b);
    lf.lfItalic = b[0];
    lf.lfUnderline = b[1];
    lf.lfStrikeOut = b[2];
    lf.lfCharSet = b[3];
    lf.lfOutPrecision = b[4];
    lf.lfClipPrecision = b[5];
    lf.lfQuality = b[6];
    lf.lfPitchAndFamily = b[7];
    ReadBytes(lf.lfFaceName, LF_FACESIZE);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return lf;
}

int32_t CArchive::ReadCount(size_t recordSize)
{
    const int32_t n = ReadInt();
    // Division avoids an overflowing product: with 100 bytes left and records of 24, 100 / 24
    // gives 4, so a count of 5 throws. With recordSize 0 only the sign is checked.
    if (n < 0 || (recordSize > 0 && static_cast<size_t>(n) > Remaining() / recordSize))
        throw CArchiveException("count beyond the archive");
    return n;
}

std::unique_ptr<CXGraphObject> CArchive::ReadObject(std::initializer_list<const char*> allowed)
{
    const uint16_t tag = ReadWord();
    std::string name;
    // Tested before the class bit, since 0xFFFF has that bit set as well.
    if (tag == kNewClassTag)
    {
        const uint16_t schema = ReadWord();
        const uint16_t length = ReadWord();
        if (length == 0 || length >= kMaxClassName)
            throw CArchiveException("bad class name");
        Need(length);
        name.assign(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
        m_pos += length;
        if (schema != kSchema)
            throw CArchiveException("unknown schema");
        m_classes.emplace_back(name, m_mapCount++);
    }
    else if (tag != kBigObjectTag && (tag & kClassTag))
    {
        const uint32_t index = tag & ~kClassTag;
        // An index that belongs to an object, such as 2 in a new archive, is not in this list and
        // leaves the name empty.
        for (const auto& [n, i] : m_classes)
            if (i == index)
                name = n;
        if (name.empty())
            throw CArchiveException("unknown class reference");
    }
    else
        // A null object, or one that was read before: the chart's lists hold neither.
        throw CArchiveException("not a new object");
    bool isAllowed = false;
    for (const char* a : allowed)
        isAllowed = isAllowed || name == a;
    // Checked before the factory runs, so a registered class in the wrong place is not even
    // created.
    if (!isAllowed)
        throw CArchiveException("class not allowed here");
    const auto it = Registry().find(name);
    if (it == Registry().end())
        throw CArchiveException("class not registered");
    std::unique_ptr<CXGraphObject> object = it->second();
    // Counted before the record is read, as in WriteObject, so nested objects get the same numbers
    // on both sides.
    ++m_mapCount;
    object->Serialize(*this);
    return object;
}
