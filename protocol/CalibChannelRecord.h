#pragma once
// One channel of the user adjustment: the new calibration the adjustment page computes and the
// stage readings the raw-value capture collects.

#include "WinTypes.h"

// Mean of a stage not taken yet.
constexpr double CALIB_MEAN_NONE = 66666.6666666;

struct CalibChannelRecord
{
    int iOffset = 0;
    DWORD uGain = 0;
    DWORD uFactor = 0;
    DWORD uReading[3] = {};
    double dMean[3] = {CALIB_MEAN_NONE, CALIB_MEAN_NONE, CALIB_MEAN_NONE};
    BYTE bDone[3] = {};
    BYTE bIdle = 1;

    // Back to idle with no stage taken; the computed gain and factor stay.
    void Reset()
    {
        iOffset = 0;
        for (int i = 0; i < 3; ++i)
        {
            uReading[i] = 0;
            dMean[i] = CALIB_MEAN_NONE;
            bDone[i] = 0;
        }
        bIdle = 1;
    }
};
