/*
 * Runs a drop-down combo box as a window that keeps its own items, paints itself and answers CB_
 * messages. Mouse presses, Alt+arrow and F4 go through WM_ADVCOMBO_TOGGLEDROP, which creates the
 * drop-down window on demand; a chosen row comes back as WM_ADVCOMBO_ITEMCHOSEN, and closing goes
 * through WM_ADVCOMBO_DROPCLOSED. The selection lives in an index, used for painting and key
 * steps, and a text, used for lookup; painting brings the text back in step with the index. An
 * open drop-down is owned by a raw pointer and, once closed, parked in a unique_ptr until the next
 * opening.
 */
#include "CAdvComboBox.h"

#include "CDropListBox.h"
#include "CDropWnd.h"
#include "platform/CComboBox.h"
#include "platform/CDC.h"
#include "platform/CSysInfo.h"
#include "platform/CWndClass.h"

#include <QWidget>
#include <cstring>

namespace
{
constexpr const char* kClassName = "SuperComboBox";
constexpr UINT_PTR kHotTimer = 1;
constexpr UINT kHotTimerMs = 50;
constexpr int kWheelNotch = 120;
constexpr int kWheelRows = 3;
constexpr int kPageItems = 10;
constexpr UINT kVkF4 = VK_F1 + 3;

// Half-open test: with left 0 and right 10, x = 9 is inside and x = 10 is not, so neighbouring
// rectangles never both claim a pixel.
bool Contains(const CRect& r, CPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The two halves are signed: a captured mouse can be left of or above the window, and a low word
// of 0xFFF6 must come out as -10, not 65526.
CPoint PointOf(LPARAM lParam)
{
    return {static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
            static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}

void RegisterComboClass()
{
    if (FindWndClass(kClassName))
        return;
    WNDCLASS wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClassName;
    AfxRegisterClass(&wc);
}
} // namespace

CAdvComboBox::CAdvComboBox(CWnd* parent) : m_pParent(parent)
{
    RegisterComboClass();
}

CAdvComboBox::~CAdvComboBox()
{
    if (m_pDropWnd)
    {
        m_pDropWnd->DestroyWindow();
        delete std::exchange(m_pDropWnd, nullptr);
    }
}

QWidget* CAdvComboBox::CreateHost(QWidget* parent, DWORD style)
{
    QWidget* host = CWnd::CreateHost(parent, style);
    host->setFocusPolicy(Qt::StrongFocus);
    // The press that opens the drop-down is the combo's own: passed on to the parent, it would
    // reach the drop-down through its capture and close it again.
    host->setAttribute(Qt::WA_NoMousePropagation, true);
    return host;
}

// Called from both OnCreate and PreSubclassWindow, so it must bear being run twice: a parent given
// to the constructor is kept, and an existing m_pFont ends the call before a second font is made.
void CAdvComboBox::TakeParentAndFont()
{
    if (!m_pParent)
        m_pParent = GetParent();
    if (m_pFont || !m_host)
        return;
    // A copy of the parent's font, as the parent shows it.
    CFont parentFont;
    parentFont.FromQFont(m_host->parentWidget() ? m_host->parentWidget()->font() : m_host->font());
    LOGFONT lf;
    parentFont.GetLogFont(&lf);
    m_pFont = std::make_unique<CFont>();
    m_pFont->CreateFontIndirect(&lf);
    m_host->setFont(m_pFont->QtFont());
}

int CAdvComboBox::OnCreate()
{
    TakeParentAndFont();
    return 0;
}

void CAdvComboBox::PreSubclassWindow()
{
    TakeParentAndFont();
}

// Sent, not posted: the parent's handler runs before this returns, so callers must first set
// whatever that handler may read. The control id travels in the low word of wParam and the code in
// the high word.
void CAdvComboBox::Notify(UINT code)
{
    if (m_pParent)
        m_pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                               reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ---- items ----

int CAdvComboBox::AddString(const char* text)
{
    AdvComboItem item;
    item.strText = text ? text : "";
    m_list.push_back(item);
    return GetCount() - 1;
}

CString CAdvComboBox::GetLBText(int index) const
{
    return InList(index) ? m_list[static_cast<size_t>(index)].strText : CString();
}

int CAdvComboBox::GetLBText(int index, CString& out) const
{
    if (!InList(index))
        return -1;
    out = m_list[static_cast<size_t>(index)].strText;
    return out.GetLength() + 1;
}

int CAdvComboBox::GetLBTextLen(int index) const
{
    return InList(index) ? m_list[static_cast<size_t>(index)].strText.GetLength() + 1 : -1;
}

// The search does not wrap round: with five items and start 3, only items 3 and 4 are compared. In
// an empty list start -1 passes the range check and the loop finds nothing.
int CAdvComboBox::FindStringExact(int start, const char* text) const
{
    if (start < -1 || start >= GetCount())
        return -1;
    const CString s(text ? text : "");
    for (int i = start == -1 ? 0 : start; i < GetCount(); ++i)
        if (m_list[static_cast<size_t>(i)].strText == s)
            return i;
    return -1;
}

int CAdvComboBox::SetCurSel(int index)
{
    if (index == -1)
    {
        m_nCurSel = -1;
        m_strText.Empty();
        Invalidate();
        return -1;
    }
    if (index < -1)
        return -1;
    if (m_list.empty())
    {
        // Kept for the items still to come; painting takes its text once it exists.
        m_nCurSel = index;
        return -1;
    }
    if (!InList(index))
        return -1;
    m_nCurSel = index;
    m_strText = m_list[static_cast<size_t>(index)].strText;
    Invalidate();
    return index;
}

// Compares texts instead of using m_nCurSel, so duplicates fold onto the first: with "A", "B", "A"
// and item 2 current, the answer is 0.
int CAdvComboBox::GetCurSel() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_list[static_cast<size_t>(i)].strText == m_strText)
            return i;
    return -1;
}

void CAdvComboBox::ResetContent()
{
    m_list.clear();
    m_strText.Empty();
    m_nCurSel = -1;
    SetWindowText("");
    Invalidate();
}

// ---- messages ----

LRESULT CAdvComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case CB_ADDSTRING:
        return AddString(reinterpret_cast<const char*>(lParam));
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(static_cast<int>(wParam));
    case CB_SELECTSTRING:
        return SetCurSel(FindStringExact(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam)));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETLBTEXT:
    {
        // The buffer must have room for the text and its zero, the size CB_GETLBTEXTLEN returns:
        // "abc" writes 4 bytes. A null buffer just asks for that size.
        const int index = static_cast<int>(wParam);
        if (!InList(index))
            return -1;
        const CString& text = m_list[static_cast<size_t>(index)].strText;
        if (auto* buffer = reinterpret_cast<char*>(lParam))
            std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
        return text.GetLength() + 1;
    }
    case CB_GETLBTEXTLEN:
        return GetLBTextLen(static_cast<int>(wParam));
    case CB_GETTOPINDEX:
        return m_pDropWnd ? m_pDropWnd->GetListBox()->GetTopIndex() : -1;
    case CB_SETTOPINDEX:
        return m_pDropWnd ? m_pDropWnd->GetListBox()->SetTopIndex(static_cast<int>(wParam), true) : -1;
    case WM_ADVCOMBO_TOGGLEDROP:
        return OnToggleDrop();
    case WM_ADVCOMBO_DROPCLOSED:
        return OnDropClosed();
    case WM_ADVCOMBO_ITEMCHOSEN:
        return OnItemChosen(static_cast<int>(wParam));
    case WM_LBUTTONDOWN:
        // A press the drop-down window hands on.
        OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- drop-down window ----

