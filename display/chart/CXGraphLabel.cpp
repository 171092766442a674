/*
 * Paints the chart's free text box and the annotation tied to a curve value, and runs the box's
 * in-place editing and its context menu. Both Draw methods turn curve values into pixels through
 * CurveValueToPixel and leave out what depends on a curve or axis that is gone. Between BeginEdit
 * and EndEdit a child editor holds the text, Draw omits it, and m_strText changes when EndEdit
 * reads the editor back. The hook behind "Properties" is one object shared by all labels.
 */
#include "CXGraphLabel.h"

#include "CLabelDlg.h"
#include "CXGraphAxis.h"
#include "CXGraphDataSerie.h"
#include "ChartRect.h"
#include "platform/CMenu.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

#include <algorithm>

namespace
{
// A function-local static is built on first use, so a hook can be installed even while other
// static objects are still being initialised.
LabelPropertiesHook& PropertiesHook()
{
    static LabelPropertiesHook hook;
    return hook;
}

// A positive height asks for the cell height, not the character height, so the letters come out a
// little smaller than the number passed.
void MakeFont(CFont& font, int height)
{
    font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, CLIP_CHARACTER_PRECIS,
                    ANTIALIASED_QUALITY, 0, "Arial");
}
} // namespace

bool CurveValueToPixel(IXGraph* graph, int curve, double x, double y, CPoint* out)
{
    // On every false return *out stays untouched. A label's default curve of -1 is turned away
    // here too.
    if (!graph || curve < 0 || curve >= graph->GetCurveCount())
        return false;
    CXGraphDataSerie* c = graph->GetCurve(curve);
    const int xi = c->GetXAxis();
    const int yi = c->GetYAxis();
    if (xi < 0 || xi >= graph->GetXAxisCount() || yi < 0 || yi >= graph->GetYAxisCount())
        return false;
    // Each axis gets the full pair but is trusted for one coordinate only: the X axis supplies
    // px.x and the Y axis py.y.
    const double value[2] = {x, y};
    CPoint px, py;
    graph->GetXAxis(xi)->ValueToPoint(&px, value);
    graph->GetYAxis(yi)->ValueToPoint(&py, value);
    *out = CPoint(px.x, py.y);
    return true;
}

// ---- label ----

CXGraphLabel::CXGraphLabel() : m_crBackColor(GetSysColor(COLOR_WINDOW))
{
    m_bEditing = false;
    m_bMovable = true;
    m_bSizable = true;
    MakeFont(m_Font, 14);
}

CXGraphLabel::~CXGraphLabel()
{
    if (m_Edit.IsCreated())
        m_Edit.DestroyWindow();
}

void CXGraphLabel::SetPropertiesHook(LabelPropertiesHook hook)
{
    PropertiesHook() = std::move(hook);
}

void CXGraphLabel::SetFont(const LOGFONT* lf)
{
    // The constructor already made a font in m_Font, so it is released before another is created
    // in the same object.
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(lf);
}

void CXGraphLabel::Draw(CDCEx* dc)
{
    if (!m_bVisible)
        return;
    CFontSelector font(&m_Font, dc, true);
    // The box grows to hold its whole text (a longer text, a larger font); on a scaled printout
    // the box keeps the size the screen gave it.
    if (!dc->m_bScale)
    {
        // Measured without word wrap and with the label's font already selected. The 2 extra
        // pixels match the 1-pixel inset of the text further down: with left 10 and a text 40
        // wide, right becomes at least 52. The box does not shrink when the text gets shorter.
        CRect need(0, 0, 0, 0);
        dc->DrawText(m_strText, &need, (m_nFormat & ~DT_WORDBREAK) | DT_CALCRECT);
        m_rect.right = std::max(m_rect.right, m_rect.left + need.Width() + 2);
        m_rect.bottom = std::max(m_rect.bottom, m_rect.top + need.Height() + 2);
    }
    const COLORREF back = dc->m_bMonochrome ? RGB(255, 255, 255) : m_crBackColor;
    CBrush fill(back);
    CBrush* oldBrush = nullptr;
    CGdiObject* oldStock = nullptr;
    // Rectangle fills its inside with the selected brush, so a transparent label needs NULL_BRUSH
    // to get a frame without a filled box.
    if (!m_bTransparent)
        oldBrush = dc->SelectObject(&fill);
    else
        oldStock = dc->SelectStockObject(NULL_BRUSH);
    CPen border(PS_SOLID, 1, RGB(0, 0, 0));
    // Selected ahead of the connector, which therefore shares the border's black pen; without a
    // border it uses whatever pen the context holds.
    CPen* oldPen = m_bBorder ? dc->SelectObject(&border) : nullptr;

    // The connector runs from the middle point of the named curve; a curve or axis that is
    // gone has none.
    if (m_nCurve != -1 && m_pGraph && m_nCurve >= 0 && m_nCurve < m_pGraph->GetCurveCount())
    {
        CXGraphDataSerie* curve = m_pGraph->GetCurve(m_nCurve);
        const int k = curve->GetCount() / 2;
        CPoint p;
        if (CurveValueToPixel(m_pGraph, m_nCurve, curve->GetX(k), curve->GetY(k), &p))
        {
            // The line goes to the centre of the box, and the fill that follows hides its inner
            // part. In a transparent label it stays visible up to the centre.
            dc->MoveTo(p);
            dc->LineTo(RectCenter(m_rect));
        }
    }

    dc->SetBkMode(OPAQUE);
    if (!m_bTransparent)
        dc->FillSolidRect(m_rect, back);
    else
        dc->SetBkMode(TRANSPARENT);
    if (m_bBorder)
        dc->Rectangle(m_rect);
    dc->SetBkColor(back);
    const COLORREF oldText = dc->SetTextColor(dc->m_bMonochrome ? RGB(0, 0, 0) : m_crTextColor);
    if (m_bSizing)
        m_Tracker.Draw(dc);
    CRect text = RectInflated(m_rect, -1, -1);
    if (!m_bEditing)
        dc->DrawText(m_strText, &text, m_nFormat);

    // The old objects go back before fill and border are destroyed at the end of the scope, so the
    // context is not left with deleted ones.
    dc->SetTextColor(oldText);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldStock)
        dc->SelectGdiObject(oldStock);
    if (oldPen)
        dc->SelectObject(oldPen);
}

