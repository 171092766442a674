#pragma once
// What the sensor information page asks of the main frame: the language, the start-up state, the
// protocol's sensor record and answers, and the torque display's text with a unit. The frame
// implements it; a test hands the page a fake.

#include "IInfoBoxHost.h"

#include "platform/CString.h"
#include "protocol/SensorInfoRecord.h"

class ISensorInformationHost : public IInfoBoxHost
{
public:
    virtual bool IsStartUpPending() = 0;
    virtual const SensorInfoRecord& GetSensorInfo() = 0;
    // The uncertainty of the active adjustment in percent; valid tells whether it may be shown.
    virtual double GetActiveUncertainty(bool* valid) = 0;
    virtual bool IsUserCalibEqualFactory() = 0;
    // The chosen port's name and the protocol's status text: equal (or no port) means no sensor.
    virtual CString GetChosenPortText() = 0;
    virtual CString GetPortStatusText() = 0;
    // The torque display's text of a value in cN·m with an automatically chosen unit.
    virtual CString FormatTorqueWithUnit(const CString& valueCNm, CString* number, CString* unit,
                                         int* unitId) = 0;
};
