#pragma once
// The background page, shown when no other page is: the logo on light blue, placed and zoomed by
// the view whenever its size changes.

#include "IInfoBoxHost.h"
#include "ISensorPages.h"

#include "platform/CDialog.h"
#include "platform/CGdiObject.h"
#include "ui/CWndImage.h"

class CDlgVMBk : public CDialog, public IBackgroundPage
{
public:
    // Without a host the page takes the application's main window at its first initialisation.
    explicit CDlgVMBk(IInfoBoxHost* host = nullptr);

    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void PlaceImage(int x, int y, double zoom) override;

    IInfoBoxHost* m_pMainFrame = nullptr;
    CWndImage m_wndLogo;
    CBrush m_brushBackground;
    COLORREF m_crBackground;
    int m_bFirstPlace = 1;
    int m_bFirstInit = 1;
};
