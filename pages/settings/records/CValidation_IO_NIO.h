#pragma once
// The IO/NIO check of a stopped measurement: up to two conditions, each a measured variable whose
// maximum must lie within a lower and an upper limit. Run by the measurement page's Stop.

#include "IMeasureSettingsHost.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <utility>

class IPromptService;

// {condition 1, condition 2}: 1 IO (within the limits), 0 NIO.
using IONIOResult = std::pair<BYTE, BYTE>;

// What each condition tested, for the IO/NIO row of the storage: the value in display units and
// its MeasurandId; 0 for a condition that was not tested.
struct IONIOTestedValues
{
    double adValue[2]{};
    int aiMeasurandId[2]{};
    // The measurement took no value: the tested conditions have no value and no verdict.
    bool bWithoutValues = false;
};

// Variants of the measurement, as the check takes them.
enum
{
    IONIO_VARIANT_SPEED = 1,
    IONIO_VARIANT_ANGLE = 2
};

class CValidation_IO_NIO
{
public:
    explicit CValidation_IO_NIO(IPromptService& prompt) : m_prompt(prompt) {}

    // measurand1/2: list index of the condition's measured variable, 0 torque, 1 the second
    // (speed in variant 1, angle in variant 2), 2 power; negative: the condition is not used.
    // The limit texts take ',' or '.'; an empty text means no limit on that side.
    IONIOResult Execute(const MeasuredValueSnapshot& values, int measurand1, int measurand2, CString low1,
                        CString high1, CString low2, CString high2, int variant,
                        IONIOTestedValues* pTested = nullptr);

private:
    IPromptService& m_prompt;
};
