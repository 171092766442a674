/*
 * Builds a tree control on QTreeWidget, with Qt's own items serving as the HTREEITEM handles. The
 * caller's data, image numbers, weight, drop highlight and whether an item has opened before are
 * kept on the item under private roles. CreateHost wires Qt's signals to notifications for the
 * parent, and m_programmatic separates the program's expansions from the user's. Qt works in
 * viewport coordinates while callers use those of the whole control, so rectangles, hit tests and
 * mouse moves are converted. A handle must not be used once its item is deleted.
 */
#include "CTreeCtrl.h"

#include "CImageList.h"

#include "GdiDefs.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QTreeWidget>

namespace
{
// Each property needs a role of its own, since two with the same number would overwrite each other
// on the item.
constexpr int kTreeDataRole = Qt::UserRole;
constexpr int kTreeImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;
constexpr int kExpandedOnceRole = Qt::UserRole + 3;
constexpr int kDropHilitedRole = Qt::UserRole + 4;
constexpr int kWeightRole = Qt::UserRole + 5;

QColor TreeQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Mouse moves over the tree's viewport reach the window's OnMouseMove in client coordinates.
class CViewportMouse : public QObject
{
public:
    // The tree is the parent, so the filter goes with it and m_tree stays valid as long as the
    // filter lives.
    CViewportMouse(QTreeWidget* tree) : QObject(tree), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseMove)
            return false;
        auto* me = static_cast<QMouseEvent*>(e);
        // The event comes from the viewport, whose origin can lie inside the tree's frame.
        const QPoint p = m_tree->viewport()->mapTo(m_tree, me->position().toPoint());
        if (CWnd* w = CWnd::FromWidget(m_tree))
            w->OnMouseMove(MouseKeyFlags(me), CPoint(p.x(), p.y()));
        // The event is only observed; Qt still needs it for its own hover and selection handling.
        return false;
    }

private:
    QTreeWidget* m_tree;
};

// Null when the host is gone or is no tree widget; callers test for it before they touch the tree.
QTreeWidget* Tree(const QPointer<QWidget>& host)
{
    return qobject_cast<QTreeWidget*>(host.data());
}
// The signal handlers look the control up each time instead of holding a pointer to it, so a
// signal that finds no control attached is dropped.
CTreeCtrl* TreeOf(QWidget* host)
{
    return dynamic_cast<CTreeCtrl*>(CWnd::FromWidget(host));
}
} // namespace

QWidget* CTreeCtrl::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CHost<QTreeWidget>(parent);
    host->setHeaderHidden(true);
    host->setColumnCount(1);
    // The column is as wide as its widest entry and the tree scrolls sideways to it: an entry is
    // never cut short.
    host->header()->setStretchLastSection(false);
    host->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    host->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    host->setRootIsDecorated((style & (TVS_HASBUTTONS | TVS_LINESATROOT)) != 0);
    host->setMouseTracking((style & TVS_TRACKSELECT) != 0);
    // Without tracking Qt sends moves only while a button is down. The viewport gets it whatever
    // the style says, so that OnMouseMove hears plain moves as well.
    host->viewport()->setMouseTracking(true);
    host->viewport()->installEventFilter(new CViewportMouse(host));
    QObject::connect(host, &QTreeWidget::itemClicked, host,
                     [host]
                     {
                         if (CTreeCtrl* t = TreeOf(host))
                         {
                             NMHDR hdr;
                             t->NotifyParent(hdr, NM_CLICK);
                         }
                     });
    QObject::connect(host, &QTreeWidget::itemDoubleClicked, host,
                     [host]
                     {
                         if (CTreeCtrl* t = TreeOf(host))
                         {
                             NMHDR hdr;
                             t->NotifyParent(hdr, NM_DBLCLK);
                         }
                     });
    QObject::connect(host, &QTreeWidget::itemExpanded, host,
                     [host](QTreeWidgetItem* item)
                     {
                         if (CTreeCtrl* t = TreeOf(host))
                             t->OnUserExpanded(item, true);
                     });
    QObject::connect(host, &QTreeWidget::itemCollapsed, host,
                     [host](QTreeWidgetItem* item)
                     {
                         if (CTreeCtrl* t = TreeOf(host))
                             t->OnUserExpanded(item, false);
                     });
    return host;
}

