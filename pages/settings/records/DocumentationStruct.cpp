/*
 * Converts the storage settings record to and from its 68-byte image. Each direction spells out
 * the offsets itself, so a change to one must be made in the other and in the header's asserts.
 * Check words are copied as they stand, neither computed nor verified, and the caller must supply
 * all 68 bytes.
 */
#include "DocumentationStruct.h"

#include "RecordBytes.h"

using namespace RecordBytes;

namespace
{
// Fills 8 bytes: the selection at 0, the hint flag at 4 and padding at 5 to 7.
void StorageToBytes(const AutoStorageSetting& s, uint8_t* p)
{
    PutU32(p, s.iSelected);
    p[4] = s.bShowHint;
    PutBytes(p + 5, s.abPad, 3);
}

void StorageFromBytes(AutoStorageSetting& s, const uint8_t* p)
{
    s.iSelected = GetU32(p);
    s.bShowHint = p[4];
    GetBytes(p + 5, s.abPad, 3);
}
} // namespace

void DocumentationStruct::ToBytes(uint8_t* p) const
{
    PutU32(p, LineEndIndex);
    PutU32(p + 4, ColumnSeparatorIndex);
    PutU32(p + 8, DecimalSeparatorIndex);
    StorageToBytes(sAutoStorageMW, p + 12);
    StorageToBytes(sAutoStorageIONIO, p + 20);
    // This storage has no hint flag, so it takes 4 bytes and the next field follows at 32.
    PutU32(p + 28, sAutoStorageDM.iSelected);
    PutU32(p + 32, IdentStorageMode);
    p[36] = ReservedFlag;
    PutBytes(p + 37, abPad37, 3);
    PutU32(p + 40, DiagramSize);
    // The order here is the stored order: ShowPhysUnit, at index 6, goes to byte 44 + 6 = 50.
    const BYTE flags[12] = {ShowHeadline,     ShowAddress,           ShowUncertainity, SavedShowUncertainity,
                            ShowComment,      ShowDateAndTime,       ShowPhysUnit,     ShowHeadlineIONIO,
                            ShowAddressIONIO, ShowUncertainityIONIO, ShowCommentIONIO, bPad55};
    PutBytes(p + 44, flags, 12);
    PutU32(p + 56, dwCheckSize);
    PutU32(p + 60, dwCheckSum1);
    PutU32(p + 64, dwCheckSum2);
}

void DocumentationStruct::FromBytes(const uint8_t* p)
{
    LineEndIndex = GetU32(p);
    ColumnSeparatorIndex = GetU32(p + 4);
    DecimalSeparatorIndex = GetU32(p + 8);
    StorageFromBytes(sAutoStorageMW, p + 12);
    StorageFromBytes(sAutoStorageIONIO, p + 20);
    sAutoStorageDM.iSelected = GetU32(p + 28);
    IdentStorageMode = GetU32(p + 32);
    ReservedFlag = p[36];
    GetBytes(p + 37, abPad37, 3);
    DiagramSize = GetU32(p + 40);
    // Must list the fields in the same order as ToBytes, or flags would change places on loading.
    BYTE* flags[12] = {&ShowHeadline,     &ShowAddress,           &ShowUncertainity, &SavedShowUncertainity,
                       &ShowComment,      &ShowDateAndTime,       &ShowPhysUnit,     &ShowHeadlineIONIO,
                       &ShowAddressIONIO, &ShowUncertainityIONIO, &ShowCommentIONIO, &bPad55};
    for (int i = 0; i < 12; ++i)
        *flags[i] = p[44 + i];
    dwCheckSize = GetU32(p + 56);
    dwCheckSum1 = GetU32(p + 60);
    dwCheckSum2 = GetU32(p + 64);
}
