/*
 * Fills the drop-down's list with copies of the items and turns mouse movement into selection and
 * a button release into a choice. Each row's item data holds a pointer to a copy owned by m_items,
 * and the disabled checks and GetItem read the item through it. Mouse moves arrive while the list
 * has the capture; once the mouse leaves the client area, the capture goes back to the parent
 * window. The combo learns of a choice only through posted messages, and m_nLastTopIndex tells
 * when the scroll bar has to catch up.
 */
#include "CDropListBox.h"

#include "CAdvComboBox.h"
#include "CDropScrollBar.h"
#include "platform/CDC.h"
#include "platform/CWndClass.h"

#include <QListWidget>

namespace
{
constexpr int kWideListExtra = 14;
}

CDropListBox::CDropListBox(CAdvComboBox* combo, DWORD acbStyle) : m_pCombo(combo), m_dwACBStyle(acbStyle) {}

CDropListBox::~CDropListBox() = default;

QWidget* CDropListBox::CreateHost(QWidget* parent, DWORD style)
{
    QWidget* host = CListBox::CreateHost(parent, style);
    // The combo keeps the focus; the list only follows the mouse, which reaches it through
    // the capture.
    host->setFocusPolicy(Qt::NoFocus);
    // Without mouse tracking Qt reports moves only while a button is down, and the row under the
    // mouse could not become the selection on mere hovering.
    if (auto* list = qobject_cast<QListWidget*>(host))
    {
        list->viewport()->setMouseTracking(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return host;
}

int CDropListBox::OnCreate()
{
    if (CFont* font = m_pCombo->GetFont())
    {
        m_host->setFont(font->QtFont());
        // One row per line of the combo's font, as a list box counts its rows.
        SetItemHeight(0, static_cast<UINT>(std::clamp(font->CellHeight(), 1, 255)));
    }
    m_host->raise();
    return 0;
}

BOOL CDropListBox::DestroyWindow()
{
    // The row data are raw pointers into m_items, so they are zeroed before the copies are freed;
    // GetItem then returns null for such a row.
    for (int i = 0; i < GetCount(); ++i)
        SetItemData(i, 0);
    m_items.clear();
    return CListBox::DestroyWindow();
}

int CDropListBox::AddItem(const AdvComboItem& item)
{
    const int row = AddString(item.strText.GetString());
    if (row < 0)
        return row;
    // Each copy has its own heap allocation, so the pointer stored in the row stays valid when the
    // vector grows.
    m_items.push_back(std::make_unique<AdvComboItem>(item));
    SetItemData(row, reinterpret_cast<uintptr_t>(m_items.back().get()));
    return row;
}

const AdvComboItem* CDropListBox::GetItem(int row) const
{
    const uintptr_t data = GetItemData(row);
    if (data == static_cast<uintptr_t>(LB_ERR) || data == 0)
        return nullptr;
    return reinterpret_cast<const AdvComboItem*>(data);
}

bool CDropListBox::IsDisabled(int row) const
{
    const AdvComboItem* item = GetItem(row);
    return item && item->bDisabled;
}

int CDropListBox::GetTextWidth(const CString& text) const
{
    CClientDC dc(nullptr);
    if (CFont* font = m_pCombo->GetFont())
        dc.SelectObject(font);
    return dc.GetTextExtent(text).cx + ((m_dwACBStyle & ACBS_WIDELIST) ? kWideListExtra : 0);
}

int CDropListBox::GetVisibleCount() const
{
    CRect client;
    GetClientRect(&client);
    // Counts whole rows only: a client height of 100 with rows of 16 gives 6. The lower bound of 1
    // prevents a division by zero.
    return client.Height() / std::max(GetItemHeight(0), 1);
}

int CDropListBox::GetBottomIndex() const
{
    return GetTopIndex() + GetVisibleCount();
}

int CDropListBox::SetTopIndex(int row, bool scrollBarFollows)
{
    const int r = CListBox::SetTopIndex(row);
    if (scrollBarFollows)
        FollowTopIndex();
    return r;
}

void CDropListBox::FollowTopIndex()
{
    m_nLastTopIndex = GetTopIndex();
    if (m_pScrollBar)
        m_pScrollBar->SetScrollPos(m_nLastTopIndex);
}

int CDropListBox::SetCurSel(int row)
{
    const int count = GetCount();
    const int current = GetCurSel();
    int target = row;
    if (row >= 0 && row < count && IsDisabled(row))
    {
        // A target above the current selection walks up, any other walks down. With row 2 selected
        // and row 3 disabled, asking for 3 selects 4; with row 4 selected, asking for 3 selects 2.
        const int step = row < current ? -1 : 1;
        int walk = row;
        while (walk >= 0 && walk < count && IsDisabled(walk))
            walk += step;
        // Off the list: the requested row stays.
        if (walk >= 0 && walk < count)
            target = walk;
    }
    if (target >= 0 && target < count && IsDisabled(target))
        return target;
    const int r = CListBox::SetCurSel(target);
    FollowTopIndex();
    return r;
}

int CDropListBox::RowAt(CPoint pt) const
{
    // With top index 5, row height 16 and y 40 this gives 5 + 2 = 7. The result can lie past the
    // last row, so callers compare it with GetCount.
    return GetTopIndex() + pt.y / std::max(GetItemHeight(0), 1);
}

LRESULT CDropListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HandleDropCaptureMessage(*this, message))
        return 0;
    return CListBox::WindowProc(message, wParam, lParam);
}

void CDropListBox::OnMouseMove(UINT, CPoint pt)
{
    CRect client;
    GetClientRect(&client);
    if (pt.x < client.left || pt.x >= client.right || pt.y < client.top || pt.y >= client.bottom)
    {
        ReleaseCapture();
        if (CWnd* drop = GetParent())
            drop->SendMessage(WM_ADVCOMBO_SETCAPTURE);
        return;
    }
    const int row = RowAt(pt);
    // Disabled rows are already ruled out here, so the base call is enough; the walk in the
    // class's own SetCurSel could move the selection away from the mouse.
    if (row >= 0 && row < GetCount() && row != GetCurSel() && !IsDisabled(row))
        CListBox::SetCurSel(row);
    if (GetTopIndex() != m_nLastTopIndex)
        FollowTopIndex();
}

void CDropListBox::OnLButtonUp(UINT, CPoint pt)
{
    // A release over a disabled row neither chooses nor closes, so the drop-down stays open.
    const int under = RowAt(pt);
    if (under >= 0 && under < GetCount() && IsDisabled(under))
        return;
    const int sel = GetCurSel();
    // What is chosen is the selection, not the row under the mouse. This message is posted before
    // the closing one, so the combo gets the choice first.
    if (sel >= 0 && !IsDisabled(sel))
        m_pCombo->PostMessage(WM_ADVCOMBO_ITEMCHOSEN, static_cast<WPARAM>(sel));
    ReleaseCapture();
    m_pCombo->PostMessage(WM_ADVCOMBO_DROPCLOSED);
}
