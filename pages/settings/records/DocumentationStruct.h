#pragma once
// The storage settings record (68 bytes, stored whole as "DocumentationStruct"): what a
// measurement leaves on disk and how its text files look.

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Modes of the diagram storage.
enum
{
    DOCU_AUTO_STORAGE_DM_AUTO_INDEXED = 1,
    DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME = 2
};

struct AutoStorageSetting
{
    DWORD iSelected{}; // 0 none, 1 all measurements into one file, 2 each with an own index
    BYTE bShowHint{};  // show the storage hint when this storage is switched on
    BYTE abPad[3]{};
};
static_assert(sizeof(AutoStorageSetting) == 8);

struct AutoStorageDMSetting
{
    DWORD iSelected{}; // 0 none, DOCU_AUTO_STORAGE_DM_AUTO_INDEXED, DOCU_AUTO_STORAGE_DM_CONST_FILE_NAME
};
static_assert(sizeof(AutoStorageDMSetting) == 4);

struct DocumentationStruct
{
    static constexpr size_t SIZE = 68;
    static constexpr size_t CHECK_OFFSET = 56;

    DWORD LineEndIndex{};          // 0 CR LF, 1 LF CR, 2 CR, 3 LF
    DWORD ColumnSeparatorIndex{};  // 0 TAB, 1 ';', 2 ',', 3 '.', 4 space
    DWORD DecimalSeparatorIndex{}; // 0 ',', 1 '.'
    AutoStorageSetting sAutoStorageMW;
    AutoStorageSetting sAutoStorageIONIO;
    AutoStorageDMSetting sAutoStorageDM;
    DWORD IdentStorageMode{}; // 0 none, 1 each with an own index
    BYTE ReservedFlag{};
    BYTE abPad37[3]{};
    DWORD DiagramSize{}; // 0 max, 1 normal, 2 min, 3 window
    BYTE ShowHeadline{};
    BYTE ShowAddress{};
    BYTE ShowUncertainity{};
    BYTE SavedShowUncertainity{};
    BYTE ShowComment{};
    BYTE ShowDateAndTime{};
    BYTE ShowPhysUnit{};
    BYTE ShowHeadlineIONIO{};
    BYTE ShowAddressIONIO{};
    BYTE ShowUncertainityIONIO{};
    BYTE ShowCommentIONIO{};
    BYTE bPad55{};
    DWORD dwCheckSize{};
    DWORD dwCheckSum1{};
    DWORD dwCheckSum2{};

    void ToBytes(uint8_t* out) const;
    void FromBytes(const uint8_t* in);
};
static_assert(sizeof(DocumentationStruct) == DocumentationStruct::SIZE);
static_assert(offsetof(DocumentationStruct, sAutoStorageMW) == 12);
static_assert(offsetof(DocumentationStruct, sAutoStorageIONIO) == 20);
static_assert(offsetof(DocumentationStruct, sAutoStorageDM) == 28);
static_assert(offsetof(DocumentationStruct, IdentStorageMode) == 32);
static_assert(offsetof(DocumentationStruct, ReservedFlag) == 36);
static_assert(offsetof(DocumentationStruct, DiagramSize) == 40);
static_assert(offsetof(DocumentationStruct, ShowHeadline) == 44);
static_assert(offsetof(DocumentationStruct, ShowCommentIONIO) == 54);
static_assert(offsetof(DocumentationStruct, dwCheckSize) == 56);
static_assert(offsetof(DocumentationStruct, dwCheckSum2) == 64);
