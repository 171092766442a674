#pragma once
// Stand-ins for the pages and views whose own classes come later: each is its dialog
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

class CStandInPage : public CDialog
{
public:
    explicit CStandInPage(UINT templateId);
    // The frame's shortcuts come first, so Esc never reaches the dialog's Cancel.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The frame that is being created while the view makes its pages.
    CMainFrame* m_pFrame;
};

class CStandInMeasureDiagramPage : public CStandInPage, public CMeasureDiagramRecords
{
public:
    CStandInMeasureDiagramPage() : CStandInPage(138) {}
    BOOL OnInitDialog() override;
    // Timer 1 asks the frame for the port tables again.
    void OnTimer(UINT_PTR id) override;
};
