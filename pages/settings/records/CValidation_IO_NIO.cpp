/*
 * Judges up to two conditions by comparing measured maxima with limits given as text. Four steps,
 * a lower and an upper one per condition, run through one loop, and a failed comparison turns its
 * condition to NIO for good. The value and measurand tested are handed back through pTested when
 * the caller supplies it.
 */
#include "CValidation_IO_NIO.h"

#include "LeadingNumber.h"
#include "MeasureAdjustStruct.h"
#include "platform/CPrompt.h"

#include <cfloat>

IONIOResult CValidation_IO_NIO::Execute(const MeasuredValueSnapshot& values, int measurand1, int measurand2,
                                        CString low1, CString high1, CString low2, CString high2, int variant,
                                        IONIOTestedValues* pTested)
{
    BYTE io[2] = {1, 1};
    if (pTested)
        *pTested = IONIOTestedValues();

    // A side without a limit tests against the largest single-precision value.
    const CString noUpper = CString::Formatted("%.9e", static_cast<double>(FLT_MAX));
    // Written as text, here "-3.402823466e+38", so that a missing limit takes the same way through
    // LeadingDouble as a typed one.
    const CString noLower = "-" + noUpper;

    struct Step
    {
        int condition; // 0 or 1
        int measurand;
        CString limit;
        bool upper;
    };
    Step steps[4] = {{0, measurand1, low1.IsEmpty() ? noLower : low1, false},
                     {0, measurand1, high1.IsEmpty() ? noUpper : high1, true},
                     {1, measurand2, low2.IsEmpty() ? noLower : low2, false},
                     {1, measurand2, high2.IsEmpty() ? noUpper : high2, true}};

    for (Step& step : steps)
    {
        // An unused condition skips both its steps and so keeps the initial 1, IO.
        if (step.measurand < 0)
            continue;
        // LeadingDouble knows only the point as decimal sign; "12,5" would otherwise read as 12.
        step.limit.Replace(',', '.');
        // Tested after the skip, so a wrong variant goes unnoticed while both conditions are
        // unused; otherwise both results become 0.
        if (variant != IONIO_VARIANT_SPEED && variant != IONIO_VARIANT_ANGLE)
        {
            m_prompt.MessageBox("improper call of CValidation_IO_NIO.Execute()", CString(), MB_OK);
            return {0, 0};
        }
        double value;
        int measurandId;
        switch (step.measurand)
        {
        case 0:
            value = values.adMax[MV_TORQUE];
            measurandId = MEASURAND_TORQUE;
            break;
        case 1:
            if (variant == IONIO_VARIANT_ANGLE)
            {
                value = values.adMax[MV_ANGLE];
                measurandId = MEASURAND_ANGLE;
            }
            else
            {
                value = values.adMax[MV_SPEED];
                measurandId = MEASURAND_SPEED;
            }
            break;
        case 2:
            value = values.adMax[MV_POWER];
            measurandId = MEASURAND_POWER;
            break;
        default:
            m_prompt.MessageBox("one of measurands for IO/NIO Control cannot be defined", CString(), MB_OK);
            continue;
        }
        if (pTested)
        {
            pTested->adValue[step.condition] = value;
            pTested->aiMeasurandId[step.condition] = measurandId;
        }
        const double limit = LeadingDouble(step.limit);
        // The limits themselves still pass: with 10 to 12.5, a maximum of 12.5 stays IO and 12.6
        // gives NIO.
        if (step.upper ? value > limit : value < limit)
            io[step.condition] = 0;
    }
    return {io[0], io[1]};
}
