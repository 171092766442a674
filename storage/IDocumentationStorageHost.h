#pragma once
// What the storage texts read outside the documentation settings: the frame's language and
// IO/NIO-header flag, the measurement page's trigger mode and IO/NIO results, the two unit
// controls beside the IO/NIO conditions, the connected sensor, the torque display's unit choice,
// the measurement settings and the clock. The frame implements it.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CMeasureAdjustSettings;
class IClock;
struct SensorInfoRecord;

class IDocumentationStorageHost
{
public:
    virtual ~IDocumentationStorageHost() = default;

    // 0 German, 1000 English, 2000 French.
    virtual int GetLanguageOffset() const = 0;
    // The frame's m_bAutoRepeat: a header is due in the one IO/NIO file.
    virtual BYTE GetAutoRepeat() const = 0;
    // The measurement page's MeasureDgrmRunState::bTrggrMode.
    virtual BYTE GetTriggerMode() const = 0;
    // The measurement page's result of IO/NIO test 1 or 2: 1 IO, 0 NIO.
    virtual BYTE GetResultIONIO(int test) const = 0;
    // The window text of the unit control beside IO/NIO condition 1 or 2.
    virtual CString GetIONIOUnitText(int test) const = 0;

    // The connected sensor.
    virtual const SensorInfoRecord& GetSensorInfo() const = 0;
    virtual double COM_GetInaccuracy(bool* valid, BYTE* calibState, const double* override) const = 0;
    virtual bool COM_IsUserCalibEqualFactory() const = 0;
    // The torque display's text of a torque in cN·m with the unit chosen by its size: the number,
    // a blank and the unit, or "n.a." outside the display's range.
    virtual CString FormatWithUnit(const CString& value) const = 0;

    virtual const CMeasureAdjustSettings& GetMeasureAdjustSettings() const = 0;
    virtual const IClock& Clock() const = 0;
};
