/*
 * Translates scroll codes into a new top index for the attached list and shows the index the list
 * really took. AttachListBox supplies the list and the initial range; until then scroll events are
 * left unhandled. When a scroll ends or the mouse is outside the bar, the capture returns to the
 * parent window.
 */
#include "CDropScrollBar.h"

#include "CDropListBox.h"
#include "platform/CWndClass.h"

#include <QScrollBar>

QWidget* CDropScrollBar::CreateHost(QWidget* parent, DWORD style)
{
    QWidget* host = CScrollBar::CreateHost(parent, style);
    host->setMouseTracking(true);
    return host;
}

void CDropScrollBar::AttachListBox(CDropListBox* list)
{
    m_pListBox = list;
    if (!list)
        return;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // Twelve rows with five visible give the range 0 to 11 and a page of 5. An empty list gives 0
    // to 0. This is a snapshot, so the rows must be in the list before this call.
    si.nMax = std::max(list->GetCount() - 1, 0);
    si.nPage = static_cast<UINT>(std::max(list->GetVisibleCount(), 0));
    si.nPos = 0;
    SetScrollInfo(&si);
}

BOOL CDropScrollBar::OnReflectedScroll(UINT code, UINT pos)
{
    if (!m_pListBox)
        return FALSE;
    SCROLLINFO si;
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE | SIF_POS);
    int next = si.nPos;
    switch (code)
    {
    case SB_LINEUP:
        next -= 1;
        break;
    case SB_LINEDOWN:
        next += 1;
        break;
    case SB_PAGEUP:
        next -= static_cast<int>(si.nPage);
        break;
    case SB_PAGEDOWN:
        next += static_cast<int>(si.nPage);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = static_cast<int>(pos);
        break;
    case SB_ENDSCROLL:
        // The drop-down window follows the mouse again.
        ReleaseCapture();
        if (CWnd* drop = GetParent())
            drop->PostMessage(WM_ADVCOMBO_SETCAPTURE);
        return TRUE;
    default:
        return TRUE;
    }
    next = std::clamp(next, si.nMin, si.nMax);
    // This overload leaves the bar alone. The position is then read back from the list, which may
    // stop at another index than the one asked for, so bar and rows agree.
    m_pListBox->SetTopIndex(next);
    SetScrollPos(m_pListBox->GetTopIndex());
    return TRUE;
}

LRESULT CDropScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HandleDropCaptureMessage(*this, message))
        return 0;
    return CScrollBar::WindowProc(message, wParam, lParam);
}

void CDropScrollBar::HandBackCapture(CPoint pt)
{
    CRect client;
    GetClientRect(&client);
    // Inside the bar the capture stays here. The right and bottom edges count as outside.
    if (pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom)
        return;
    ReleaseCapture();
    if (CWnd* drop = GetParent())
        drop->SendMessage(WM_ADVCOMBO_SETCAPTURE);
}

void CDropScrollBar::OnMouseMove(UINT, CPoint pt)
{
    HandBackCapture(pt);
}

void CDropScrollBar::OnLButtonDown(UINT, CPoint pt)
{
    HandBackCapture(pt);
}
