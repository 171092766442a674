#pragma once
// What the measurement settings need of the main frame and the protocol it carries. The frame
// implements it; tests hand in a small fake.

#include "platform/WinTypes.h"

class IPromptService;

// Indexes of the per-measurand arrays, in the frame's order.
enum
{
    MV_TORQUE = 0,
    MV_ANGLE = 1,
    MV_SPEED = 2,
    MV_POWER = 3
};

// A copy of the frame's measured values at the end of a measurement, in display units. The
// maxima of a measurand that the stored rows hold are those of the rows.
struct MeasuredValueSnapshot
{
    double adCurrent[4]{};
    double adMin[4]{};
    double adMax[4]{};
    // The maximum as it stood when the stop trigger's measurand last rose.
    double adStopMax[4]{};
    // False when the measurement took no value: its maxima are then no results.
    bool bHasValues = true;
};

class IMeasureSettingsHost
{
public:
    virtual ~IMeasureSettingsHost() = default;

    // Pulses per revolution of the connected sensor's angle channel; 0 while none is connected.
    virtual DWORD GetPulsesPerRevolution() const = 0;
    // The trigger levels the frame compares incoming values against.
    virtual void SetStartLevel(double level) = 0;
    virtual void SetStopLevel(double level) = 0;
    virtual MeasuredValueSnapshot GetMeasuredValueSnapshot() const = 0;
    // True when the stored settings were written by this program version; stored records are
    // taken only then.
    virtual bool IsStoredVersionCurrent() const = 0;
    virtual IPromptService& Prompt() = 0;
};
