/*
 * Gives a Qt list widget the behaviour of a Windows list box. Method calls, and the LB_ messages
 * that WindowProc translates into the same calls, read and change the rows, their data and the
 * selection in the host widget. User actions travel the other way, as Qt signals turned into
 * notifications to the parent, and a flag on the widget keeps changes made by code silent.
 * Owner-drawn rows are measured through MeasureItem and painted through DrawItem by a delegate
 * that looks up the attached object.
 */
#include "CListBox.h"

#include "CComboBox.h"
#include "CDC.h"
#include "CSysInfo.h"

#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace
{
constexpr int kListBoxDataRole = Qt::UserRole;

// Gives null when the widget is gone, since QPointer clears itself, or is of another type; callers
// test for it first.
QListWidget* ListOf(const QPointer<QWidget>& host)
{
    return qobject_cast<QListWidget*>(host.data());
}

// Rows of an owner-drawn list: measured once and painted by the list's object.
class COwnerDrawDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        auto* list = dynamic_cast<CListBox*>(CWnd::FromWidget(static_cast<QWidget*>(parent())));
        // Until a list box object is attached to the widget, Qt's own size and painting serve.
        if (!list)
            return QStyledItemDelegate::sizeHint(opt, index);
        auto* view = static_cast<QListWidget*>(parent());
        // Row 0 stands for the whole list, as owner-drawn rows share one height; the width covers
        // at least the viewport, so the row's background reaches the right edge.
        return QSize(std::max(opt.rect.width(), view->viewport()->width()), list->GetItemHeight(0));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        auto* list = dynamic_cast<CListBox*>(CWnd::FromWidget(static_cast<QWidget*>(parent())));
        if (!list)
        {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        CDC dc(painter);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = list->GetDlgCtrlID();
        dis.itemID = static_cast<UINT>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        if (opt.state & QStyle::State_Selected)
            dis.itemState |= ODS_SELECTED;
        if (opt.state & QStyle::State_HasFocus)
            dis.itemState |= ODS_FOCUS;
        if (!(opt.state & QStyle::State_Enabled))
            dis.itemState |= ODS_DISABLED;
        dis.hwndItem = list->GetSafeHwnd();
        dis.hDC = &dc;
        dis.rcItem = FromQRect(opt.rect);
        dis.itemData = index.data(kListBoxDataRole).value<quintptr>();
        list->DrawItem(&dis);
    }
};
} // namespace

QWidget* CListBox::CreateHost(QWidget* parent, DWORD style)
{
    auto* list = new CHost<QListWidget>(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The list as parent owns the delegate, and the delegate finds its widget through parent().
    if (style & LBS_OWNERDRAWFIXED)
        list->setItemDelegate(new COwnerDrawDelegate(list));
    return list;
}

void CListBox::OnHostAttached()
{
    QListWidget* list = ListOf(m_host);
    if (!list)
        return;
    if (m_dwStyle & LBS_OWNERDRAWFIXED)
        MeasureRows();
    // The object is looked up at each signal, so a member attached later hears them.
    auto notify = [list](UINT code)
    {
        auto* self = dynamic_cast<CListBox*>(CWnd::FromWidget(list));
        if (self && (self->GetStyle() & LBS_NOTIFY))
            self->NotifyParent(code);
    };
    // With the list as context object Qt drops the connections when the widget dies, so the
    // captured pointer is not used after that.
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [notify] { notify(LBN_DBLCLK); });
    QObject::connect(list, &QListWidget::currentRowChanged, list,
                     [list, notify]
                     {
                         // CQuiet sets this property while code changes the list, so LBN_SELCHANGE
                         // is left for the user's changes.
                         if (!list->property("tormedaQuiet").toBool())
                             notify(LBN_SELCHANGE);
                     });
}

void CListBox::MeasureRows()
{
    QListWidget* list = ListOf(m_host);
    if (!list)
        return;
    // Measured once, in the list's font, as the fixed owner-drawn list asks its owner.
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&scratch, true);
    CFont font;
    font.FromQFont(list->font());
    dc.SelectObject(&font);
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = m_nID;
    // The line height is the default, kept when MeasureItem is not overridden or leaves it alone.
    mis.itemHeight = static_cast<UINT>(list->fontMetrics().height());
    mis.hDC = &dc;
    MeasureItem(&mis);
    // Stored on the widget, where GetItemHeight finds it whichever object is attached; at least 1,
    // so a row cannot vanish.
    list->setProperty("tormedaItemHeight", std::max(1, static_cast<int>(mis.itemHeight)));
    list->doItemsLayout();
}

