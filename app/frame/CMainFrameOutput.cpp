// The printout of the diagram page and the diagram bar's layout while the diagram is printed,
// stored as a picture or drawn into one: the bar floats at a defined size, off the screen, and
// goes back to where it was afterwards.
#include "CMainFrame.h"

#include "app/CDateTimeText.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "platform/CImageList.h"
#include "platform/CMessageQueue.h"
#include "platform/CPrintDialog.h"
#include "platform/CPrinterDC.h"
#include "ui/CEnBitmap.h"
#include "ui/CPage.h"

#include <QString>

namespace
{
// The logo of the printout.
constexpr UINT IDB_PRINT_LOGO = 1287;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The size choice of the printout: the work area's width at the diagram's own aspect ratio.
constexpr int kSizeChoicePrint = 4;
constexpr double kPrintAspect = 1.40625;
// Text flags of the printout's texts; frame lines that end in the sheet's corner get flag 2.
constexpr UINT kTextFlags = 0x80;

// The first count characters of text without its line breaks; a character is never cut in half.
CString OneLineStart(const CString& text, int count)
{
    CString line = text;
    line.Remove('\r');
    line.Remove('\n');
    const QString chars = QString::fromUtf8(line.GetString(), line.GetLength());
    return CString(chars.left(count).toUtf8().toStdString());
}

// A value given in 600ths of an inch on a printer of q dots per inch.
int At(int value, int q)
{
    return value * q / 600;
}
} // namespace

// ---- the diagram bar's output layout ----

CRect CMainFrame::DiagramOutputRect(int sizeChoice, BYTE& keepSize)
{
    const CRect area = GetWorkArea();
    CRect r;
    keepSize = 0;
    switch (sizeChoice)
    {
    case 0:
        r = GetVirtualWorkArea();
        break;
    case 1:
        r = area;
        break;
    case 2:
        if (area.Height() > 0 && area.Width() / area.Height() >= 1)
            r = CRect(area.left, area.top, 800, 809);
        else
            r = CRect(area.left, area.top, 809, 800);
        break;
    case 3:
        keepSize = 1;
        return r;
    case kSizeChoicePrint:
        r = CRect(area.left, area.top, area.Width(), static_cast<int>(area.Width() / kPrintAspect));
        FitRectIntoArea(r, m_sEnvReg.rectVirtualWorkArea);
        break;
    default:
        break;
    }
    // No rectangle to float the bar at: it stays as it is.
    if (r.Width() <= 0 || r.Height() <= 0)
    {
        keepSize = 1;
        return CRect();
    }
    // A small margin, the height kept in proportion. A rectangle higher than wide has an integer
    // ratio of 0: its height is reduced by the same share as its width.
    const int d = static_cast<int>(r.Width() * 0.025);
    const int ratio = r.Width() / r.Height();
    r.right -= d;
    r.bottom -= ratio >= 1 ? d / ratio : d * r.Height() / r.Width();
    return r;
}

CRect* CMainFrame::PrepareDiagramBarForOutput(CRect* out, int* sizeChoice)
{
    CViewBarDiagram& bar = m_wndViewBarDiagram;
    const bool outermost = m_iDiagramOutputDepth++ == 0;
    if (outermost)
    {
        m_bDiagramBarWasVisible = bar.IsWindowVisible() ? 1 : 0;
        m_nDiagramBarDockId = bar.GetDockBarId();
        if (m_nDiagramBarDockId == AFX_IDW_DOCKBAR_FLOAT)
        {
            const CRect window = bar.GetFloatRect();
            const CSize size = bar.GetFloatSize();
            m_rectDiagramBarFloat =
                CRect(window.left, window.top, window.left + size.cx, window.top + size.cy);
        }
    }
    if (!bar.IsWindowVisible())
        ShowControlBar(&bar, TRUE, FALSE);

    int choice = 3;
    if (sizeChoice)
        choice = *sizeChoice;
    else if (const CDocumentationSettings* page = DocumentationPage())
        choice = static_cast<int>(page->m_psDocumentation->DiagramSize);
    BYTE keep = 0;
    const CRect r = DiagramOutputRect(choice, keep);
    // Within nested outputs the bar goes back to its place when any of them moved it.
    m_bDiagramBarKeepSize = outermost ? keep : (m_bDiagramBarKeepSize && keep ? 1 : 0);
    if (!keep)
    {
        // The picture needs the size, not the screen: floated over the frame the diagram would
        // cover the menu and the tree until it goes back.
        bar.SetOnScreen(false);
        FloatControlBar(&bar, CPoint(r.left, r.top), CBRS_ALIGN_TOP);
        bar.SetFloatRect(r.left, r.top, r.right, r.bottom);
    }
    if (out)
        *out = r;
    return out;
}

