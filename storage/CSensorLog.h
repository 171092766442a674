#pragma once
// The per-sensor log for service diagnosis: one text file per stator serial number below the
// user's data folder, "Varnholt/Sensors/<serial>.txt". While logging is on, connection events,
// angle/speed switching, short replies during configuration flows and the closing of the program
// add an entry: a title line, a dashed line and either the caller's trace text or a dump of the
// configuration blocks, the measurand boxes and the displays.
//
// The main frame derives from this class and owns the log's switches with it; everything else it
// needs comes through ISensorLogHost. GUI thread only: the statics need no lock. The file is opened
// in append mode for each entry, so another instance writing the same file loses nothing.

#include "ISensorLogHost.h"

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "protocol/SensorInfoRecord.h"

class IClock;

class CSensorLog
{
public:
    explicit CSensorLog(ISensorLogHost& host);
    CSensorLog(ISensorLogHost& host, const IClock& clock);
    virtual ~CSensorLog() = default;
    CSensorLog(const CSensorLog&) = delete;
    CSensorLog& operator=(const CSensorLog&) = delete;

    // Appends one entry for the sensor of the record. An empty event text stands for the
    // connection event, an empty extra text for the state dump. Failures drop the entry silently.
    void WriteSensorLog(const SensorInfoRecord& record, const CString& eventText, const CString& extraText);

    // The file an entry for this serial number goes to (0: the last one seen), below the folder.
    static CString SensorLogPath(const CString& dataFolder, DWORD statorSerial);

    // Files above this size are deleted before the next entry.
    static constexpr long long kMaxLogBytes = 1024LL * 1024LL;

    // 1: the log is off, 0: on. Stored as is in "Language"/"WriteLogFile".
    int m_bWriteLogFile = 1;
    // The next entry carries the start banner (the first of the run).
    BYTE m_bLogAppStarted = 1;
    // The next entry carries the end banner; the frame's close sets it before its entry.
    BYTE m_bLogEndBanner = 0;

    // State of the run, shared by every log.
    static int s_iLastStatorSerial;   // last non-zero serial number seen; starts at 1
    static BYTE s_bSystemInfoPending; // the system information still due after a version change
    static BYTE s_bByteIndexPending;  // s_strByteIndex not built yet
    static CString s_strByteIndex;

private:
    CString BuildTitle(const CString& serialText, const CString& eventText);
    CString BuildStateDump();

    ISensorLogHost& m_logHost;
    const IClock& m_logClock;
};