void CListBox::PreSubclassWindow()
{
    // A member attached to a template's owner-drawn list measures its rows itself.
    if (m_dwStyle & LBS_OWNERDRAWFIXED)
        MeasureRows();
}

namespace
{
// Changes the list without reporting them as the user's.
class CQuiet
{
public:
    // The old value is remembered so that guards can nest: an inner one puts back true, and the
    // outer one ends the silence. The list has to outlive the guard.
    explicit CQuiet(QListWidget* list)
        : m_list(list), m_old(list ? list->property("tormedaQuiet").toBool() : false)
    {
        if (m_list)
            m_list->setProperty("tormedaQuiet", true);
    }
    ~CQuiet()
    {
        if (m_list)
            m_list->setProperty("tormedaQuiet", m_old);
    }
    CQuiet(const CQuiet&) = delete;
    CQuiet& operator=(const CQuiet&) = delete;

private:
    QListWidget* m_list;
    bool m_old;
};
} // namespace

bool CListBox::OwnerDrawWithoutStrings() const
{
    // In such a list the text argument is the caller's own value, not a string, so it must not be
    // read or compared.
    return (m_dwStyle & LBS_OWNERDRAWFIXED) && !(m_dwStyle & LBS_HASSTRINGS);
}

int CListBox::AddString(const char* text)
{
    QListWidget* list = ListOf(m_host);
    if (!list)
        return LB_ERR;
    int at = list->count();
    // Finds the place by a linear walk. Equal strings go after those present: "b" into A, B, C
    // lands at 2. The walk expects sorted rows, and InsertString places a row wherever it is told.
    if ((m_dwStyle & LBS_SORT) && !OwnerDrawWithoutStrings())
    {
        const CString s(text ? text : "");
        at = 0;
        while (at < list->count() && CompareAsciiNoCase(CString::FromQString(list->item(at)->text()), s) <= 0)
            ++at;
    }
    return InsertString(at, text);
}

int CListBox::InsertString(int index, const char* text)
{
    QListWidget* list = ListOf(m_host);
    if (!list || index < -1 || index > list->count())
        return LB_ERR;
    const int at = index == -1 ? list->count() : index;
    auto* item = new QListWidgetItem;
    // Kept as item data, where GetItemData and the delegate pick it up; the pointer is not
    // followed.
    if (OwnerDrawWithoutStrings())
        item->setData(kListBoxDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(text)));
    else
    {
        item->setText(CString(text ? text : "").ToQString());
        item->setData(kListBoxDataRole, QVariant::fromValue(quintptr(0)));
        // A height set before keeps for the rows added after it.
        if (const QVariant fixed = list->property("tormedaItemHeight"); fixed.isValid())
            item->setSizeHint(QSize(list->viewport()->width(), fixed.toInt()));
    }
    CQuiet quiet(list);
    list->insertItem(at, item);
    return at;
}

int CListBox::DeleteString(UINT index)
{
    QListWidget* list = ListOf(m_host);
    if (!list || index >= static_cast<UINT>(list->count()))
        return LB_ERR;
    CQuiet quiet(list);
    // takeItem hands the item over to the caller, so it is deleted here.
    delete list->takeItem(static_cast<int>(index));
    return list->count();
}

void CListBox::ResetContent()
{
    if (QListWidget* list = ListOf(m_host))
    {
        CQuiet quiet(list);
        list->clear();
    }
}

int CListBox::GetCount() const
{
    QListWidget* list = ListOf(m_host);
    return list ? list->count() : 0;
}

int CListBox::GetText(int index, CString& out) const
{
    QListWidget* list = ListOf(m_host);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    out = CString::FromQString(list->item(index)->text());
    return out.GetLength();
}

int CListBox::GetTextLen(int index) const
{
    CString s;
    return GetText(index, s);
}

uintptr_t CListBox::GetItemData(int index) const
{
    QListWidget* list = ListOf(m_host);
    // A stored value of -1 looks the same as this error, so check the index beforehand if that can
    // occur.
    if (!list || index < 0 || index >= list->count())
        return static_cast<uintptr_t>(LB_ERR);
    return list->item(index)->data(kListBoxDataRole).value<quintptr>();
}

int CListBox::SetItemData(int index, uintptr_t data)
{
    QListWidget* list = ListOf(m_host);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setData(kListBoxDataRole, QVariant::fromValue(static_cast<quintptr>(data)));
    return 0;
}

