#pragma once
// The info box of the help menu: the logo, the caption and the program's version line, on the
// light blue of the background page.

#include "IInfoBoxHost.h"

#include "platform/CDialog.h"
#include "platform/CGdiObject.h"
#include "ui/CWndImage.h"

constexpr UINT IDD_DLG_INFO = 100;
constexpr UINT IDC_INFO_VERSION = 1239;
constexpr UINT IDC_LOGO_FRAME = 1023;
constexpr UINT IDB_LOGO = 140;
constexpr COLORREF INFO_BACKGROUND = RGB(190, 210, 250);
// The program's version as the info box shows it.
constexpr const char* TORMEDA_VERSION_NUMBER = "2.19";

class CDlgInfo : public CDialog
{
public:
    // host null: the application's main window at the first initialisation.
    explicit CDlgInfo(IInfoBoxHost* host = nullptr);

    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

    CWndImage m_wndLogo;
    CBrush m_brushDialog;
    CBrush m_brushStatic;
    CBrush m_brushVersion;
    IInfoBoxHost* m_pMainFrame = nullptr;
    int m_bFirstInit = 1;
    int m_iLanguageOffset = 0;
};
