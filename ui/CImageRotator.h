#pragma once
// Turns an image clockwise on the screen by a whole number of degrees about its centre; the
// result is large enough for the turned corners.

#include "C32BitImageProcessor.h"

class CImageRotator : public C32BitImageProcessor
{
public:
    CImageRotator(int degrees, bool enableWeighting = false);

    CSize CalcDestSize(CSize src) override;
    bool ProcessPixels(const RGBX* src, CSize srcSize, RGBX* dest, CSize destSize) override;

protected:
    double m_dAngle; // radians
};
