#pragma once
// What the measurement-settings page needs of the main frame beyond its record's services: the
// language, the frame's display state, the sensor behind the protocol, and the measurement page
// and display views, which the page reaches only through the frame. Tests hand in a fake.

#include "pages/settings/records/IMeasureSettingsHost.h"
#include "platform/CString.h"

#include <cstdint>

class CSettingsStore;
class IParameterSetsHost;

struct MSG;

class IMeasureAdjustHost : public IMeasureSettingsHost
{
public:
    // ---- frame ----
    virtual int GetLanguageOffset() = 0;
    virtual CSettingsStore& SettingsStore() = 0;
    // Seconds since 1970.
    virtual int64_t NowSeconds() = 0;
    virtual bool IsStartUpPending() = 0;
    // The frame's keyboard handling, offered every message first; true when consumed.
    virtual bool HandleShortcutKeys(MSG* msg) = 0;
    // The unit text id shown for a measurand (MV_TORQUE .. MV_POWER).
    virtual int GetUnitStringId(int measurand) = 0;
    virtual void SetUnitStringId(int measurand, int textId) = 0;
    // Recomputes the scaling and refreshes the displays (event 3: new scaling).
    virtual void UpdateMeasuredValues(int event) = 0;
    virtual void ShowViewsTorqueAngle() = 0;
    virtual void ShowViewsTorqueSpeedPower() = 0;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // The navigation tree's view state of the IO/NIO lamp: 1 a condition active, 2 none.
    virtual void SetIONIOLampState(int state) = 0;

    // ---- sensor, through the protocol ----
    virtual BYTE GetSensorRevision() = 0;
    // The torque upper range value in cN·m (may be negative).
    virtual double GetUpperRangeValue() = 0;
    // The port the sensor is connected through; empty while none is.
    virtual CString GetCurrentPortName() = 0;
    virtual BYTE GetEndlessAngleFlag() = 0;
    virtual void SetEndlessAngleFlag(BYTE on) = 0;
    virtual void SwitchSensorToAngle() = 0;
    virtual void SwitchSensorToSpeed() = 0;
    // Whether a parameter set is being applied, in the given phase (53 the apply, 54 the
    // trigger directions).
    virtual bool IsParameterSetPhase(int phase) = 0;
    // What the parameter-set dialog needs of the frame; null where it cannot run.
    virtual IParameterSetsHost* ParameterSetsHost() { return nullptr; }

    // ---- measurement page ----
    virtual void SetHighSampleRate(bool high) = 0;
    virtual void MarkMeasurePageTextsOutdated() = 0;
    // Start by system time: on unchecks and disables the auto-repeat box and sets the record's
    // auto-repeat 0 and start-by-time 1; off enables the box and clears start-by-time.
    virtual void SetStartBySystemTime(bool on) = 0;
    virtual bool IsStartBySystemTime() = 0;

    // ---- display views (MV_TORQUE .. MV_POWER) ----
    // Removes a tare the display applies (nothing when none is applied).
    virtual void ResetDisplayTare(int measurand) = 0;
};