void CMainFrame::RestoreDiagramBarAfterOutput()
{
    // Only the restore that matches the outermost output puts the bar back.
    if (m_iDiagramOutputDepth == 0 || --m_iDiagramOutputDepth > 0)
        return;
    CViewBarDiagram& bar = m_wndViewBarDiagram;
    if (!m_bDiagramBarKeepSize)
    {
        if (m_nDiagramBarDockId == AFX_IDW_DOCKBAR_FLOAT)
            bar.SetFloatRect(m_rectDiagramBarFloat.left, m_rectDiagramBarFloat.top,
                             m_rectDiagramBarFloat.right, m_rectDiagramBarFloat.bottom);
        else
            DockControlBar(&bar, m_nDiagramBarDockId);
    }
    bar.SetOnScreen(true);
    if (!m_bDiagramBarWasVisible)
        ShowControlBar(&bar, FALSE, FALSE);
}

// ---- the printout ----

void CMainFrame::OnFilePrint()
{
    int choice = kSizeChoicePrint;
    PrepareDiagramBarForOutput(&m_rectPrint, &choice);
    // The diagram writes its picture and prints the page once it is laid out at the print size;
    // it puts the bar back when it is done.
    if (m_sPointer.pDiagram)
        m_sPointer.pDiagram->SetTimer(TIMER_DIAGRAM_PRINT, 1);
    else
        RestoreDiagramBarAfterOutput();
}

void CMainFrame::PrintDiagramPage()
{
    CPrintDialog dialog(m_services.prompt, FALSE,
                        PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE,
                        this);
    if (dialog.DoModal() != IDOK || !dialog.GetPrinter())
        return;
    if (!FileExists(m_strTempLogoBmp))
    {
        CEnBitmap logo(kWhite);
        logo.Attach(LoadBitmapResource(IDB_PRINT_LOGO).toImage());
        SaveBitmapFile(m_strTempLogoBmp, logo.ToBmpImage());
    }
    const DEVMODE* mode = dialog.GetDevMode();
    m_iPrintQuality = mode ? mode->dmPrintQuality : 0;
    // A PDF printer has no name of its own: the chooser's answer names it.
    m_strPrinterName = dialog.GetDeviceName();
    const int q = m_iPrintQuality;

    CPrinterDC dc(dialog.GetPrinter());
    const CRect rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    if (dc.StartDoc("Messen") == SP_ERROR)
        return;
    std::unique_ptr<CPage> page = m_services.makePrintPage ? m_services.makePrintPage(rect, &dc, MM_TEXT)
                                                           : std::make_unique<CPage>(rect, &dc, MM_TEXT);
    if (!page || dc.StartPage() == SP_ERROR)
    {
        dc.AbortDoc();
        return;
    }

    CString headline, comment;
    if (const CDocumentationSettings* doc = DocumentationPage())
    {
        headline = OneLineStart(doc->Headline, 13);
        comment = OneLineStart(doc->Comment, 30);
    }
    page->Print(0.75, 0.0, kTextFlags, 24, "%s", headline.GetString());
    page->Print(1.15, 0.0, kTextFlags, 10, "%s", comment.GetString());
    CDateTimeText now(m_services.queue.Clock(), 0, 1000, 2000, 1000, m_iLanguageOffset, 0, true);
    now.TakeCurrentTime(0, true);
    page->Print(0.75, 5.0, kTextFlags, 10, "%s", now.m_strDate.GetString());
    page->Print(1.0, 5.0, kTextFlags, 10, "%s", now.m_strTime.GetString());

    CString upperName = m_strPrinterName;
    upperName.MakeUpper();
    if (upperName.Find("PDF") >= 0)
        page->PrintBitmapFile(At(350, q), At(590, q), At(850, q), At(1090, q), m_strTempLogoBmp.GetString());
    else
        page->PrintBitmapFile(At(345, q), At(495, q), At(855, q), At(1005, q), m_strTempLogoBmp.GetString());

    static const struct
    {
        double top, left, bottom, right;
        UINT flags;
    } kFrame[] = {{0.5, 0.75, 0.5, 7.0, 0},  {0.5, 1.75, 1.5, 1.75, 0},  {0.5, 6.0, 1.5, 6.0, 0},
                  {1.5, 0.75, 1.5, 7.0, 0},  {0.5, 0.75, 10.5, 0.75, 0}, {0.5, 7.0, 10.5, 7.0, 2},
                  {10.5, 0.75, 10.5, 7.0, 0}};
    for (const auto& l : kFrame)
        page->Line(l.top, l.left, l.bottom, l.right, 2, l.flags);
    // The fold mark.
    page->Line(5.846, 0.05, 5.846, 0.15, 1, 0);

    // The diagram is wider than high: turned, it fills the sheet's height.
    CEnBitmap diagram(kWhite);
    if (diagram.LoadImageFile(m_strTempDiagramBmp))
    {
        diagram.RotateImage(270);
        SaveBitmapFile(m_strTempDiagramBmp, diagram.ToBmpImage());
        page->PrintBitmapFile(At(1100, q), At(750, q), At(6100, q), At(4100, q),
                              m_strTempDiagramBmp.GetString());
    }
    else
        page->PrintBitmapFile(At(1100, q), At(750, q), 7 * m_rectPrint.Height() * q / 600,
                              7 * m_rectPrint.Width() * q / 600, m_strTempDiagramBmp.GetString());

    if (dc.EndPage() > 0)
        dc.EndDoc();
    else
        dc.AbortDoc();
}
