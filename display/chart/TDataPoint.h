#pragma once

// One point of a curve, as the chart's owners hand their arrays over.
struct TDataPoint
{
    double fXVal = 0.0;
    double fYVal = 0.0;
};
