#pragma once
// The chart's binary archive: a little-endian byte stream written to or read from memory, in
// the framework's archive form (integers of fixed width, strings with a length prefix, objects
// by class reference). Reading never trusts the bytes: a count, a length or a class that does
// not fit what is left throws CArchiveException before anything is allocated or read.

#include "platform/CString.h"
#include "platform/GdiDefs.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class CXGraphObject;

class CArchiveException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The size of a LOGFONT in the archive: five int32, eight bytes and a 32-byte face.
constexpr size_t kArchiveLogFontSize = 60;

class CArchive
{
public:
    // The tags of an object reference.
    static constexpr uint16_t kNullTag = 0;
    static constexpr uint16_t kNewClassTag = 0xFFFF;
    static constexpr uint16_t kClassTag = 0x8000;
    static constexpr uint16_t kBigObjectTag = 0x7FFF;
    static constexpr uint16_t kSchema = 1;
    // The longest class name a reference may carry.
    static constexpr size_t kMaxClassName = 64;

    // An archive that stores into an empty buffer.
    CArchive() = default;
    // An archive that loads from bytes.
    explicit CArchive(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_loading(true) {}

    bool IsStoring() const { return !m_loading; }
    bool IsLoading() const { return m_loading; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

    // ---- storing ----
    void WriteBytes(const void* data, size_t size);
    void WriteByte(BYTE v) { WriteBytes(&v, 1); }
    void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
    void WriteShort(int16_t v);
    void WriteWord(uint16_t v);
    void WriteInt(int32_t v);
    void WriteDword(uint32_t v);
    void WriteDouble(double v);
    // Length prefix (one byte below 255, else 0xFF and a word, else 0xFFFF and a dword), then
    // the bytes as they are.
    void WriteString(const CString& s);
    void WriteLogFont(const LOGFONT& lf);
    // The class reference (the class written in full on its first use) and the object's own
    // record.
    void WriteObject(CXGraphObject& object, const char* className);

    // ---- loading ----
    void ReadBytes(void* data, size_t size);
    BYTE ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    int16_t ReadShort();
    uint16_t ReadWord();
    int32_t ReadInt();
    uint32_t ReadDword();
    double ReadDouble();
    CString ReadString();
    // The face name always ends within its 32 bytes.
    LOGFONT ReadLogFont();
    // A count of records of at least recordSize bytes each; throws when it is negative or the
    // records cannot fit in what is left.
    int32_t ReadCount(size_t recordSize);
    // A new object of the referenced class, its record read; throws for a null or repeated
    // reference, a class not among allowed or not registered, or a schema other than 1.
    std::unique_ptr<CXGraphObject> ReadObject(std::initializer_list<const char*> allowed);

    // Classes ReadObject can create, by name.
    using Factory = std::unique_ptr<CXGraphObject> (*)();
    static void RegisterClass(const char* name, Factory factory);
    static bool IsRegistered(const std::string& name);

private:
    void Need(size_t size) const;

    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_loading = false;
    // Map indices of the framework's form: classes and objects counted together from 1.
    uint32_t m_mapCount = 1;
    std::vector<std::pair<std::string, uint32_t>> m_classes;
};
