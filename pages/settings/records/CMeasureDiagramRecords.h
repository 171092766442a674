#pragma once
// The records of the measurement page: its stored options and the run state that the protocol,
// the frame and the other pages share. The page derives from this class.

#include "MeasureDgrmStruct.h"
#include "platform/WinTypes.h"

#include <memory>

class CSettingsStore;

class CMeasureDiagramRecords
{
public:
    CMeasureDiagramRecords();
    virtual ~CMeasureDiagramRecords();
    CMeasureDiagramRecords(const CMeasureDiagramRecords&) = delete;
    CMeasureDiagramRecords& operator=(const CMeasureDiagramRecords&) = delete;

    // Clears the run state (except bTrggrWasActivLastTime and bEnableParameterSets), enables the
    // angle-zero boxes and clears the three options; bStartBySystemTime keeps its value, since
    // the measurement-settings page owns it.
    void SetDefaults();
    // The first load: the stored record when it has exactly 16 bytes and the stored version is
    // current (versionCurrent), else the defaults. True when the stored record was taken.
    bool ReadSettingsFromRegistry(const CSettingsStore& store, bool versionCurrent);
    // Fresh check words, then the record.
    void WriteSettingsToRegistry(CSettingsStore& store);
    // The frame's start-up check: true when the check words verify, else the defaults apply.
    bool CheckRecordAtStartUp();

    std::unique_ptr<MeasureDgrmRunState> m_psMsureDgrm;
    std::unique_ptr<MeasureDgrmStruct> m_psMeasureDgrmStruct;

    BYTE m_iTextsOutdated = 0;  // the next showing rebuilds the page's texts
    BYTE m_bHighSampleRate = 1; // the rate is 5000/sec or 2500/sec
    BYTE m_bResultIONIO1 = 1;   // IO/NIO results of the last measurement
    BYTE m_bResultIONIO2 = 1;
};