LRESULT CAdvComboBox::OnToggleDrop()
{
    if (m_bDropped)
    {
        SendMessage(WM_ADVCOMBO_DROPCLOSED);
        return 1;
    }
    if (!m_pDropWnd)
        OpenDrop();
    if (!m_pDropWnd)
        return 1;
    m_pDropWnd->ShowWindow(SW_SHOW);
    m_bDropped = TRUE;
    return 1;
}

void CAdvComboBox::OpenDrop()
{
    m_pClosedDrop.reset();
    CRect rc;
    GetWindowRect(&rc);
    CRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const CRect strip(rc.left, rc.bottom, rc.right, std::min(rc.bottom, work.bottom));
    auto drop = std::make_unique<CDropWnd>(this, m_list, m_dwACBStyle);
    if (!drop->Create(strip))
        return;
    // From here the raw pointer owns the window, until OnDropClosed or OnDestroy moves it to
    // m_pClosedDrop or the destructor deletes it. After a failed Create the unique_ptr has freed
    // it instead, and the combo stays closed.
    m_pDropWnd = drop.release();
    if (m_nCurSel >= GetCount())
        m_nCurSel = 0;
    m_pDropWnd->GetListBox()->SetCurSel(m_nCurSel);
    // The parent hears this before the window is shown and while GetDroppedState still answers
    // FALSE, as OnToggleDrop sets m_bDropped afterwards.
    Notify(CBN_DROPDOWN);
}