void CXGraphLabel::BeginEdit()
{
    if (!m_bEditable)
        return;
    // An editor still open is dropped without reading its text; only EndEdit stores what was
    // typed.
    if (m_Edit.IsCreated())
        m_Edit.DestroyWindow();
    m_bSizing = false;
    m_bEditing = true;
    if (!m_pWnd)
        return;
    const CRect r = RectInflated(m_rect, -1, -1);
    // DT_CENTER and DT_RIGHT have the values of the editor's ES_CENTER and ES_RIGHT.
    const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                        ES_WANTRETURN | (m_nFormat & (DT_CENTER | DT_RIGHT));
    m_Edit.Create("EDIT", "", style, r, m_pWnd, kEditId);
    if (m_Edit.Host())
        m_Edit.Host()->setFont(m_Font.QtFont());
    m_Edit.SetWindowText(m_strText);
    m_Edit.ShowWindow(SW_SHOW);
    m_pWnd->Invalidate(TRUE);
    m_Edit.SetFocus();
    m_Edit.SetSel(0, -1);
}

void CXGraphLabel::EndEdit()
{
    if (!m_bEditable)
        return;
    if (m_Edit.IsCreated())
    {
        // The text has to be read before the window that holds it is destroyed. With no editor
        // open, m_strText keeps its value.
        m_strText = m_Edit.GetWindowText();
        m_Edit.DestroyWindow();
    }
    m_bEditing = false;
}

void CXGraphLabel::ShowContextMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kPropertiesId, "Properties");
    CPoint at;
    GetCursorPos(&at);
    // TPM_RETURNCMD hands the chosen id back as the result, and 0 when the menu is dismissed, so
    // no command message needs handling.
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, m_pWnd);
    if (chosen != kPropertiesId)
        return;
    if (PropertiesHook())
        PropertiesHook()(*this);
    else
    {
        CLabelDlg dlg(*this, nullptr, m_pWnd);
        dlg.DoModal();
    }
}

// ---- notation ----

CXGraphDataNotation::CXGraphDataNotation()
{
    m_bMovable = false;
    m_bSizable = false;
    m_bEditable = false;
    MakeFont(m_Font, 12);
}

CXGraphDataNotation::CXGraphDataNotation(double x, double y, int curve, int point, const CString& text)
    : CXGraphDataNotation()
{
    m_dX = x;
    m_dY = y;
    m_nCurve = curve;
    m_nPoint = point;
    m_strText = text;
}

void CXGraphDataNotation::Draw(CDCEx* dc)
{
    if (!m_bVisible)
        return;
    CPoint p;
    // A notation of a curve that is gone has no point to sit on.
    if (!CurveValueToPixel(m_pGraph, m_nCurve, m_dX, m_dY, &p))
        return;
    if (m_bSizing)
        m_Tracker.Draw(dc);
    CFontSelector font(&m_Font, dc, true);
    if (!m_bLaidOut)
    {
        // The size is measured once and then kept; a new text or font needs m_bLaidOut cleared to
        // be measured again.
        m_rect = CRect(p.x, p.y - 20, p.x + 1, p.y);
        dc->DrawText(m_strText, &m_rect, DT_CALCRECT | DT_CENTER);
        m_bLaidOut = true;
    }
    // Pins the box to the point on each paint, as zooming or scrolling moves it. For p = (100, 50)
    // the top left corner becomes (100, 30).
    m_rect.OffsetRect(p.x - m_rect.left, p.y - 20 - m_rect.top);
    // The black rectangle is one pixel larger on each side, so the white one painted over it
    // leaves a thin frame.
    dc->FillSolidRect(RectInflated(m_rect, 1, 1), RGB(0, 0, 0));
    dc->FillSolidRect(m_rect, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    CRect text = m_rect;
    dc->DrawText(m_strText, &text, DT_CENTER);
    dc->SetTextColor(oldText);
    dc->FillSolidRect(p.x - 1, p.y - 1, 3, 3, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(p);
    dc->LineTo(p.x, m_rect.bottom);
    dc->SelectObject(old);
}
