#pragma once
// What the value entry needs of the four digital displays, the diagram and the measurement page.
// The frame implements nothing of these windows itself; it reaches them through this interface.

#include "platform/CString.h"
#include "platform/WinTypes.h"

class IMeasuredValueViews
{
public:
    virtual ~IMeasuredValueViews() = default;

    // display 0 torque, 1 angle, 2 speed, 3 power; field 0 value, 1 tare, 2 minimum, 3 maximum.
    // A field is ready again 100 ms after its last text.
    virtual bool IsFieldReady(int display, int field) = 0;
    virtual void SetFieldText(int display, int field, const CString& text) = 0;

    // The diagram: adds one sample and gives its time in seconds.
    virtual double AddMeasuredSample(double value1, double value2, double value3, int kindId) = 0;
    virtual int GetPointCount() = 0;
    // The diagram's point limit is on and reached.
    virtual bool IsPointLimitReached() = 0;
    // The three values of the last stored point; false while there is none.
    virtual bool GetLastSample(double values[3]) = 0;
    // A measurand's (0 torque .. 3 power) value in the last stored point, as the file's row holds
    // it; false while no point carries it.
    virtual bool GetLastRow(int measurand, double* value) = 0;
    // Stops the periodic refresh and draws the final picture.
    virtual void FinishDiagram() = 0;

    // The measurement page: its Start and Stop buttons and its repeat marker.
    virtual void PressMeasureStart() = 0;
    virtual void PressMeasureStop() = 0;
    virtual void SetRepeatMarker(BYTE value) = 0;
};
