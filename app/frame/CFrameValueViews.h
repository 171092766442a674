#pragma once
// The frame's measured values to its windows: the display fields go to the registered display
// views. The diagram and the measurement page's buttons are not reached from here yet: no point
// is kept and no button is pressed.

#include "IMeasuredValueViews.h"

class CMainFrame;
class CAFormDisplay;

class CFrameValueViews : public IMeasuredValueViews
{
public:
    explicit CFrameValueViews(CMainFrame& frame) : m_frame(frame) {}

    bool IsFieldReady(int display, int field) override;
    void SetFieldText(int display, int field, const CString& text) override;

    double AddMeasuredSample(double, double, double, int) override { return 0.0; }
    int GetPointCount() override { return 0; }
    bool IsPointLimitReached() override { return false; }
    bool GetLastSample(double[3]) override { return false; }
    void FinishDiagram() override {}
    void PressMeasureStart() override;
    void PressMeasureStop() override;
    void SetRepeatMarker(BYTE) override {}

private:
    CAFormDisplay* Display(int display) const;
    CMainFrame& m_frame;
};
