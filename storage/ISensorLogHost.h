#pragma once
// What the per-sensor log needs of the frame, the protocol and the pages: the main frame
// implements it, tests use a small fake.

#include "platform/CString.h"
#include "protocol/ConfigBlockDescriptor.h"

class ISensorLogHost
{
public:
    virtual ~ISensorLogHost() = default;

    // The user's local application-data folder; false when there is none.
    virtual bool GetSensorLogDataFolder(CString& folder) = 0;
    // The system-information text collected at start; it opens every new log file.
    virtual CString GetSensorLogSystemInfo() = 0;
    // The version stored by the previous run equals this program's.
    virtual bool IsStoredVersionCurrent() const = 0;
    // 0 German, 1000 English, 2000 French: the language of the date and time texts.
    virtual int GetLanguageOffset() = 0;
    // The last frame read from and written to each configuration block, with its check result.
    virtual const ConfigBlockTable& GetSensorLogBlocks() = 0;
    // The measurement-settings page's measurand boxes 1093 to 1096 (index 0 torque, 1 angle,
    // 2 speed, 3 power) are ticked.
    virtual bool IsMeasurandBoxTicked(int index) = 0;
    // The digital display of that measurand is visible.
    virtual bool IsDisplayVisible(int index) = 0;
};
