#pragma once
// The frame's measured values to its windows: the display fields go to the registered display
// views, the samples to the registered diagram view, the presses of Start and Stop to the
// measurement page.

#include "IMeasuredValueViews.h"

class CMainFrame;
class CAFormDisplay;
class CAFormDiagram;

class CFrameValueViews : public IMeasuredValueViews
{
public:
    explicit CFrameValueViews(CMainFrame& frame) : m_frame(frame) {}

    bool IsFieldReady(int display, int field) override;
    void SetFieldText(int display, int field, const CString& text) override;

    double AddMeasuredSample(double value1, double value2, double value3, int kindId) override;
    int GetPointCount() override;
    bool IsPointLimitReached() override;
    bool GetLastSample(double values[3]) override;
    bool GetLastRow(int measurand, double* value) override;
    void FinishDiagram() override;
    void PressMeasureStart() override;
    void PressMeasureStop() override;
    void SetRepeatMarker(BYTE) override {}

private:
    CAFormDisplay* Display(int display) const;
    CAFormDiagram* Diagram() const;
    CMainFrame& m_frame;
};
