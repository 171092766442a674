/*
 * Builds the combo's drop-down window, places it below or above the combo and passes the mouse
 * capture between itself and its two children. OnCreate makes the scroll bar and the list,
 * measures the items through the list, gets its rectangle from PlaceDropWindow and only then adds
 * the rows. After that, OnMouseMove gives the capture to the child under the mouse, and a child
 * sends WM_ADVCOMBO_SETCAPTURE to get it taken back when the mouse leaves. Presses, wheel turns
 * and requests to close go to the combo as messages.
 */
#include "CDropWnd.h"

#include "CAdvComboBox.h"
#include "CDropListBox.h"
#include "CDropScrollBar.h"
#include "platform/CDC.h"
#include "platform/CListBox.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

namespace
{
constexpr const char* kDropClassName = "AdvComboDropWnd";
constexpr UINT kDropId = 6;
constexpr UINT kScrollBarId = 100;
constexpr UINT kListId = 101;

bool DropContains(const CRect& r, CPoint p)
{
    // Right and bottom are excluded, so a point on the border of two adjoining rectangles belongs
    // to just one of them.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

CRect Deflated(const CRect& r, int d)
{
    return CRect(r.left + d, r.top + d, r.right - d, r.bottom - d);
}

void RegisterDropClass()
{
    // The constructor calls this for every drop-down, but the class needs registering only once.
    if (FindWndClass(kDropClassName))
        return;
    WNDCLASS wc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDropClassName;
    AfxRegisterClass(&wc);
}
} // namespace

DropPlacement PlaceDropWindow(const DropPlacementInput& in)
{
    const int h = std::max(in.nItemHeight, 1);
    const int n = std::max(in.nItems, 0);
    const int top = in.rcCombo.bottom;
    const int spaceBelow = in.cyScreen - top;
    // A negative maximum means no limit. A maximum above the item count is ignored too, so a short
    // list gets no empty rows: with 3 items and a maximum of 8 the height follows the 3 items.
    const bool limited = in.nMaxVisibleItems >= 0 && in.nMaxVisibleItems <= n;
    const int m = in.nMaxVisibleItems;
    int y = top;
    int height = n * h + 2;
    // Compares whole rows that fit below the combo with the wanted minimum. With rows of 16 and
    // 500 pixels below, 31 fit; ten items without a limit then need 10 * 16 + 2 = 162 pixels.
    if (spaceBelow / h >= in.nMinVisibleBelow)
    {
        if (!limited)
            height = std::max(std::min(height, in.cyScreen - top), in.cyVScroll);
        else
            height = m * h <= spaceBelow ? m * h + 2 : spaceBelow + 2;
    }
    else
    {
        // Not enough rows below: the window ends at the combo's top.
        y = limited ? std::max(in.rcCombo.top - m * h - 2, 0) : std::max(in.rcCombo.top - height, 0);
        // The height is taken from the clamped y, so the bottom edge stays at the combo's top.
        // With the combo at 580 and a height of 162, y is 418; with the combo at 50, y becomes 0
        // and the height shrinks to 50.
        height = in.rcCombo.top - y;
    }
    // The window is never narrower than the combo. A widest text of 120 with a scroll bar of 17
    // needs 145, which wins over a combo width of 100; resizing may then go up to 245.
    const int width = std::max(in.nWidestText + in.cxVScroll + 8, in.rcCombo.Width());
    DropPlacement out;
    out.rcWindow = CRect(in.rcCombo.left, y, in.rcCombo.left + width, y + height);
    out.nMaxWidth = width + 100;
    out.nMaxHeight = height + 100;
    return out;
}

CSize ResizeDropWindow(CSize offset, CPoint pt, int comboWidth, int maxWidth, int maxHeight, int cxVScroll,
                       int cyVScroll)
{
    // The offset is the distance from the grip press to the client's lower right corner, so adding
    // the mouse position gives the new size. Pressing at x 195 in a width of 200 gives 5; moving
    // to 215 asks for 220. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    const int width = std::clamp(offset.cx + pt.x, comboWidth, std::max(comboWidth, maxWidth));
    const int v = offset.cy + pt.y;
    int height;
    if (v > maxHeight)
        height = maxHeight;
    else if (v < cyVScroll)
        height = cxVScroll + 1;
    else
        height = std::min(v + 2, maxHeight); // the limit holds at its edge too
    return {width, height};
}

CDropWnd::CDropWnd(CAdvComboBox* combo, const std::vector<AdvComboItem>& items, DWORD acbStyle)
    : m_pCombo(combo), m_list(items), m_dwACBStyle(acbStyle)
{
    RegisterDropClass();
}

CDropWnd::~CDropWnd()
{
    // The children are members and still exist here, so DestroyWindow can use them.
    DestroyWindow();
}

BOOL CDropWnd::Create(const CRect& rcCreate)
{
    // Must be stored before CreateEx, because OnCreate takes its first rectangles from it.
    m_rcCreate = rcCreate;
    // A window of its own, not the combo's: it must never take the focus from the combo.
    return CreateEx(WS_EX_NOACTIVATE, kDropClassName, "", WS_POPUP | WS_VISIBLE, rcCreate, nullptr, kDropId);
}

const AdvComboItem* CDropWnd::GetItem(int row) const
{
    return row >= 0 && row < static_cast<int>(m_list.size()) ? &m_list[static_cast<size_t>(row)] : nullptr;
}

int CDropWnd::OnCreate()
{
    // A tool window gets no taskbar button.
    ModifyStyleEx(0, WS_EX_TOOLWINDOW);
    const int cxV = GetSystemMetrics(SM_CXVSCROLL);
    const int cyV = GetSystemMetrics(SM_CYVSCROLL);
    const CRect client(0, 0, m_rcCreate.Width(), std::max(m_rcCreate.Height(), 0));
    // These first rectangles are provisional: the list has to exist before its row height and text
    // widths can be measured, and the final placement depends on both. Layout replaces them.
    m_rcScroll = CRect(client.right - cxV, client.top, client.right, client.bottom - cyV);
    m_pScrollBar = std::make_unique<CDropScrollBar>();
    if (!m_pScrollBar->Create(WS_CHILD | SBS_VERT | SBS_RIGHTALIGN, m_rcScroll, this, kScrollBarId))
        return -1;
    m_rcList = CRect(client.left, client.top, client.right - cxV, client.bottom);
    m_pListBox = std::make_unique<CDropListBox>(m_pCombo, m_dwACBStyle);
    if (!m_pListBox->Create(WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, m_rcList, this, kListId))
        return -1;

    CRect combo;
    m_pCombo->GetWindowRect(&combo);
    DropPlacementInput in;
    in.rcCombo = combo;
    in.cyScreen = GetSystemMetrics(SM_CYSCREEN);
    in.nItems = static_cast<int>(m_list.size());
    in.nItemHeight = m_pListBox->GetItemHeight(0);
    for (const AdvComboItem& item : m_list)
        in.nWidestText = std::max(in.nWidestText, m_pListBox->GetTextWidth(item.strText));
    in.nMinVisibleBelow = m_pCombo->GetMinVisibleBelow();
    in.nMaxVisibleItems = m_pCombo->GetMaxVisibleItems();
    in.cxVScroll = cxV;
    in.cyVScroll = cyV;
    const DropPlacement place = PlaceDropWindow(in);
    m_nMaxWidth = place.nMaxWidth;
    m_nMaxHeight = place.nMaxHeight;
    const CRect& r = place.rcWindow;
    SetWindowPos(wndTopMost, r.left, r.top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Gives the list its final height before AttachListBox derives the page from the visible rows.
    Layout(r.Width(), r.Height());

    for (const AdvComboItem& item : m_list)
        m_pListBox->AddItem(item);
    // Comes after the loop because the range is taken from the number of rows.
    m_pScrollBar->AttachListBox(m_pListBox.get());
    m_pListBox->SetScrollBar(m_pScrollBar.get());
    m_pScrollBar->ShowScrollBar(TRUE);
    // Holding the capture from the start brings in mouse moves and presses outside the window as
    // well, which OnLButtonDown needs to close the drop-down.
    SetCapture();
    return 0;
}

BOOL CDropWnd::DestroyWindow()
{
    // Only a capture held by this window or one of its children is released; one held by another
    // window is left alone.
    if (CWnd* capture = GetCapture();
        capture && (capture == this || capture == m_pListBox.get() || capture == m_pScrollBar.get()))
        ReleaseCapture();
    if (m_pListBox)
        m_pListBox->DestroyWindow();
    return CWnd::DestroyWindow();
}

void CDropWnd::Layout(int cx, int cy)
{
    const int cxV = GetSystemMetrics(SM_CXVSCROLL);
    const int cyV = GetSystemMetrics(SM_CYVSCROLL);
    // In a 200 by 150 window with 17 pixel scroll bars, the list becomes (1,1)-(182,149), the bar
    // (184,1)-(199,132) and the grip (184,134)-(199,149). The pixel taken off each side is where
    // OnPaint draws the frame.
    m_rcList = Deflated(CRect(0, 0, cx - cxV, cy), 1);
    m_rcScroll = Deflated(CRect(cx - cxV, 0, cx, cy - cyV), 1);
    if (m_pListBox && m_pListBox->IsCreated())
        m_pListBox->MoveWindow(m_rcList);
    if (m_pScrollBar && m_pScrollBar->IsCreated())
        m_pScrollBar->MoveWindow(m_rcScroll);
    m_rcSizeGrip = Deflated(CRect(cx - cxV, cy - cyV, cx, cy), 1);
    Invalidate();
    if (m_pScrollBar && m_pScrollBar->IsCreated() && m_pListBox)
    {
        // The number of visible rows changes with the height, so the page is refreshed; the mask
        // leaves range and position as they are.
        SCROLLINFO si;
        si.fMask = SIF_PAGE;
        si.nPage = static_cast<UINT>(std::max(m_pListBox->GetVisibleCount(), 0));
        m_pScrollBar->SetScrollInfo(&si);
    }
}

void CDropWnd::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

void CDropWnd::OnPaint()
{
    CPaintDC dc(this);
    // The dark frame around the list and the scroll bar, then the grip.
    CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
    for (const CRect& r : {m_rcList, m_rcScroll})
        dc.FrameRect(CRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1), &frame);
    CRect grip = m_rcSizeGrip;
    dc.DrawFrameControl(&grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

LRESULT CDropWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HandleDropCaptureMessage(*this, message))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDropWnd::OnMouseMove(UINT, CPoint pt)
{
    if (m_bResizing)
    {
        CRect combo;
        m_pCombo->GetWindowRect(&combo);
        const CSize size = ResizeDropWindow(m_sizeResizeOffset, pt, combo.Width(), m_nMaxWidth, m_nMaxHeight,
                                            GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
        CRect window;
        GetWindowRect(&window);
        // Resizing keeps the upper left corner where it is, even when the window sits above the
        // combo.
        SetWindowPos(nullptr, window.left, window.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(size.cx, size.cy);
        return;
    }
    // The list and the scroll bar take the capture while the mouse is over them. The focus stays
    // with the combo, so the keys go on reaching it.
    if (DropContains(m_rcList, pt))
    {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // The old holder lets go before the new one is told to take the capture. The release
        // message to the other child does nothing unless that child holds it.
        if (GetCapture() == this)
            ReleaseCapture();
        m_pScrollBar->SendMessage(WM_ADVCOMBO_RELEASECAPTURE);
        m_pListBox->SendMessage(WM_ADVCOMBO_SETCAPTURE);
    }
    else if (DropContains(m_rcScroll, pt))
    {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        if (GetCapture() == this)
            ReleaseCapture();
        m_pListBox->SendMessage(WM_ADVCOMBO_RELEASECAPTURE);
        m_pScrollBar->SendMessage(WM_ADVCOMBO_SETCAPTURE);
    }
    else
    {
        // Over the grip, the frame or anything outside, this window takes the capture itself, so
        // it goes on seeing the mouse.
        SetCapture();
        SetCursor(LoadCursor(nullptr, DropContains(m_rcSizeGrip, pt) ? IDC_SIZENWSE : IDC_ARROW));
    }
}

void CDropWnd::OnLButtonDown(UINT flags, CPoint pt)
{
    if (DropContains(m_rcSizeGrip, pt))
    {
        // A press on the grip ends here, so the combo doesn't hear it and the drop-down stays
        // open.
        m_bResizing = TRUE;
        m_ptResize = pt;
        CRect client;
        GetClientRect(&client);
        m_sizeResizeOffset = {client.Width() - pt.x, client.Height() - pt.y};
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (!DropContains(client, pt))
    {
        ReleaseCapture();
        // Posted, so it is handled only after the press sent to the combo below.
        m_pCombo->PostMessage(WM_ADVCOMBO_DROPCLOSED);
    }
    // The combo hears the press as its own (its toggle closes this window).
    m_pCombo->SendMessage(WM_LBUTTONDOWN, flags,
                          static_cast<LPARAM>((pt.x & 0xFFFF) | ((pt.y & 0xFFFF) << 16)));
}

void CDropWnd::OnLButtonUp(UINT, CPoint)
{
    // Outside a resize the release means nothing here; choosing a row is done by the list, which
    // has the capture while the mouse is over it.
    if (!m_bResizing)
        return;
    m_bResizing = FALSE;
    m_pListBox->Invalidate();
    m_pListBox->UpdateWindow();
}

void CDropWnd::OnActivateApp(BOOL active, DWORD)
{
    // Switching to another application closes the drop-down.
    if (!active)
        m_pCombo->PostMessage(WM_ADVCOMBO_DROPCLOSED);
}

// The delta passes through WORD to keep its sign bits within 16 bits: -120 travels as 0xFF88. TRUE
// marks the wheel turn as handled.
BOOL CDropWnd::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    // The wheel belongs to the combo, which has the focus.
    m_pCombo->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)),
                          static_cast<LPARAM>((pt.x & 0xFFFF) | ((pt.y & 0xFFFF) << 16)));
    return TRUE;
}

// Shared by the window procedures of the drop-down window, the list and the scroll bar. True means
// the message was one of the two capture messages and must go no further. A release counts only
// for the current holder, so a late one can't take the capture from another window.
bool HandleDropCaptureMessage(CWnd& window, UINT message)
{
    if (message == WM_ADVCOMBO_SETCAPTURE)
        window.SetCapture();
    else if (message == WM_ADVCOMBO_RELEASECAPTURE)
    {
        if (CWnd::GetCapture() == &window)
            ReleaseCapture();
    }
    else
        return false;
    return true;
}