// Reached from Qt's expanded and collapsed signals, which also fire when Expand changes an item;
// m_programmatic filters those out. Every opening or closing by the user is reported, and marks
// the item so that a later Expand on it stays silent.
void CTreeCtrl::OnUserExpanded(HTREEITEM item, bool expanded)
{
    if (m_programmatic)
        return;
    item->setData(0, kExpandedOnceRole, true);
    NMTREEVIEW nm;
    nm.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    nm.itemNew = item;
    NotifyParent(nm.hdr, TVN_ITEMEXPANDED);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    ASSERT_GUI_THREAD();
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return nullptr;
    auto* item = new QTreeWidgetItem;
    item->setText(0, CString(text ? text : "").ToQString());
    item->setData(0, kTreeImageRole, image);
    item->setData(0, kSelImageRole, selectedImage);
    // TVI_ROOT and null both mean the top level. TVI_ROOT is a marker, not an item, so it must be
    // sorted out before parent is dereferenced.
    const bool root = parent == TVI_ROOT || parent == nullptr;
    const int count = root ? tree->topLevelItemCount() : parent->childCount();
    int pos = count;
    // The markers are tested before after is used as an item. After the sibling at index 1 the new
    // item goes to 2; an item that is not a child of this parent gives -1 + 1 = 0, the first
    // place. A null after appends.
    if (after == TVI_FIRST)
        pos = 0;
    else if (after != TVI_LAST && after)
        pos = (root ? tree->indexOfTopLevelItem(after) : parent->indexOfChild(after)) + 1;
    if (root)
        tree->insertTopLevelItem(pos, item);
    else
        parent->insertChild(pos, item);
    // The image numbers must be stored before this, as ApplyImage reads them back from the item.
    ApplyImage(item);
    return item;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    if (QTreeWidget* tree = Tree(m_host))
    {
        // This deletes the items, so every handle handed out before is invalid afterwards.
        tree->clear();
        return TRUE;
    }
    return FALSE;
}

