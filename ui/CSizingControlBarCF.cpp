/*
 * Paints the caption of a sizing bar, tracks whether the bar is active, and lays out the view
 * hosted in it. Layout is driven by paint events: the first ones look up the main frame and reset
 * the layout state, and later ones recompute rectangles only when the client rectangle has
 * changed. Those rectangles then place the view's controls and set their font sizes. Hidden bars
 * are reported to the main frame, which holds the view states, but only once layout state is set
 * up and the frame has finished starting.
 */
#include "CSizingControlBarCF.h"

#include "platform/CDC.h"
#include "platform/CFrameWnd.h"
#include "platform/CSysInfo.h"
#include "platform/CWinApp.h"

#include <QApplication>
#include <QDockWidget>
#include <QFontDatabase>

namespace
{
// The seven controls of a digital display, in cell order: the value, tare, minimum and maximum
// edits, then the TARE, MIN Reset and MAX Reset buttons.
constexpr UINT kCellControl[7] = {1006, 1003, 1004, 1005, 1000, 1001, 1002};

// Computes a * b / c in 64 bits, adding half of c first so that non-negative values round to
// nearest: 85 * 96 / 144 is 56.67 and gives 57. A zero divisor gives -1.
int MulDivRound(int a, int b, int c)
{
    return c == 0 ? -1 : static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}
} // namespace

CSizingControlBarCF::CSizingControlBarCF()
{
    m_strFontFace = QFontDatabase::hasFamily("Tahoma") ? "Tahoma" : "Arial";
}

// The pointer test comes first because the frame is unknown until InitLayoutState has found it.
bool CSizingControlBarCF::FrameReady() const
{
    return m_pMainFrame && !m_bLayoutPending && !m_pMainFrame->IsStartUpPending();
}

void CSizingControlBarCF::SetWindowText(const CString& text)
{
    CSizingControlBarG::SetWindowText(text);
    RedrawTitle();
}

// ---- caption ----

COLORREF CSizingControlBarCF::GradientStrip(COLORREF first, COLORREF second, int extent, int i, int& start,
                                            int& end)
{
    // The weights 64 - i and i add up to 64, so the shift by 6 brings the sum back to a colour
    // value. Strip 0 is exactly the first colour; strip 63 is still one 64th short of the second.
    auto mix = [i](int a, int b) { return (a * (64 - i) + b * i) >> 6; };
    // Each strip ends where the next one starts, so rounding leaves no gaps: for an extent of 100,
    // strip 1 covers 1 to 3 and strip 2 covers 3 to 4.
    start = extent * i / 64;
    end = extent * (i + 1) / 64;
    return RGB(mix(GetRValue(first), GetRValue(second)), mix(GetGValue(first), GetGValue(second)),
               mix(GetBValue(first), GetBValue(second)));
}