LRESULT CAdvComboBox::OnDropClosed()
{
    // With no window open, this message means that a choice was completed: Enter in the open list
    // sends the chosen row, which closes the window, and then this message once more, which ends
    // up here.
    if (!m_pDropWnd)
    {
        OnCompleteChoice();
        return 1;
    }
    CDropWnd* drop = std::exchange(m_pDropWnd, nullptr);
    drop->ShowWindow(SW_HIDE);
    drop->DestroyWindow();
    // Kept until the next opening: the press or release that closes it may still run in it.
    m_pClosedDrop.reset(drop);
    m_bDropped = FALSE;
    InvalidateRect(&m_rcButton);
    // OnItemChosen sets the flag before it closes the window. It is used up here, so the next
    // closing without a choice reports a cancel again.
    if (!m_bItemChosen)
        Notify(CBN_SELENDCANCEL);
    else
        m_bItemChosen = false;
    Notify(CBN_CLOSEUP);
    return 1;
}

LRESULT CAdvComboBox::OnItemChosen(int row)
{
    // A choice queued behind the closing of its window, or a row outside the copy, has no item.
    const AdvComboItem* item = m_pDropWnd ? m_pDropWnd->GetItem(row) : nullptr;
    if (!item)
        return 0;
    m_strText = item->strText;
    // The index is looked up by text, so a duplicate maps to the first match. Should the text be
    // gone from m_list, the index becomes -1 and OnPaint leaves m_strText as it is.
    m_nCurSel = FindStringExact(-1, m_strText);
    SetWindowText(m_strText);
    // The flag must be set before WM_ADVCOMBO_DROPCLOSED is sent, or the closing would report
    // CBN_SELENDCANCEL. The parent hears CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE in that
    // order.
    m_bItemChosen = true;
    Notify(CBN_SELENDOK);
    Invalidate();
    SendMessage(WM_ADVCOMBO_DROPCLOSED);
    InvalidateRect(&m_rcButton);
    Notify(CBN_SELCHANGE);
    return 1;
}

// ---- painting ----

