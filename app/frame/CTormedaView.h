#pragma once
// The view between the docking bars: it owns the nine pages, creates them hidden at its first
// update, announces itself and every page to the frame, and places the background page's logo.

#include "platform/CDialog.h"
#include "platform/CView.h"

class CMainFrame;

class CTormedaView : public CView
{
public:
    CTormedaView();
    ~CTormedaView() override;

    void OnInitialUpdate() override;
    void RegisterPages();
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    // Shows the page of that template and hides the others.
    void ShowOnly(UINT templateId);
    CDialog* PageOf(UINT templateId) const;

    // The logo's factor for the smaller side of the view, before the common factor 1.3.
    static double LogoFactor(int smallerSide);
    // Where the logo goes in a view of cx by cy, and its scale.
    static void PlaceLogo(int cx, int cy, int& x, int& y, double& scale);

    CMainFrame* m_pMainFrame = nullptr;
    CDialog* m_pDlgVMBk = nullptr;
    CDialog* m_pDlgSensorConnection = nullptr;
    CDialog* m_pDlgSensorInformation = nullptr;
    CDialog* m_pDlgMeasureAdjust = nullptr;
    CDialog* m_pDlgDocumentation = nullptr;
    CDialog* m_pDlgSensorCalibration = nullptr;
    CDialog* m_pDlgMeasureDiagram = nullptr;
    CDialog* m_pDlgDiagnostic = nullptr;
    CDialog* m_pDlgUserData = nullptr;
    BOOL m_bFirstUpdate = TRUE;

private:
    CDialog** Pages() { return &m_pDlgVMBk; }
    static constexpr int kPages = 9;
    void DeletePages();
};