void CSizingControlBarCF::NcPaintGripper(CDC* dc, const CRect& rcClient)
{
    if (!HasGripper())
        return;
    dc->FillSolidRect(m_rcNcArea, GetSysColor(COLOR_BTNFACE));
    const bool across = IsVertDocked(); // the caption runs across the top
    CRect rc = rcClient;
    if (across)
    {
        // The band is 11 pixels high, then grows by one on each side to 13. It stops 3 pixels
        // short of the close button.
        rc.top = rcClient.top - (m_nGripperSize + 1);
        rc.bottom = rc.top + 11;
        rc.right = m_btnClose.m_ptOrigin.x - 3;
        rc.top -= 1, rc.bottom += 1;
    }
    else
    {
        rc.left = rcClient.left - (m_nGripperSize + 1);
        rc.right = rc.left + 11;
        // In the upright caption the close button sits at the top, so the band starts 3 pixels
        // below its 11 pixel height.
        rc.top = m_btnClose.m_ptOrigin.y + 11 + 3;
        rc.left -= 1, rc.right += 1;
    }

    const COLORREF first = GetSysColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    BOOL gradient = FALSE;
    SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    if (!gradient)
        dc->FillSolidRect(rc, first);
    else
    {
        const COLORREF second =
            GetSysColor(m_bActive ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        const int extent = across ? rc.Width() : rc.Height();
        for (int i = 0; i < 64; ++i)
        {
            int start = 0, end = 0;
            const COLORREF c = GradientStrip(first, second, extent, i, start, end);
            // An extent below 64 leaves some strips empty: with 40, strip 0 runs from 0 to 0 and
            // is skipped.
            if (end <= start)
                continue;
            // The upright caption is filled from the bottom up, so the first colour lies where its
            // text begins.
            if (across)
                dc->FillSolidRect(CRect(rc.left + start, rc.top, rc.left + end, rc.bottom), c);
            else
                dc->FillSolidRect(CRect(rc.left, rc.bottom - end, rc.right, rc.bottom - start), c);
        }
    }

    CFont font;
    // The size is in tenths of a point and is scaled down as the resolution rises, 85 at 96 dpi
    // but 57 at 144, which keeps the text at about the same pixel height to fit the fixed band.
    if (font.CreatePointFont(MulDivRound(85, 96, dc->GetDeviceCaps(LOGPIXELSY)), m_strFontFace.GetString()))
    {
        if (!across)
        {
            LOGFONT lf;
            font.GetLogFont(&lf);
            // Angles are in tenths of a degree, so 900 turns the text to read upwards. The font
            // object must be emptied before it can be created again from the changed description.
            lf.lfEscapement = lf.lfOrientation = 900;
            font.DeleteObject();
            font.CreateFontIndirect(&lf);
        }
        CFont* oldFont = dc->SelectObject(&font);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const COLORREF oldColor =
            dc->SetTextColor(GetSysColor(m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        if (across)
            dc->ExtTextOut(rc.left + 3, rc.top - 1, ETO_CLIPPED, &rc, GetWindowText());
        else
            dc->ExtTextOut(rc.left - 1, rc.bottom - 3, ETO_CLIPPED, &rc, GetWindowText());
        // The old font goes back before the local one is destroyed at the end of the block.
        dc->SelectObject(oldFont);
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldColor);
    }
    m_btnClose.Paint(dc);
}

void CSizingControlBarCF::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CSizingControlBarG::OnUpdateCmdUI(target, disableIfNoHandler);
    if (!HasGripper())
        return;
    QWidget* focus = QApplication::focusWidget();
    const BOOL active = focus && Host() && Host()->isAncestorOf(focus);
    // Repaints only on a change, since this update handler runs repeatedly.
    if (active != m_bActive)
    {
        m_bActive = active;
        RedrawTitle();
    }
}

void CSizingControlBarCF::OnLButtonDown(UINT flags, CPoint point)
{
    // A press into the bar's client area gives the hosted window the focus.
    auto* dock = qobject_cast<QDockWidget*>(Host());
    if (dock && dock->widget())
        dock->widget()->setFocus(Qt::MouseFocusReason);
    // Set at once so that the caption changes with the press; OnUpdateCmdUI later derives the flag
    // from the real focus again.
    m_bActive = TRUE;
    RedrawTitle();
    CSizingControlBarG::OnLButtonDown(flags, point);
}

// ---- the frame's view states ----

void CSizingControlBarCF::OnFrameworkHidBar()
{
    if (FrameReady())
        m_pMainFrame->OnBarHidden(GetSafeHwnd());
}

void CSizingControlBarCF::OnNcLButtonUp(UINT hitTest, CPoint screen)
{
    // The base handles the click first, so the visibility tests below see its result.
    CSizingControlBarG::OnNcLButtonUp(hitTest, screen);
    if (hitTest != HTCLOSE || !FrameReady())
        return;
    // Every bar that its view state calls shown while it is hidden gets its toggle.
    const int* state = m_pMainFrame->GetViewStates();
    // A slot without a window does not count as hidden, so no command is sent for it.
    auto hidden = [this](int slot)
    {
        CWnd* bar = m_pMainFrame->GetBarWindow(slot);
        return bar && !bar->IsWindowVisible();
    };
    // Slots 0 to 4 map to consecutive commands, slot 3 to 10016 for example.
    for (int i = 0; i < 5; ++i)
        if (state[i] == 1 && hidden(i))
            m_pMainFrame->RunViewCommand(10013 + i);
    if (state[ISizingBarFrame::BAR_DIAGRAM] == 1 && hidden(ISizingBarFrame::BAR_DIAGRAM))
        m_pMainFrame->OnViewDiagramBar();
    if (state[ISizingBarFrame::BAR_NAVIGATION] == 1 && hidden(ISizingBarFrame::BAR_NAVIGATION))
        m_pMainFrame->OnViewNavigationBar();
}

// ---- the hosted view ----

bool CSizingControlBarCF::FilterHostEvent(QEvent* e)
{
    if (e->type() == QEvent::Paint)
    {
        // Paint events are handled here alone and do not reach the base's filter.
        OnPaintLayout();
        return false;
    }
    return CSizingControlBarG::FilterHostEvent(e);
}

void CSizingControlBarCF::OnPaintLayout()
{
    if (!m_pMainFrame)
        InitLayoutState();
    if (FrameReady() && IsWindowVisible())
        LayoutHostedView(GetSafeHwnd());
}

void CSizingControlBarCF::InitLayoutState()
{
    if (!m_bLayoutPending)
        return;
    // If the main window is missing or is not such a frame, the pending flag stays set and the
    // next paint tries again.
    m_pMainFrame = dynamic_cast<ISizingBarFrame*>(AfxGetMainWnd());
    if (!m_pMainFrame)
        return;
    for (int i = 0; i < 7; ++i)
    {
        m_aCellFontFresh[i] = TRUE;
        // Zero sizes differ from any real cell size, so the first layout builds the fonts.
        m_aCellLogFont[i].lfHeight = m_aCellLogFont[i].lfWidth = 0;
        m_aCellLogFontMade[i].lfHeight = m_aCellLogFontMade[i].lfWidth = 0;
    }
    for (auto& r : m_aLayoutRect)
        r[0] = r[1] = r[2] = r[3] = 0;
    m_dWidthFactor = 3.0;
    m_dHeightFactor = 1.0 / 3.0;
    m_bLayoutPending = FALSE;
}

// Fills m_aLayoutRect. Entry 0 is the current client rectangle and entry 1 the one last laid out,
// both as edges. The rest hold x, y, width and height: 2 the whole area, 3 to 9 the seven cells in
// control order, 10 the value cell the fonts were last made for.
void CSizingControlBarCF::LayoutHostedView(HWND bar)
{
    CWnd* wnd = CWnd::FromHandle(bar);
    if (!wnd || !m_pMainFrame)
        return;
    auto* sizing = dynamic_cast<CSizingControlBar*>(wnd);
    CRect rc;
    if (sizing)
        rc = sizing->GetBarClientRect();
    else
        wnd->GetClientRect(&rc);
    int* r0 = m_aLayoutRect[0];
    int* r1 = m_aLayoutRect[1];
    r0[0] = rc.left, r0[1] = rc.top, r0[2] = rc.right, r0[3] = rc.bottom;
    // Runs on each paint, so an unchanged rectangle must end here before any control is moved.
    if (r0[0] == r1[0] && r0[1] == r1[1] && r0[2] == r1[2] && r0[3] == r1[3])
        return;
    for (int i = 0; i < 4; ++i)
        r1[i] = r0[i];

    const int W = rc.Width();
    const int H = rc.Height();
    int x, y, width, height;
    // Keeps the area near three to one. A 400 x 100 client gives 288 x 88, centred across; a 250 x
    // 200 client gives 238 x 71 at the top left.
    if (H / 10.0 <= W / 30.0)
    {
        // At least three times as wide as high: the height decides.
        width = static_cast<int>(H * m_dWidthFactor) - 12;
        height = H - 12;
        x = rc.left + (W - width) / 2;
        y = rc.top + 4;
    }
    else
    {
        width = W - 12;
        height = static_cast<int>(W * m_dHeightFactor) - 12;
        x = rc.left + 4;
        y = rc.top + 4;
    }
    auto set = [this](int k, int a, int b, int c, int d)
    { m_aLayoutRect[k][0] = a, m_aLayoutRect[k][1] = b, m_aLayoutRect[k][2] = c, m_aLayoutRect[k][3] = d; };
    set(2, x, y, width, height);
    set(3, x, y, width, height / 2);
    // The value cell takes the upper half, and two rows of three cells share the lower one with
    // gaps of 4. For 288 x 88 the small cells are 93 x 18, and the second row ends exactly at the
    // area's bottom, 48 + 18 + 4 + 18 = 88.
    const int cw = (width - 8) / 3;
    const int ch = (height / 2 - 8) / 2;
    const int y1 = y + height / 2 + 4;
    const int y2 = y1 + ch + 4;
    for (int col = 0; col < 3; ++col)
    {
        set(4 + col, x + col * (cw + 4), y1, cw, ch);
        set(7 + col, x + col * (cw + 4), y2, cw, ch);
    }

    for (int slot = 0; slot < ISizingBarFrame::BAR_COUNT; ++slot)
    {
        // The window's slot decides what is laid out; the loop ends at the first match.
        if (m_pMainFrame->GetBarWindow(slot) != wnd)
            continue;
        if (slot <= ISizingBarFrame::BAR_POWER)
        {
            if (CWnd* view = m_pMainFrame->GetDisplayView(slot))
                PlaceViewControls(view);
        }
        else if (slot == ISizingBarFrame::BAR_DIAGRAM)
        {
            const CRect client = sizing ? sizing->GetBarClientRect() : rc;
            m_pMainFrame->ResizeToBar(bar, client.left, client.top, client.right, client.bottom);
        }
        // The IO/NIO lamp arranges itself; the navigation bar has nothing to lay out.
        break;
    }
}

void CSizingControlBarCF::PlaceViewControls(CWnd* view)
{
    CWnd* control[7] = {};
    for (int k = 0; k < 7; ++k)
    {
        control[k] = view->GetDlgItem(kCellControl[k]);
        const int* r = m_aLayoutRect[k + 3];
        if (control[k])
            control[k]->SetWindowPos(nullptr, r[0], r[1], r[2], r[3], SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int* made = m_aLayoutRect[10];
    const int* value = m_aLayoutRect[3];
    // The other cells' sizes derive from the same width and halved height, so an unchanged value
    // cell size means no font needs to change. A mere move stops here too.
    if (made[2] == value[2] && made[3] == value[3])
        return;
    for (int i = 0; i < 4; ++i)
        made[i] = value[i];
    for (int k = 0; k < 4; ++k)
        ApplyCellFont(control[k], nullptr, k);
    for (int k = 4; k < 7; ++k)
        ApplyCellFont(nullptr, control[k], k);
}

// Derives the font size from the cell and returns TRUE only if it differs from the last one made.
// A value cell of 288 x 44 gives width 15 and height 41. Edits use normal weight, buttons bold.
BOOL CSizingControlBarCF::ComputeCellFont(int cell)
{
    double widthDivisor, heightDivisor;
    int weight;
    if (cell == 0)
        widthDivisor = 18.7, heightDivisor = 1.05, weight = 400;
    else if (cell >= 1 && cell <= 3)
        widthDivisor = 19.0, heightDivisor = 1.05, weight = 400;
    else if (cell >= 4 && cell <= 6)
        widthDivisor = 17.5, heightDivisor = 1.45, weight = 700;
    else
        return FALSE;
    const int* r = m_aLayoutRect[cell + 3];
    LOGFONT& lf = m_aCellLogFont[cell];
    lf.lfWidth = static_cast<int>(r[2] / widthDivisor);
    lf.lfHeight = static_cast<int>(r[3] / heightDivisor);
    lf.lfWeight = weight;
    LOGFONT& made = m_aCellLogFontMade[cell];
    if (lf.lfWidth == made.lfWidth && lf.lfHeight == made.lfHeight)
        return FALSE;
    // The fields that do not depend on the size are filled in once per cell.
    if (m_aCellFontFresh[cell])
    {
        lf.lfEscapement = lf.lfOrientation = 0;
        lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0;
        lf.lfCharSet = lf.lfOutPrecision = lf.lfClipPrecision = lf.lfQuality = 0;
        lf.lfPitchAndFamily = 0x20;
        m_aCellFontFresh[cell] = FALSE;
    }
    // Copied before ApplyCellFont narrows the width, so the next comparison is between computed
    // sizes and the narrowed font is not rebuilt needlessly.
    made = lf;
    return TRUE;
}

BOOL CSizingControlBarCF::ApplyCellFont(CWnd* edit, CWnd* button, int cell)
{
    if (!ComputeCellFont(cell))
        return FALSE;
    LOGFONT& lf = m_aCellLogFont[cell];
    // The small fields read better a touch narrower at this one size.
    if (cell >= 1 && cell <= 3 && lf.lfHeight == 13 && lf.lfWidth == 4)
        lf.lfWidth = 3;
    CFont& font = m_aCellFont[cell];
    // The font is a member, so it outlives this call while the control uses it. TRUE is returned
    // for a rebuilt font even if the control is missing.
    font.DeleteObject();
    font.CreateFontIndirect(&lf);
    CWnd* target = cell <= 3 ? edit : button;
    if (target)
        target->SetFont(&font, TRUE);
    return TRUE;
}
