#pragma once
// The diagram's curves as the row writers read them back: curves 0, 1 and 2 hold the points of
// the axes Y1, Y2 and Y3; all curves of one sample share their x.

class ICurveSource
{
public:
    virtual ~ICurveSource() = default;
    virtual int GetPointCount(int curve) const = 0;
    // 0.0 outside 0 .. count - 1.
    virtual double GetX(int curve, int i) const = 0;
    virtual double GetY(int curve, int i) const = 0;
};