int CTreeCtrl::GetCount() const
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return 0;
    int n = 0;
    // Walks the whole tree, closed branches included, so the cost grows with the number of items.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++n;
    return n;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item ? CString::FromQString(item->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text)
{
    if (!item)
        return FALSE;
    item->setText(0, CString(text ? text : "").ToQString());
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    if (!item)
        return FALSE;
    // Stored as a 64-bit number, which holds any pointer the caller passes. An item without data
    // reads back as 0.
    item->setData(0, kTreeDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const
{
    return item ? static_cast<uintptr_t>(item->data(0, kTreeDataRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (!item)
        return FALSE;
    item->setData(0, kTreeImageRole, image);
    item->setData(0, kSelImageRole, selectedImage);
    ApplyImage(item);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item)
        return FALSE;
    image = item->data(0, kTreeImageRole).toInt();
    selectedImage = item->data(0, kSelImageRole).toInt();
    return TRUE;
}

// Builds the item's icon from its two stored image numbers. Without an image list it does nothing;
// the numbers stay on the item, and SetImageList applies them later.
void CTreeCtrl::ApplyImage(HTREEITEM item) const
{
    if (!m_pImageList)
        return;
    QIcon icon(m_pImageList->ExtractIcon(item->data(0, kTreeImageRole).toInt()));
    const QPixmap sel = m_pImageList->ExtractIcon(item->data(0, kSelImageRole).toInt());
    // With no pixmap for the selected state, Qt derives one from the normal icon.
    if (!sel.isNull())
        icon.addPixmap(sel, QIcon::Selected);
    item->setIcon(0, icon);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    // Only the normal list is kept; a request for another kind changes nothing and returns null.
    if (which != TVSIL_NORMAL)
        return nullptr;
    CImageList* old = m_pImageList;
    // The list is held by plain pointer and not deleted here. It must live as long as it is set,
    // since later insertions and image changes read from it.
    m_pImageList = list;
    if (QTreeWidget* tree = Tree(m_host))
    {
        if (list)
            tree->setIconSize(QSize(list->GetImageSize().cx, list->GetImageSize().cy));
        // Items may have come before the list or carry icons of the former one, so all are done
        // again.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ApplyImage(*it);
    }
    return old;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    ASSERT_GUI_THREAD();
    if (!item)
        return FALSE;
    // Any code other than TVE_EXPAND and TVE_TOGGLE closes the item; toggling opens it only if it
    // is closed.
    const bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !item->isExpanded());
    // setExpanded emits its signal before it returns, so the flag need only cover this call.
    m_programmatic = true;
    item->setExpanded(expand);
    m_programmatic = false;
    // Windows reports a programmatic expansion only the first time an item opens.
    if (expand && !item->data(0, kExpandedOnceRole).toBool())
    {
        // Marked before the parent is told, so a handler that calls Expand on the same item does
        // not set off a second report.
        item->setData(0, kExpandedOnceRole, true);
        NMTREEVIEW nm;
        nm.action = TVE_EXPAND;
        nm.itemNew = item;
        NotifyParent(nm.hdr, TVN_ITEMEXPANDED);
    }
    return TRUE;
}

bool CTreeCtrl::IsExpanded(HTREEITEM item) const
{
    return item && item->isExpanded();
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    QTreeWidget* tree = Tree(m_host);
    return tree && tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    return item && item->childCount() ? item->child(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    // Qt gives a top-level item no parent, so its siblings have to be found through the tree
    // widget.
    if (QTreeWidgetItem* p = item->parent())
    {
        const int i = p->indexOfChild(item) + 1;
        return i < p->childCount() ? p->child(i) : nullptr;
    }
    QTreeWidget* tree = item->treeWidget();
    const int i = tree->indexOfTopLevelItem(item) + 1;
    return i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return item ? item->parent() : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    QTreeWidget* tree = Tree(m_host);
    // The answer is Qt's current item, the same one SelectItem sets.
    return tree ? tree->currentItem() : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return FALSE;
    // A null item leaves the tree with no current item.
    tree->setCurrentItem(item);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, CRect* rect, BOOL textOnly) const
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree || !item || !rect)
        return FALSE;
    QRect r = tree->visualItemRect(item);
    // Qt gives an invalid rectangle for an item that is not laid out, such as a child in a closed
    // branch.
    if (!r.isValid())
        return FALSE;
    if (textOnly)
    {
        // The text starts after the icon (when the item has one) and is as wide as it draws.
        const int iconWidth = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
        // The text must be measured in the font it is drawn with: the same threshold of 600 as in
        // SetItemWeight decides on bold, which is wider.
        QFont font = tree->font();
        if (const int weight = item->data(0, kWeightRole).toInt(); weight > 0)
            font.setBold(weight >= 600);
        const int textWidth = QFontMetrics(font).horizontalAdvance(item->text(0)) + 4;
        // setLeft keeps the right edge, so the width has to be set after it. A row starting at 20
        // with a 16-pixel icon and a text 50 wide gives left 40 and width 54.
        r.setLeft(r.left() + iconWidth);
        r.setWidth(textWidth);
    }
    const QPoint tl = tree->viewport()->mapTo(tree, r.topLeft());
    *rect = CRect(tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height());
    return TRUE;
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const
{
    QTreeWidget* tree = Tree(m_host);
    return tree ? tree->itemAt(QPoint(0, 0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const
{
    QTreeWidget* tree = Tree(m_host);
    return tree && item ? tree->itemBelow(item) : nullptr;
}

UINT CTreeCtrl::GetVisibleCount() const
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return 0;
    // The first row stands for all, and an empty tree falls back on the font's height. The result
    // is how many whole rows fit, not how many items there are: 205 pixels with rows of 20 give
    // 10.
    HTREEITEM first = GetFirstVisibleItem();
    const int rowHeight = first ? tree->visualItemRect(first).height() : tree->fontMetrics().height();
    return rowHeight > 0 ? static_cast<UINT>(tree->viewport()->height() / rowHeight) : 0;
}

HTREEITEM CTreeCtrl::HitTestRow(CPoint pt) const
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return nullptr;
    // The reverse of the conversion in GetItemRect: the caller's point is relative to the control,
    // itemAt expects the viewport. Null when no row lies there.
    return tree->itemAt(tree->viewport()->mapFrom(tree, QPoint(pt.x, pt.y)));
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    if (!item)
        return 0;
    UINT state = 0;
    // The current item counts as selected too, in line with GetSelectedItem.
    if (item->isSelected() || (item->treeWidget() && item->treeWidget()->currentItem() == item))
        state |= TVIS_SELECTED;
    if (item->data(0, kDropHilitedRole).toBool())
        state |= TVIS_DROPHILITED;
    if (item->data(0, kWeightRole).toInt() >= 600)
        state |= TVIS_BOLD;
    return state & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (!item)
        return FALSE;
    // mask names the states to change and state gives their new values; a state outside mask stays
    // as it was.
    if (mask & TVIS_SELECTED)
    {
        if (state & TVIS_SELECTED)
            SelectItem(item);
        else
            item->setSelected(false);
    }
    if (mask & TVIS_DROPHILITED)
        item->setData(0, kDropHilitedRole, (state & TVIS_DROPHILITED) != 0);
    // Bold is kept as a weight, so clearing it with 0 also drops any other weight set through
    // SetItemWeight.
    if (mask & TVIS_BOLD)
        SetItemWeight(item, (state & TVIS_BOLD) ? FW_BOLD : 0);
    return TRUE;
}

void CTreeCtrl::SetItemTextColor(HTREEITEM item, COLORREF colour)
{
    if (!item)
        return;
    // The default is a marker and has to be caught before the conversion, which would make an
    // ordinary colour of it. Clearing the role lets the tree's palette show again.
    if (colour == TV_DEFAULT_COLOR)
        item->setData(0, Qt::ForegroundRole, QVariant());
    else
        item->setForeground(0, TreeQColor(colour));
}

void CTreeCtrl::SetItemBackColor(HTREEITEM item, COLORREF colour)
{
    if (!item)
        return;
    if (colour == TV_DEFAULT_COLOR)
        item->setData(0, Qt::BackgroundRole, QVariant());
    else
        item->setBackground(0, TreeQColor(colour));
}

void CTreeCtrl::SetItemWeight(HTREEITEM item, int weight)
{
    if (!item)
        return;
    // The weight is stored beside the font because GetItemState and GetItemRect work from the
    // number.
    item->setData(0, kWeightRole, weight);
    // Zero or less removes the item's own font, and it is drawn in the tree's again.
    if (weight <= 0)
    {
        item->setData(0, Qt::FontRole, QVariant());
        return;
    }
    QFont font = m_host ? m_host->font() : QFont();
    // Only two looks exist: 500 draws as normal and 600 as bold, though the exact number stays
    // stored.
    font.setBold(weight >= 600);
    item->setFont(0, font);
}

COLORREF CTreeCtrl::SetBkColor(COLORREF colour)
{
    const COLORREF before = m_crBack;
    m_crBack = colour;
    ApplyColours();
    return before;
}

COLORREF CTreeCtrl::SetTextColor(COLORREF colour)
{
    const COLORREF before = m_crText;
    m_crText = colour;
    ApplyColours();
    return before;
}

// The branch lines the style draws take the text colour's role; the colour is kept for callers.
COLORREF CTreeCtrl::SetLineColor(COLORREF colour)
{
    const COLORREF before = m_crLine;
    m_crLine = colour;
    return before;
}

void CTreeCtrl::ApplyColours()
{
    QTreeWidget* tree = Tree(m_host);
    if (!tree)
        return;
    QPalette palette = tree->palette();
    // Defaults come from the style's palette, because the tree's own may still hold a colour set
    // earlier and could not lead back to the original.
    const QPalette standard = tree->style() ? tree->style()->standardPalette() : QPalette();
    palette.setColor(QPalette::Base,
                     m_crBack == TV_DEFAULT_COLOR ? standard.color(QPalette::Base) : TreeQColor(m_crBack));
    palette.setColor(QPalette::Text,
                     m_crText == TV_DEFAULT_COLOR ? standard.color(QPalette::Text) : TreeQColor(m_crText));
    tree->setPalette(palette);
}