void CAdvComboBox::OnPaint()
{
    CPaintDC dc(this);
    // The index decides over the text here, which brings the two back in step after SetCurSel has
    // kept an index for an empty list. At -1 the text stands.
    if (m_nCurSel != -1)
    {
        // An index kept from an empty list shows nothing until its item exists.
        if (InList(m_nCurSel))
            m_strText = m_list[static_cast<size_t>(m_nCurSel)].strText;
        else
            m_strText.Empty();
    }
    const bool enabled = IsWindowEnabled();
    CRect client;
    GetClientRect(&client);
    const int cxButton = GetSystemMetrics(SM_CXHSCROLL);
    m_rcButton = CRect(client.right - cxButton, client.top, client.right, client.bottom);
    dc.FillSolidRect(CRect(client.left, client.top, m_rcButton.left - 1, client.bottom),
                     GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));

    // No theme library exists on this desktop, so the classic frame and button are the look.
    dc.Draw3dRect(client, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    dc.Draw3dRect(CRect(client.left + 1, client.top + 1, client.right - 1, client.bottom - 1),
                  GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    // Moved two pixels left to stay inside both frame lines: a client 100 wide with a 17 wide
    // button keeps 83 to 100 in m_rcButton and draws at 81 to 98.
    CRect button(m_rcButton.left - 2, m_rcButton.top + 2, m_rcButton.right - 2, m_rcButton.bottom - 2);
    UINT state = DFCS_SCROLLDOWN;
    if (m_bDropped)
        state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled)
        state |= DFCS_INACTIVE;
    dc.DrawFrameControl(&button, DFC_SCROLL, state);

    CRect text(client.left + 2, client.top + 1, m_rcButton.left - 2, client.bottom - 1);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = m_pFont ? dc.SelectObject(m_pFont.get()) : nullptr;
    COLORREF back, fore;
    if (!enabled)
    {
        back = GetSysColor(COLOR_BTNFACE);
        fore = GetSysColor(COLOR_GRAYTEXT);
    }
    else if (m_bHasFocus && !m_bDropped)
    {
        back = GetSysColor(COLOR_HIGHLIGHT);
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    else
    {
        back = GetSysColor(COLOR_WINDOW);
        fore = GetSysColor(COLOR_BTNTEXT);
    }
    dc.FillSolidRect(text, back);
    dc.SetTextColor(fore);
    dc.DrawText(m_strText, &text, DT_VCENTER | DT_SINGLELINE);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// ---- mouse ----

void CAdvComboBox::OnLButtonDown(UINT, CPoint)
{
    if (GetFocus() != this)
        SetFocus();
    SendMessage(WM_ADVCOMBO_TOGGLEDROP);
    Invalidate();
}

void CAdvComboBox::OnMouseMove(UINT, CPoint pt)
{
    CRect client;
    GetClientRect(&client);
    const bool hot = Contains(client, pt);
    if (hot == m_bHot)
        return;
    m_bHot = hot;
    // The timer, not the mouse, ends the hot state: once the pointer has left, no further move may
    // arrive here, so OnTimer keeps comparing the cursor position with the client area until it is
    // outside.
    if (!m_bHotTimer)
    {
        SetTimer(kHotTimer, kHotTimerMs);
        m_bHotTimer = true;
    }
    InvalidateRect(&m_rcButton);
}

void CAdvComboBox::OnTimer(UINT_PTR id)
{
    if (id != kHotTimer)
        return;
    CPoint at;
    GetCursorPos(&at);
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    if (Contains(client, CPoint{at.x - window.left, at.y - window.top}))
        return;
    KillTimer(kHotTimer);
    m_bHotTimer = false;
    if (std::exchange(m_bHot, false))
        InvalidateRect(&m_rcButton);
}

BOOL CAdvComboBox::OnMouseWheel(UINT, short delta, CPoint)
{
    // Small steps add up until a whole notch is reached: three deltas of 40 make 120 and cause one
    // move, after which the sum starts again from zero.
    m_nWheelDelta += delta;
    CDropListBox* list = m_pDropWnd ? m_pDropWnd->GetListBox() : nullptr;
    if (m_nWheelDelta >= kWheelNotch)
    {
        m_nWheelDelta = 0;
        // An open list is scrolled by three rows, held at row 0; a closed one steps the selection
        // itself and notifies the parent as an arrow key does.
        if (list)
            list->SetTopIndex(std::max(list->GetTopIndex() - kWheelRows, 0), true);
        else
            MoveInClosedList(VK_UP);
    }
    else if (m_nWheelDelta <= -kWheelNotch)
    {
        m_nWheelDelta = 0;
        if (list)
            list->SetTopIndex(std::min(list->GetTopIndex() + kWheelRows, std::max(list->GetCount() - 1, 0)),
                              true);
        else
            MoveInClosedList(VK_DOWN);
    }
    return TRUE;
}

// ---- keys ----

BOOL CAdvComboBox::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd != GetSafeHwnd())
        return FALSE;
    if (msg->message == WM_SYSKEYDOWN)
    {
        if (msg->wParam == VK_UP || msg->wParam == VK_DOWN)
        {
            SendMessage(WM_ADVCOMBO_TOGGLEDROP);
            Invalidate();
            // Our window hands every key press to OnKeyDown too, where Alt+arrow would also
            // move the selection: it ends here.
            return TRUE;
        }
        return FALSE;
    }
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    switch (msg->wParam)
    {
    case VK_RETURN:
        if (!m_pDropWnd)
            return FALSE; // its character completes the choice
        if (const int row = m_pDropWnd->GetListBox()->GetCurSel(); row >= 0)
            SendMessage(WM_ADVCOMBO_ITEMCHOSEN, static_cast<WPARAM>(row));
        // After a choice the window is closed already, and closing completes the choice.
        SendMessage(WM_ADVCOMBO_DROPCLOSED);
        return TRUE;
    case VK_ESCAPE:
        if (!m_pDropWnd)
        {
            OnCancelChoice();
            return FALSE;
        }
        SendMessage(WM_ADVCOMBO_DROPCLOSED);
        Invalidate();
        return TRUE;
    case kVkF4:
        SendMessage(WM_ADVCOMBO_TOGGLEDROP);
        Invalidate();
        return TRUE;
    default:
        // TRUE stops the key here; otherwise OnKeyDown would run MoveSelection for the same press
        // and step twice.
        return MoveSelection(static_cast<UINT>(msg->wParam)) ? TRUE : FALSE;
    }
}

void CAdvComboBox::OnKeyDown(UINT vk, UINT, UINT)
{
    MoveSelection(vk);
}

