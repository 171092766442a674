/*
 * Follows the mouse over the tree and reports clicks and expansions. OnMouseMove finds the item
 * under the pointer, stores the command its data stands for in m_nHoverCommand and sends the
 * message window a prompt request when the item data changes. Clicks use the same hit test and,
 * like expansions, go to the function given to SetNotifyCallback; without one they are dropped.
 * Item colours are kept in a map and passed on to the control by ApplyLook.
 */
#include "CMyTreeCtrl.h"

#include "platform/CWndClass.h"

#include <QTreeWidget>

namespace
{
constexpr UINT kGeneralPrompt = 10001;

struct ItemCommand
{
    DWORD data;
    int command;
};

// The navigation items (their string ids) and the menu commands they stand for. The folder
// "Ansicht" (5028) has none.
constexpr ItemCommand kItemCommands[] = {
    {5014, 10001}, {5019, 10001}, {5020, 10001}, {5029, 10001}, {5037, 10001}, {5042, 10001}, {5015, 10002},
    {5016, 10003}, {5017, 10004}, {5018, 10005}, {5021, 10006}, {5022, 10007}, {5023, 10008}, {5024, 10009},
    {5025, 10010}, {5026, 10011}, {5027, 10012}, {5501, 10012}, {5030, 10013}, {5031, 10014}, {5032, 10015},
    {5033, 10016}, {5331, 10017}, {5139, 10018}, {5034, 10019}, {5035, 10020}, {5036, 10021}, {5038, 10022},
    {5039, 10023}, {5040, 10024}, {5041, 10025}, {5043, 10026}, {5044, 10027},
};
} // namespace

const CMessageMap* CMyTreeCtrl::GetMessageMap() const
{
    using M = MapOf<CMyTreeCtrl>;
    static const CMessageMap map{CTreeCtrl::GetMessageMap(),
                                 {M::ReflectNotify(TVN_ITEMEXPANDED, &CMyTreeCtrl::OnItemExpanded),
                                  M::ReflectNotify(NM_CLICK, &CMyTreeCtrl::OnClick)}};
    return &map;
}

void CMyTreeCtrl::SetNotifyCallback(NotifyFunction function, void* context)
{
    if (!m_pCallback)
        m_pCallback = std::make_unique<Callback>();
    m_pCallback->function = function;
    m_pCallback->context = context;
}

void CMyTreeCtrl::SetItemBold(HTREEITEM item, BOOL bold)
{
    SetItemState(item, bold ? TVIS_BOLD : 0, TVIS_BOLD);
}

BOOL CMyTreeCtrl::GetItemBold(HTREEITEM item) const
{
    return (GetItemState(item, TVIS_BOLD) & TVIS_BOLD) ? TRUE : FALSE;
}

void CMyTreeCtrl::SetItemColor(HTREEITEM item, COLORREF colour)
{
    if (!item)
        return;
    // The map creates a missing entry with both colours at -1, so setting one leaves the other at
    // the control's colour.
    m_mapColorFont[item].crText = colour;
    ApplyLook(item);
}

void CMyTreeCtrl::SetItemBkColor(HTREEITEM item, COLORREF colour)
{
    if (!item)
        return;
    m_mapColorFont[item].crBack = colour;
    ApplyLook(item);
}

void CMyTreeCtrl::ApplyLook(HTREEITEM item)
{
    // The item's colours are its own roles: the control paints them, a selected item in the
    // control's selection colours, and -1 leaves the control's colour.
    const Color_Font& look = m_mapColorFont[item];
    SetItemTextColor(item, look.crText);
    SetItemBackColor(item, look.crBack);
}

bool CMyTreeCtrl::MapItemToCommand(DWORD itemData, bool store)
{
    for (const ItemCommand& c : kItemCommands)
        if (c.data == itemData)
        {
            if (store)
                m_nHoverCommand = c.command;
            return true;
        }
    return false;
}

HTREEITEM CMyTreeCtrl::HitTestItem(CPoint pt) const
{
    HTREEITEM item = GetFirstVisibleItem();
    // n runs up to and including GetVisibleCount, which tests one row more than the count, such as
    // one cut off at the bottom edge.
    for (UINT n = 0; item && n <= GetVisibleCount(); ++n, item = GetNextVisibleItem(item))
    {
        CRect r;
        if (!GetItemRect(item, &r, TRUE))
            continue;
        // With text from x = 40 to 90 the hit range is 22 to 90, both ends included.
        if (pt.y >= r.top && pt.y <= r.bottom && pt.x >= r.left - 18 && pt.x <= r.right)
            return item;
    }
    return nullptr;
}

void CMyTreeCtrl::SendPrompt()
{
    // The request carries the general prompt for every item. SendMessage returns only after the
    // handling, and m_nHoverCommand is set before the call, so a receiver can read the actual
    // command through GetHoverCommand.
    if (m_pMessageWnd)
        m_pMessageWnd->SendMessage(WM_SETMESSAGESTRING, kGeneralPrompt, 0);
}

void CMyTreeCtrl::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_pMessageWnd)
    {
        if (HTREEITEM item = HitTestItem(pt))
        {
            m_strHoverText = GetItemText(item);
            m_nHoverItemData = static_cast<DWORD>(GetItemData(item));
            // The comparison is by item data, not by handle: two items with equal data count as
            // one, and moving within an item sends nothing.
            if (m_nHoverItemData != m_nLastHoverItemData)
            {
                m_nLastHoverItemData = m_nHoverItemData;
                // An item without command leaves the hover command as it was.
                MapItemToCommand(m_nHoverItemData, true);
                SendPrompt();
            }
        }
        else
        {
            // When a command is still stored, one last prompt goes out, during which the hover
            // command reads 10001. The -5 set afterwards is negative, so further moves over empty
            // space stay silent.
            if (m_nHoverCommand >= 0)
            {
                m_nHoverCommand = static_cast<int>(kGeneralPrompt);
                SendPrompt();
            }
            m_nHoverItemData = 0;
            m_nLastHoverItemData = 0;
            m_nHoverCommand = -5;
        }
    }
    CTreeCtrl::OnMouseMove(flags, pt);
}

BOOL CMyTreeCtrl::OnItemExpanded(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    const auto* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
    HTREEITEM item = nm->itemNew;
    if (!m_bNotifyExpanded || !item)
        return FALSE;
    // Expansions the owner makes from inside the callback are not reported.
    m_bNotifyExpanded = FALSE;
    // The fixed first text tells the receiver that this is an expansion; OnClick passes the item's
    // text twice instead.
    if (m_pCallback && m_pCallback->function)
        m_pCallback->function(m_pCallback->context, "TXT_ON_TVN_ITEMEXPANDED", GetItemText(item),
                              static_cast<DWORD>(GetItemData(item)));
    m_bNotifyExpanded = TRUE;
    return FALSE;
}

BOOL CMyTreeCtrl::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // Where the click happened: the message's cursor position.
    CPoint screen;
    GetCursorPos(&screen);
    // HitTestItem works in client coordinates, so the screen position is converted first. Without
    // a host widget the test runs at (0, 0).
    const QPoint local = Host() ? Host()->mapFromGlobal(QPoint(screen.x, screen.y)) : QPoint();
    HTREEITEM item = HitTestItem(CPoint(local.x(), local.y()));
    if (item && m_pCallback && m_pCallback->function)
    {
        const CString text = GetItemText(item);
        m_pCallback->function(m_pCallback->context, text, text, static_cast<DWORD>(GetItemData(item)));
    }
    return FALSE;
}
