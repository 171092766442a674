#pragma once
// Check words and settings-store access shared by the records that are stored whole. A record
// type R offers SIZE, CHECK_OFFSET (the size word; the two sums follow it), ToBytes and FromBytes;
// the check words are computed over the stored byte image, so they are the same on every machine.

#include "app/CEnvironment.h"
#include "platform/CSettingsStore.h"

#include <array>
#include <cstdint>
#include <vector>

// The section that survives a reset of the view settings.
inline constexpr const char* SETTINGS_SECTION_DESPITE_RESET = "DespiteReset";

template <class R> void StoreRecordCheckWords(R& record)
{
    std::array<uint8_t, R::SIZE> image;
    record.ToBytes(image.data());
    uint8_t* words = image.data() + R::CHECK_OFFSET;
    CEnvironment::CheckSumOfStruct(image.data(), R::SIZE, words, words + 4, words + 8,
                                   CEnvironment::CHECKSUM_STORE);
    record.FromBytes(image.data());
}

template <class R> bool VerifyRecordCheckWords(const R& record)
{
    std::array<uint8_t, R::SIZE> image;
    record.ToBytes(image.data());
    uint8_t* words = image.data() + R::CHECK_OFFSET;
    return CEnvironment::CheckSumOfStruct(image.data(), R::SIZE, words, words + 4, words + 8,
                                          CEnvironment::CHECKSUM_VERIFY);
}

// Takes the stored value only when it is a byte block of exactly the record's size; the record is
// left untouched otherwise.
template <class R> bool ReadRecord(const CSettingsStore& store, const char* name, R& record)
{
    std::vector<uint8_t> bytes;
    if (!store.GetBinary(SETTINGS_SECTION_DESPITE_RESET, name, bytes) || bytes.size() != R::SIZE)
        return false;
    record.FromBytes(bytes.data());
    return true;
}

// Writes the record as it stands; callers store fresh check words first.
template <class R> bool WriteRecord(CSettingsStore& store, const char* name, const R& record)
{
    std::array<uint8_t, R::SIZE> image;
    record.ToBytes(image.data());
    return store.WriteBinary(SETTINGS_SECTION_DESPITE_RESET, name, image.data(), image.size());
}

// A text stored beside a record. It ends at the stored value's end, or at a zero byte within it,
// so nothing past the value is ever taken; a value that is missing or not a text gives def.
CString ReadStoredText(const CSettingsStore& store, const char* name, const CString& def);
