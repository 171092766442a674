/*
 * Passes measured values on to whichever views are registered with the frame at the moment of the
 * call. Display and Diagram look the view up each time and give null when it is absent; the other
 * methods then do nothing or return a neutral answer. The measurement can therefore run without
 * these windows.
 */
#include "CFrameValueViews.h"

#include "CMainFrame.h"

#include "display/CAFormDiagram.h"
#include "display/CAFormDisplay.h"
#include "pages/settings/ISettingsPages.h"

CAFormDisplay* CFrameValueViews::Display(int display) const
{
    // Null for an unregistered view and also for a window of another type.
    return dynamic_cast<CAFormDisplay*>(m_frame.GetDisplayView(display));
}

bool CFrameValueViews::IsFieldReady(int display, int field)
{
    CAFormDisplay* view = Display(display);
    // The order of the tests matters: the view and the range 0 to 3 are checked before m_bReady is
    // indexed.
    return view && field >= 0 && field < 4 && view->m_bReady[field];
}

void CFrameValueViews::SetFieldText(int display, int field, const CString& text)
{
    if (CAFormDisplay* view = Display(display))
        view->SetFieldText(field, text);
}

CAFormDiagram* CFrameValueViews::Diagram() const
{
    return m_frame.DiagramView();
}

double CFrameValueViews::AddMeasuredSample(double value1, double value2, double value3, int kindId)
{
    // The diagram supplies the sample's time through the pointer; without a diagram the time stays
    // 0.0.
    double time = 0.0;
    if (CAFormDiagram* diagram = Diagram())
        diagram->AddMeasuredSample(value1, value2, value3, &time, kindId);
    return time;
}

int CFrameValueViews::GetPointCount()
{
    CAFormDiagram* diagram = Diagram();
    return diagram ? diagram->GetPointCount() : 0;
}

bool CFrameValueViews::IsPointLimitReached()
{
    CAFormDiagram* diagram = Diagram();
    return diagram && diagram->IsPointLimitReached();
}

bool CFrameValueViews::GetLastSample(double values[3])
{
    CAFormDiagram* diagram = Diagram();
    // On false the caller's array is left untouched.
    if (!diagram)
        return false;
    for (int i = 0; i < 3; ++i)
        values[i] = diagram->m_dLastValue[i];
    return true;
}

bool CFrameValueViews::GetLastRow(int measurand, double* value)
{
    CAFormDiagram* diagram = Diagram();
    // The range test guards both arrays, and the known flag tells a real 0.0 from a measurand that
    // has no row value yet. On false *value is not written.
    if (!diagram || measurand < 0 || measurand > 3 || !diagram->m_bLastRowKnown[measurand])
        return false;
    *value = diagram->m_dLastRow[measurand];
    return true;
}

void CFrameValueViews::FinishDiagram()
{
    if (CAFormDiagram* diagram = Diagram())
    {
        // The timer is stopped first; the direct refresh then draws what came in since its last
        // tick, as no further tick will.
        diagram->KillTimer(CAFormDiagram::TIMER_REFRESH);
        diagram->RefreshDiagram(1);
    }
}

void CFrameValueViews::PressMeasureStart()
{
    // The press goes through the page's own button handler, so the page does the same work as for
    // a click.
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_frame.m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStart();
}

void CFrameValueViews::PressMeasureStop()
{
    if (auto* page = dynamic_cast<IMeasureDiagramPage*>(m_frame.m_sPointer.pDlgMeasureDiagram))
        page->OnBnClickedButtonMeasureStop();
}
