#pragma once
// The storage side of the documentation page: the names of the storage files, the header block
// of the measured-value and IO/NIO files, their column and IO/NIO header lines and their end
// lines. All of it is text; the frame's storage writes it. The page derives from this class.

#include "IDocumentationStorageHost.h"
#include "pages/settings/records/CDocumentationSettings.h"

#include <cstdint>

// Which file a header is built for.
enum StorageFileKind
{
    STORAGE_FILE_MEASURED_VALUES = 0,
    STORAGE_FILE_IONIO = 1
};

class CDocumentationStorage : public CDocumentationSettings
{
public:
    explicit CDocumentationStorage(IDocumentationStorageHost& host);

    // --- File names -------------------------------------------------------------------------
    // Mode 0 (measurement start): a new stamp time, then the measured-value, IO/NIO and diagram
    // names. Mode 1 (diagram storage at the end): the diagram name again, with the start's stamp
    // time. Any other mode does nothing.
    void BuildStorageFileNames(int mode);
    void BuildMeasValueFileName();
    void BuildIoNioFileName();
    void BuildDiagramFileName();
    // The name part that stamps a file: local time of the moment and the index,
    // "yyyyMMddHHmmss" and at least four digits of the index.
    CString FormatStorageStamp(int64_t moment, int index) const;
    // The same stamp with the local time of the given clock; the sensor report is named by it.
    static CString FormatStorageStamp(const IClock& clock, int64_t moment, int index);

    // --- Texts --------------------------------------------------------------------------------
    // The header block of a storage file; empty for a one-file IO/NIO storage whose header was
    // written before (m_bAutoRepeat 0). Sets m_tStart when the block carries the start line and
    // keeps every measured-value block in m_strKeptHeader. fileIsEmpty: the target holds nothing
    // yet, so even a one-file IO/NIO storage needs its header.
    CString BuildCsvHeader(int kind, bool fileIsEmpty = false);
    // Appends the column line of the measured-value table.
    void BuildValueColumnHeader(CString& text, int languageOffset) const;
    // Appends the two header lines of the IO/NIO result table.
    void BuildIoNioSection(CString& text, int languageOffset) const;
    // The stop date, time and duration that close a file; empty without ShowDateAndTime.
    CString BuildCsvEndLines() const;

    // Local date and time of a moment as the files write them, without surrounding blanks.
    CString DateOf(int64_t moment, int languageOffset) const;
    CString TimeOf(int64_t moment, int languageOffset) const;

    IDocumentationStorageHost& Host() const { return m_host; }

    // Seconds since 1970 that stamp all names of one measurement.
    int64_t m_tStorageNameTime = 0;
    // Without extension.
    CString m_strMWFileNameBase;
    CString m_strMWFileNameIndexed;
    CString m_strIONIOFileNameBase;
    CString m_strIONIOFileNameIndexed;
    CString m_strDMFileNameBase;
    CString m_strDMFileName;

    // The last measured-value header block, for a later save by hand.
    CString m_strKeptHeader;
    // Start and stop of the measurement, seconds since 1970.
    int64_t m_tStart = 0;
    int64_t m_tStop = 0;
    // From the first row to the last by the measurement's own clock, seconds; negative when the
    // measurement has no rows, and the stamps above give the duration.
    double m_dRowSpan = -1.0;

private:
    // base + stamp with the first index whose name + extension is free.
    CString FirstFreeIndexedName(const CString& base, const char* extension) const;
    // A free text (headline, address, comment) with each of its line breaks as the chosen one.
    CString WithLineEnd(const CString& text) const;

    IDocumentationStorageHost& m_host;
};