int CListBox::GetCurSel() const
{
    QListWidget* list = ListOf(m_host);
    // Qt keeps the current row apart from the selection, so a current but unselected row counts as
    // no selection.
    return list && list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    QListWidget* list = ListOf(m_host);
    if (!list)
        return LB_ERR;
    CQuiet quiet(list);
    // -1 is the usual way to clear the selection, and it returns LB_ERR too, so that result does
    // not mean failure there. Both calls are made because current row and selection are separate
    // in Qt.
    if (index < 0 || index >= list->count())
    {
        list->setCurrentRow(-1);
        list->clearSelection();
        return LB_ERR;
    }
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
    return index;
}

int CListBox::FindStringExact(int start, const char* text) const
{
    QListWidget* list = ListOf(m_host);
    const int n = list ? list->count() : 0;
    const CString s(text ? text : "");
    for (int k = 1; k <= n; ++k)
    {
        // Begins after start, wraps, and tries start last: with 4 rows and start 2 the order is 3,
        // 0, 1, 2. Start -1 begins at row 0. An empty list skips the loop, so n is not 0 here.
        const int i = ((start < 0 ? -1 : start) + k) % n;
        if (CompareAsciiNoCase(CString::FromQString(list->item(i)->text()), s) == 0)
            return i;
    }
    return LB_ERR;
}

int CListBox::GetTopIndex() const
{
    QListWidget* list = ListOf(m_host);
    if (!list || list->count() == 0)
        return 0;
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int index)
{
    QListWidget* list = ListOf(m_host);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

int CListBox::GetItemHeight(int) const
{
    QListWidget* list = ListOf(m_host);
    if (!list)
        return LB_ERR;
    // A height set or measured wins; otherwise the first row is asked, and an empty list answers
    // with the font's line height.
    const QVariant fixed = list->property("tormedaItemHeight");
    if (fixed.isValid())
        return fixed.toInt();
    return list->count() > 0 ? std::max(1, list->sizeHintForRow(0)) : list->fontMetrics().height();
}

int CListBox::SetItemHeight(int, UINT height)
{
    QListWidget* list = ListOf(m_host);
    if (!list || height == 0 || height > 255)
        return LB_ERR;
    list->setProperty("tormedaItemHeight", static_cast<int>(height));
    // Owner-drawn rows get the height from the delegate's sizeHint; others need it on the item.
    // InsertString does the same for later rows.
    if (!(m_dwStyle & LBS_OWNERDRAWFIXED))
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(QSize(list->viewport()->width(), static_cast<int>(height)));
    list->doItemsLayout();
    return 0;
}

int CListBox::GetItemRect(int index, CRect* r) const
{
    QListWidget* list = ListOf(m_host);
    if (!list || !r || index < 0 || index >= list->count())
        return LB_ERR;
    const QRect v = list->visualItemRect(list->item(index));
    // visualItemRect counts from the viewport, which a frame shifts inside the widget: with a
    // 1-pixel frame, a row at (0, 18) is reported at (1, 19).
    const QPoint at = list->viewport()->mapTo(list, v.topLeft());
    *r = CRect(at.x(), at.y(), at.x() + v.width(), at.y() + v.height());
    return 0;
}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Without an override, an owner-drawn row shows its text plainly.
    CString text;
    if (GetText(static_cast<int>(dis->itemID), text) == LB_ERR)
        return;
    const bool selected = dis->itemState & ODS_SELECTED;
    // The background is filled first and the text drawn transparently over it, so the highlight
    // shows behind the letters.
    dis->hDC->FillSolidRect(dis->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dis->hDC->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dis->hDC->SetBkMode(TRANSPARENT);
    CRect r = dis->rcItem;
    r.left += 2;
    dis->hDC->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // What lParam means follows the style: a string, or the caller's own value for an owner-drawn
    // list without strings. InsertString, which AddString ends in, tells them apart.
    case LB_ADDSTRING:
        return AddString(reinterpret_cast<const char*>(lParam));
    case LB_INSERTSTRING:
        return InsertString(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case LB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case LB_RESETCONTENT:
        ResetContent();
        return 0;
    case LB_SETCURSEL:
        return SetCurSel(static_cast<int>(wParam));
    case LB_GETCURSEL:
        return GetCurSel();
    case LB_GETCOUNT:
        return GetCount();
    case LB_GETITEMDATA:
        return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case LB_SETITEMDATA:
        return SetItemData(static_cast<int>(wParam), static_cast<uintptr_t>(lParam));
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