void CAdvComboBox::OnChar(UINT ch, UINT, UINT)
{
    if (!m_pParent)
        return;
    // The virtual key codes of Esc and Enter equal their character codes, 27 and 13, so they can
    // be compared with a character.
    if (ch == VK_ESCAPE)
        OnCancelChoice();
    else if (ch == VK_RETURN)
        OnCompleteChoice();
}

bool CAdvComboBox::MoveSelection(UINT vk)
{
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT)
        return false;
    if (m_pDropWnd)
        MoveInDropList(vk);
    else
        MoveInClosedList(vk);
    return true;
}

void CAdvComboBox::MoveInClosedList(UINT vk)
{
    const int count = GetCount();
    int next = m_nCurSel;
    switch (vk)
    {
    case VK_DOWN:
        for (int i = std::max(m_nCurSel + 1, 0); i < count; ++i)
            if (!m_list[static_cast<size_t>(i)].bDisabled)
            {
                next = i;
                break;
            }
        break;
    case VK_UP:
        // The start is held to the last item: a kept index of 20 over five items begins at 4.
        // Disabled items are passed over, as on the way down.
        for (int i = std::min(m_nCurSel - 1, count - 1); i >= 0; --i)
            if (!m_list[static_cast<size_t>(i)].bDisabled)
            {
                next = i;
                break;
            }
        break;
    case VK_NEXT:
        // With item 3 current among eight, 3 + 10 is held to 7. An index outside the list counts
        // as 0.
        if (count > 0)
            next = std::min((InList(m_nCurSel) ? m_nCurSel : 0) + kPageItems, count - 1);
        break;
    case VK_PRIOR:
        if (count > 0)
            next = std::max((InList(m_nCurSel) ? m_nCurSel : 0) - kPageItems, 0);
        break;
    default:
        break;
    }
    if (next == m_nCurSel || !InList(next))
        return;
    m_strText = m_list[static_cast<size_t>(next)].strText;
    m_nCurSel = next;
    Invalidate();
    Notify(CBN_SELENDOK);
    Notify(CBN_SELCHANGE);
}

void CAdvComboBox::MoveInDropList(UINT vk)
{
    CDropListBox* list = m_pDropWnd->GetListBox();
    const int count = list->GetCount();
    const int sel = list->GetCurSel();
    const int top = list->GetTopIndex();
    const int visible = std::max(list->GetVisibleCount(), 1);
    switch (vk)
    {
    case VK_DOWN:
        if (sel + 1 < count)
            list->SetCurSel(sel + 1);
        return;
    case VK_UP:
        if (sel > 0)
            list->SetCurSel(sel - 1);
        return;
    case VK_NEXT:
    {
        int target = 0;
        if (sel >= 0)
        {
            // Goes first to the last row in view, then on by a page that keeps one row in common:
            // top 0 with 5 visible rows gives row 4, and from row 4 the next is 0 + 10 - 2 = 8.
            target = top + visible - 1;
            if (sel >= target)
                target = top + 2 * visible - 2;
        }
        list->SetCurSel(std::min(target, count - 1));
        break;
    }
    case VK_PRIOR:
    {
        if (sel == 0)
            return;
        // The mirror of paging down: with top 8 and 5 visible rows, a selection further down goes
        // to 8 first, and from 8 to 8 - 5 + 1 = 4.
        list->SetCurSel(sel == top ? std::max(top - visible + 1, 0) : top);
        break;
    }
    default:
        return;
    }
    // The window text follows the row, while m_strText, which OnPaint and GetCurSel use, keeps the
    // old choice until a row is chosen.
    if (const AdvComboItem* item = m_pDropWnd->GetItem(list->GetCurSel()))
        SetWindowText(item->strText);
}

// ---- focus and state ----

void CAdvComboBox::OnSetFocus(CWnd*)
{
    m_bHasFocus = true;
    Invalidate();
    Notify(CBN_SETFOCUS);
}

void CAdvComboBox::OnKillFocus(CWnd*)
{
    OnCancelChoice();
}

void CAdvComboBox::OnDestroy()
{
    // The drop-down window goes with the combo's window, without a word to the parent.
    if (m_pDropWnd)
    {
        // Parked like a closed window instead of deleted at once, since one of its own handlers
        // may have led here; the next opening or the combo's destructor frees it.
        m_pDropWnd->DestroyWindow();
        m_pClosedDrop.reset(std::exchange(m_pDropWnd, nullptr));
    }
    m_bDropped = FALSE;
    KillTimer(kHotTimer);
    m_bHotTimer = false;
}

void CAdvComboBox::OnEnable(BOOL)
{
    Invalidate();
}
