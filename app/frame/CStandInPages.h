#pragma once
// Stand-ins for the pages, displays and views whose own classes come later: each is its dialog
// template's plain window. That of the measurement page carries its records, so the start-up
// check and the saving work on them.

#include "pages/sensor/ISensorPages.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "platform/CDialog.h"
#include "platform/CView.h"

class CMainFrame;

// The frame whose creation makes the view and so the pages; the pages reach their records'
// store through it.
void SetFrameUnderCreation(CMainFrame* frame);
// The page object for a template id, made by the view's constructor.
CDialog* MakePage(UINT templateId);
// The runtime classes of the display views (0 torque to 3 power, 4 the IO/NIO lamp) and of the
// diagram view.
const CRuntimeClass* StandInDisplayClass(int index);
const CRuntimeClass* StandInDiagramClass();

class CStandInPage : public CDialog
{
public:
    explicit CStandInPage(UINT templateId);

protected:
    // The frame that is being created while the view makes its pages.
    CMainFrame* m_pFrame;
};

class CStandInBackgroundPage : public CStandInPage, public IBackgroundPage
{
public:
    CStandInBackgroundPage() : CStandInPage(131) {}
    void PlaceImage(int x, int y, double scale) override;
    int m_iImageX = 0;
    int m_iImageY = 0;
    double m_dImageScale = 0.0;
};

class CStandInMeasureDiagramPage : public CStandInPage, public CMeasureDiagramRecords
{
public:
    CStandInMeasureDiagramPage() : CStandInPage(138) {}
    BOOL OnInitDialog() override;
    // Timer 1 asks the frame for the port tables again.
    void OnTimer(UINT_PTR id) override;
};

// A display or the diagram view: posts its registration at its first update.
class CStandInFormView : public CFormView
{
public:
    CStandInFormView(UINT templateId, UINT message) : CFormView(templateId), m_nMessage(message) {}
    void OnInitialUpdate() override;

private:
    UINT m_nMessage;
    bool m_bRegistered = false;
};
