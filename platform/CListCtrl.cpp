/*
 * Shows a multi-column list with a header through a QTableWidget and its QHeaderView, and keeps
 * all list data in the widget itself. Cells hold the text, vertical header items hold one number
 * per row, and horizontal header items hold each column's format and image. A paint asks the
 * parent for a pre-paint answer first; that answer decides whether the delegate asks again per row
 * and per cell. Left and right mouse events reach the wrapper object's handlers before Qt, and the
 * default handlers pass them back to Qt. Rectangles and points exchanged with callers are relative
 * to the whole widget, so the viewport's origin is added or subtracted throughout.
 */
#include "CListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <map>

namespace
{
// Stored on a row's vertical header item. The three roles after it are stored on a column's
// horizontal header item.
constexpr int kListDataRole = Qt::UserRole + 1;
constexpr int kFormatRole = Qt::UserRole + 2;
constexpr int kListImageRole = Qt::UserRole + 3;
constexpr int kBitmapRole = Qt::UserRole + 4;
// Dynamic property on the host widget that keeps the full extended style, including bits that
// change nothing in Qt.
constexpr const char* kExStyle = "tormedaExStyle";
constexpr int kListRowHeight = 17;

// Looks at the low two bits only, so other format flags may stay set: HDF_STRING combined with
// LVCFMT_CENTER still centers. Whatever is neither right nor center becomes left.
Qt::Alignment ColumnAlignmentOf(int fmt)
{
    const int a = fmt & 3;
    return (a == LVCFMT_RIGHT    ? Qt::AlignRight
            : a == LVCFMT_CENTER ? Qt::AlignHCenter
                                 : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

// CRect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself. A QRect at left 10 with width 5 has right() 14 and must become 10 to 15, hence the sum.
CRect ToCRect(const QRect& r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// The header: its painting goes to the attached CHeaderCtrl first.
class CHeaderHost : public CHost<QHeaderView>
{
public:
    using CHost<QHeaderView>::CHost;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (auto* h = dynamic_cast<CHeaderCtrl*>(CWnd::FromWidget(this)))
        {
            // The painter lives in this block only. It has to be closed before Qt's painting below
            // opens its own on the same viewport.
            QPainter painter(viewport());
            CDC dc(&painter);
            if (h->OnPaintHeader(&dc))
                return;
        }
        QHeaderView::paintEvent(e);
    }
    // A double click acts as one more press: Qt's double click on a divider would size the
    // column to its contents.
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
        {
            auto* me = static_cast<QMouseEvent*>(e);
            QMouseEvent press(QEvent::MouseButtonPress, me->position(), me->globalPosition(), me->button(),
                              me->buttons(), me->modifiers());
            return QHeaderView::viewportEvent(&press);
        }
        return QHeaderView::viewportEvent(e);
    }
};

// The table widget. It carries two pieces of short-lived state: the custom-draw answers, shared
// with CCellDelegate during a paint, and the mouse event in progress, shared with
// CListCtrl::DefaultMouse.
class CListHost : public CHost<QTableWidget>
{
public:
    using CHost<QTableWidget>::CHost;

    // The answers of the running paint: the pre-paint stage and each row's item stage.
    LRESULT m_prepaint = CDRF_DODEFAULT;
    // Keyed by row, because the delegate runs once per cell: a row with five visible cells sends
    // its item notification once, not five times.
    std::map<int, LRESULT> m_rowAnswers;
    // In the widget's coordinates. Qt's clicked and doubleClicked signals carry only an index, so
    // NotifyActivate takes the point from here.
    QPoint m_lastMouse;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Both answers are reset for each paint, as the parent may decide differently next time.
        // With no wrapper attached the default stays and the delegate draws plainly.
        m_prepaint = CDRF_DODEFAULT;
        m_rowAnswers.clear();
        if (CWnd* w = CWnd::FromWidget(this))
        {
            NMLVCUSTOMDRAW nm;
            nm.nmcd.dwDrawStage = CDDS_PREPAINT;
            nm.nmcd.rc = CRect(0, 0, width(), height());
            m_prepaint = w->NotifyParent(nm.nmcd.hdr, NM_CUSTOMDRAW);
        }
        // Runs the delegate for the visible cells. It reads m_prepaint and fills m_rowAnswers, so
        // the parent has to be asked before this call.
        QTableWidget::paintEvent(e);
        if (!(m_prepaint & CDRF_NOTIFYPOSTPAINT))
            return;
        if (CWnd* w = CWnd::FromWidget(this))
        {
            // After the default painting, on the rows' area, in the list's client coordinates.
            QPainter painter(viewport());
            // Makes the handler's coordinates count from the widget's corner. With a header 20
            // pixels high the viewport starts at y 20, and shifting by -20 puts a handler's y 20
            // on the viewport's first line.
            painter.translate(-viewport()->geometry().topLeft());
            CDC dc(&painter);
            NMLVCUSTOMDRAW nm;
            nm.nmcd.dwDrawStage = CDDS_POSTPAINT;
            nm.nmcd.hdc = &dc;
            nm.nmcd.rc = CRect(0, 0, width(), height());
            w->NotifyParent(nm.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    // Parks a left or right button event in m_mouseEvent while the wrapper's handler runs, so that
    // DefaultMouse can hand it to Qt from inside the handler. The result is Qt's answer, or false
    // when the handler never asked for the default handling.
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick &&
            e->type() != QEvent::MouseButtonRelease)
            return QTableWidget::viewportEvent(e);
        auto* me = static_cast<QMouseEvent*>(e);
        // Recorded ahead of the early return below, so it is current even when Qt handles the
        // event directly.
        m_lastMouse = me->position().toPoint() + viewport()->geometry().topLeft();
        auto* list = dynamic_cast<CListCtrl*>(CWnd::FromWidget(this));
        const bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
        // A set m_mouseEvent means a handler is still running; an event arriving meanwhile goes
        // straight to Qt and leaves the parked one alone.
        if (!list || (!left && !right) || m_mouseEvent)
            return QTableWidget::viewportEvent(e);
        // The object's handler decides; its default handling runs Qt's own (selection, clicks).
        const QPointer<CListHost> self(this);
        m_mouseEvent = me;
        m_mouseDone = false;
        const UINT f = MouseKeyFlags(me);
        const CPoint pt(m_lastMouse.x(), m_lastMouse.y());
        // A right double click has no handler of its own on the wrapper, so the last branch gives
        // it to Qt directly.
        if (e->type() == QEvent::MouseButtonPress)
            left ? list->OnLButtonDown(f, pt) : list->OnRButtonDown(f, pt);
        else if (e->type() == QEvent::MouseButtonRelease)
            left ? list->OnLButtonUp(f, pt) : list->OnRButtonUp(f, pt);
        else if (left)
            list->OnLButtonDblClk(f, pt);
        else
            RunDefaultMouse();
        // The handler may have deleted this widget, for example by closing its window. The members
        // cannot be touched then, and the event counts as handled.
        if (!self)
            return true;
        m_mouseEvent = nullptr;
        return m_mouseDone;
    }

public:
    // Qt's handling of the mouse event being dispatched; nothing outside one.
    void RunDefaultMouse()
    {
        if (!m_mouseEvent)
            return;
        QMouseEvent* me = m_mouseEvent;
        // Cleared while Qt works, so that a new mouse event raised from within, such as in a modal
        // loop opened by a click, is dispatched to the wrapper as usual.
        m_mouseEvent = nullptr;
        // Qt's call stands on the left of the || so that it runs even when an earlier call already
        // set m_mouseDone.
        m_mouseDone = QTableWidget::viewportEvent(me) || m_mouseDone;
        m_mouseEvent = me;
    }

private:
    QMouseEvent* m_mouseEvent = nullptr;
    bool m_mouseDone = false;
};

// Draws each cell through the list's custom-draw notifications.
class CCellDelegate : public QStyledItemDelegate
{
public:
    explicit CCellDelegate(CListHost* host) : QStyledItemDelegate(host), m_host(host) {}

    // Works in up to three steps: the row's item notification, sent by whichever of its cells is
    // painted first, then this cell's own notification if the row's answer asks for it, then Qt's
    // drawing with the colors that came back.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* list = dynamic_cast<CListCtrl*>(CWnd::FromWidget(m_host));
        QStyleOptionViewItem opt(option);
        if (list && (m_host->m_prepaint & CDRF_NOTIFYITEMDRAW))
        {
            const int row = index.row();
            const QPoint offset = m_host->viewport()->geometry().topLeft();
            // The handlers draw in the widget's coordinates, matching the rectangles they are
            // given, so the painter is shifted for them. The save also lets the restore below undo
            // pens, fonts or clipping they change.
            painter->save();
            painter->translate(-offset);
            CDC dc(painter);
            auto it = m_host->m_rowAnswers.find(row);
            if (it == m_host->m_rowAnswers.end())
            {
                NMLVCUSTOMDRAW item;
                item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
                item.nmcd.hdc = &dc;
                item.nmcd.dwItemSpec = static_cast<uintptr_t>(row);
                list->GetItemRect(row, &item.nmcd.rc, LVIR_BOUNDS);
                item.nmcd.lItemlParam = static_cast<LPARAM>(list->GetItemData(row));
                it =
                    m_host->m_rowAnswers.emplace(row, list->NotifyParent(item.nmcd.hdr, NM_CUSTOMDRAW)).first;
            }
            LRESULT answer = CDRF_DODEFAULT;
            NMLVCUSTOMDRAW cell;
            if (it->second & CDRF_NOTIFYSUBITEMDRAW)
            {
                // Both bits are set together, so a handler has to compare the stage with the
                // combination to tell a cell from a row.
                cell.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
                cell.nmcd.hdc = &dc;
                cell.nmcd.dwItemSpec = static_cast<uintptr_t>(row);
                cell.iSubItem = index.column();
                list->GetSubItemRect(row, index.column(), LVIR_BOUNDS, cell.nmcd.rc);
                // Taken from Qt's state for this one cell, so with cell-wise selection the other
                // cells of the row are not reported as selected.
                if (option.state & QStyle::State_Selected)
                    cell.nmcd.uItemState |= CDIS_SELECTED;
                cell.nmcd.lItemlParam = static_cast<LPARAM>(list->GetItemData(row));
                answer = list->NotifyParent(cell.nmcd.hdr, NM_CUSTOMDRAW);
            }
            // Has to precede the fill below: option.rect is in viewport coordinates and would land
            // one header height too high under the shifted painter.
            painter->restore();
            if (answer & CDRF_SKIPDEFAULT)
                return;
            // The fill goes under Qt's own drawing, which then adds the text and any selection on
            // top.
            if (cell.clrTextBk != CLR_INVALID)
                painter->fillRect(option.rect, ToQColor(cell.clrTextBk));
            // Changes the normal text color only; a selected cell normally takes its text from the
            // palette's HighlightedText.
            if (cell.clrText != CLR_INVALID)
                opt.palette.setColor(QPalette::Text, ToQColor(cell.clrText));
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    // Not owned. The host is also the delegate's QObject parent and deletes it.
    CListHost* m_host;
};

// Turns a Qt click signal into a parent notification. An invalid index is reported as item -1,
// subitem 0.
void NotifyActivate(CListHost* host, UINT code, const QModelIndex& index)
{
    CWnd* w = CWnd::FromWidget(host);
    if (!w)
        return;
    NMITEMACTIVATE n;
    n.iItem = index.isValid() ? index.row() : -1;
    n.iSubItem = index.isValid() ? index.column() : 0;
    n.ptAction = {host->m_lastMouse.x(), host->m_lastMouse.y()};
    w->NotifyParent(n.hdr, code);
}
} // namespace

// ---- CHeaderCtrl ----

int CHeaderCtrl::GetItemCount() const
{
    auto* h = qobject_cast<QHeaderView*>(m_host.data());
    return h ? h->count() : 0;
}

BOOL CHeaderCtrl::GetItemRect(int index, CRect* r) const
{
    auto* h = qobject_cast<QHeaderView*>(m_host.data());
    if (!h || index < 0 || index >= h->count() || !r)
        return FALSE;
    // The section position already includes horizontal scrolling, so a column scrolled off to the
    // left gives a negative x. A column that follows one of 100 pixels starts at 70 once the list
    // is scrolled by 30.
    const int x = h->sectionViewportPosition(index) + h->viewport()->geometry().left();
    *r = CRect(x, 0, x + h->sectionSize(index), h->height());
    return TRUE;
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    auto* h = qobject_cast<QHeaderView*>(m_host.data());
    if (!h || !item || index < 0 || index >= h->count())
        return FALSE;
    const QAbstractItemModel* m = h->model();
    // Every field is filled whatever mask the caller passed in, and the mask is overwritten to say
    // so.
    item->mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
    item->text = CString::FromQString(m->headerData(index, Qt::Horizontal).toString());
    item->fmt = m->headerData(index, Qt::Horizontal, kFormatRole).toInt();
    item->cxy = h->sectionSize(index);
    // The handle is kept as a plain number, so storing it transfers no ownership. A column that
    // never got a bitmap reads as 0, a null handle.
    item->hbm = reinterpret_cast<HBITMAP>(
        static_cast<uintptr_t>(m->headerData(index, Qt::Horizontal, kBitmapRole).toULongLong()));
    item->iImage = m->headerData(index, Qt::Horizontal, kListImageRole).toInt();
    return TRUE;
}

// Changes just the fields named in the mask and leaves the rest of the column as it is.
BOOL CHeaderCtrl::SetItem(int index, const HDITEM* item)
{
    ASSERT_GUI_THREAD();
    auto* h = qobject_cast<QHeaderView*>(m_host.data());
    if (!h || !item || index < 0 || index >= h->count())
        return FALSE;
    QAbstractItemModel* m = h->model();
    if (item->mask & HDI_TEXT)
        m->setHeaderData(index, Qt::Horizontal, item->text.ToQString());
    if (item->mask & HDI_FORMAT)
    {
        // The format is stored twice: raw for GetItem and for cells inserted later, and as an
        // alignment for Qt's header painting. Cells already in the column keep their alignment.
        m->setHeaderData(index, Qt::Horizontal, item->fmt, kFormatRole);
        m->setHeaderData(index, Qt::Horizontal, static_cast<int>(ColumnAlignmentOf(item->fmt)),
                         Qt::TextAlignmentRole);
    }
    if (item->mask & HDI_IMAGE)
        m->setHeaderData(index, Qt::Horizontal, item->iImage, kListImageRole);
    if (item->mask & HDI_BITMAP)
        m->setHeaderData(index, Qt::Horizontal,
                         QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(item->hbm)),
                         kBitmapRole);
    if (item->mask & HDI_WIDTH)
        h->resizeSection(index, std::max(0, item->cxy));
    h->viewport()->update();
    return TRUE;
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// False lets CHeaderHost go on to Qt's painting. An implementation that returns true must have
// drawn the whole header, since nothing else is painted.
BOOL CHeaderCtrl::OnPaintHeader(CDC*)
{
    return FALSE;
}

// ---- CListCtrl ----

QWidget* CListCtrl::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CListHost(parent);
    auto* header = new CHeaderHost(Qt::Horizontal, host);
    host->setHorizontalHeader(header);
    header->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    host->verticalHeader()->hide();
    host->verticalHeader()->setDefaultSectionSize(kListRowHeight);
    host->setEditTriggers(QAbstractItemView::NoEditTriggers);
    host->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The starting mode; SetExtendedStyle switches to whole rows with LVS_EX_FULLROWSELECT.
    host->setSelectionBehavior(QAbstractItemView::SelectItems);
    host->setShowGrid(false);
    host->setWordWrap(false);
    // The table does not take ownership of a delegate; the parent passed to the constructor does.
    host->setItemDelegate(new CCellDelegate(host));
    host->setProperty(kExStyle, 0);
    // Qt emits clicked from its own release handling and for valid cells only. NM_CLICK therefore
    // needs the mouse handlers to run their default, and a click on the empty area sends nothing.
    QObject::connect(host, &QAbstractItemView::clicked, host,
                     [host](const QModelIndex& i) { NotifyActivate(host, NM_CLICK, i); });
    QObject::connect(host, &QAbstractItemView::doubleClicked, host,
                     [host](const QModelIndex& i) { NotifyActivate(host, NM_DBLCLK, i); });
    return host;
}

// Gives Qt's header a CHeaderCtrl of its own, which CHeaderHost and GetHeaderCtrl then find
// through the widget.
void CListCtrl::OnHostAttached()
{
    auto* t = Table();
    if (!t)
        return;
    auto* header = new CHeaderCtrl;
    header->Attach(t->horizontalHeader());
    // Hands the object to the header widget's link, which owns it from here on.
    if (auto* link = dynamic_cast<CHostLink*>(t->horizontalHeader()))
        link->m_ownedDefault.reset(header);
}

QTableWidget* CListCtrl::Table() const
{
    return qobject_cast<QTableWidget*>(m_host.data());
}

// The object stays owned by the header's link, so callers must not delete it. Null before the host
// exists.
CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    auto* t = Table();
    return t ? dynamic_cast<CHeaderCtrl*>(CWnd::FromWidget(t->horizontalHeader())) : nullptr;
}

int CListCtrl::InsertColumn(int col, const char* heading, int format, int width)
{
    ASSERT_GUI_THREAD();
    auto* t = Table();
    if (!t || col < 0)
        return -1;
    // A position past the end appends: with three columns, 10 becomes 3. The return value is the
    // place really used.
    col = std::min(col, t->columnCount());
    t->insertColumn(col);
    auto* item = new QTableWidgetItem(CString(heading ? heading : "").ToQString());
    item->setTextAlignment(ColumnAlignmentOf(format));
    // A column's heading is a string item, as the header reports it.
    item->setData(kFormatRole, (format & HDF_JUSTIFYMASK) | HDF_STRING);
    item->setData(kListImageRole, 0);
    t->setHorizontalHeaderItem(col, item);
    // A negative width leaves the column at Qt's default width.
    if (width >= 0)
        t->setColumnWidth(col, width);
    // Qt adds a column without cell items. Rows already present need them, because SetItemText
    // fails on a cell that has none.
    for (int r = 0; r < t->rowCount(); ++r)
    {
        auto* cell = new QTableWidgetItem;
        cell->setTextAlignment(ColumnAlignmentOf(format));
        t->setItem(r, col, cell);
    }
    return col;
}

BOOL CListCtrl::DeleteColumn(int col)
{
    auto* t = Table();
    if (!t || col < 0 || col >= t->columnCount())
        return FALSE;
    t->removeColumn(col);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const
{
    auto* t = Table();
    return t && col >= 0 && col < t->columnCount() ? t->columnWidth(col) : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width)
{
    auto* t = Table();
    if (!t || col < 0 || col >= t->columnCount())
        return FALSE;
    t->setColumnWidth(col, std::max(0, width));
    return TRUE;
}

// A row past the end is appended, and a negative one is refused with -1. The text goes into column
// 0; the other cells start empty.
int CListCtrl::InsertItem(int row, const char* text)
{
    ASSERT_GUI_THREAD();
    auto* t = Table();
    if (!t || row < 0)
        return -1;
    row = std::min(row, t->rowCount());
    t->insertRow(row);
    for (int c = 0; c < std::max(1, t->columnCount()); ++c)
    {
        auto* cell = new QTableWidgetItem;
        // Takes the alignment from the column's stored format, so a cell looks the same whether
        // its row or its column was added first.
        if (QTableWidgetItem* h = t->horizontalHeaderItem(c))
            cell->setTextAlignment(ColumnAlignmentOf(h->data(kFormatRole).toInt()));
        t->setItem(row, c, cell);
    }
    if (QTableWidgetItem* first = t->item(row, 0))
        first->setText(CString(text ? text : "").ToQString());
    // The item data belongs to the row, not to its first cell: removing and adding columns
    // keeps it, as the user of the data (who may own what it points to) expects.
    auto* rowItem = new QTableWidgetItem;
    rowItem->setData(kListDataRole, QVariant::fromValue<qulonglong>(0));
    // SetItemData fails on a row without this item, so each inserted row gets one.
    t->setVerticalHeaderItem(row, rowItem);
    return row;
}

// Later rows move up by one, so deleting row 2 turns row 3 into row 2. The row's number is dropped
// without freeing what it may point to; a caller that owns that must read GetItemData first.
BOOL CListCtrl::DeleteItem(int row)
{
    auto* t = Table();
    if (!t || row < 0 || row >= t->rowCount())
        return FALSE;
    t->removeRow(row);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    auto* t = Table();
    if (!t)
        return FALSE;
    // Removes the rows and their data numbers; the columns and their headings remain.
    t->setRowCount(0);
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    auto* t = Table();
    return t ? t->rowCount() : 0;
}

BOOL CListCtrl::SetItemText(int row, int sub, const char* text)
{
    auto* t = Table();
    // QTableWidget::item returns null for a row or column out of range, so this single test covers
    // bad indexes too.
    QTableWidgetItem* cell = t ? t->item(row, sub) : nullptr;
    if (!cell)
        return FALSE;
    cell->setText(CString(text ? text : "").ToQString());
    return TRUE;
}

CString CListCtrl::GetItemText(int row, int sub) const
{
    auto* t = Table();
    QTableWidgetItem* cell = t ? t->item(row, sub) : nullptr;
    return cell ? CString::FromQString(cell->text()) : CString();
}

BOOL CListCtrl::SetItemData(int row, uintptr_t data)
{
    auto* t = Table();
    QTableWidgetItem* rowItem = t && row >= 0 && row < t->rowCount() ? t->verticalHeaderItem(row) : nullptr;
    if (!rowItem)
        return FALSE;
    rowItem->setData(kListDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

// Returns 0 both for a bad row and for a row whose data was never set; callers cannot tell the two
// apart.
uintptr_t CListCtrl::GetItemData(int row) const
{
    auto* t = Table();
    QTableWidgetItem* rowItem = t && row >= 0 && row < t->rowCount() ? t->verticalHeaderItem(row) : nullptr;
    return rowItem ? static_cast<uintptr_t>(rowItem->data(kListDataRole).toULongLong()) : 0;
}

// Touches only the states named in mask. Mask LVIS_SELECTED with state 0 deselects the row; other
// rows keep their selection either way.
BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask)
{
    auto* t = Table();
    if (!t || row < 0 || row >= t->rowCount())
        return FALSE;
    const QModelIndex index = t->model()->index(row, 0);
    if (mask & LVIS_SELECTED)
        t->selectionModel()->select(
            index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       QItemSelectionModel::Rows);
    // NoUpdate moves the current row without changing the selection. Focus is only ever given
    // here: a state without LVIS_FOCUSED leaves the current row alone.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        t->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return TRUE;
}

UINT CListCtrl::GetItemState(int row, UINT mask) const
{
    auto* t = Table();
    if (!t || row < 0 || row >= t->rowCount())
        return 0;
    UINT s = 0;
    // With cell-wise selection, column 0 stands for the row: selecting just its first cell counts
    // as selected, selecting just its third does not.
    if (t->selectionModel()->isRowSelected(row, QModelIndex()) ||
        t->selectionModel()->isSelected(t->model()->index(row, 0)))
        s |= LVIS_SELECTED;
    if (t->selectionModel()->currentIndex().row() == row)
        s |= LVIS_FOCUSED;
    return s & mask;
}

// Searches strictly after start, so -1 begins at row 0 and passing back each result walks the
// list. With rows 1 and 4 selected, the results are 1, 4 and then -1.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    const int n = GetItemCount();
    for (int r = std::max(0, start + 1); r < n; ++r)
        if (!(flags & LVNI_SELECTED) || GetItemState(r, LVIS_SELECTED))
            return r;
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    UINT n = 0;
    for (int r = 0; r < GetItemCount(); ++r)
        n += GetItemState(r, LVIS_SELECTED) ? 1 : 0;
    return n;
}

BOOL CListCtrl::EnsureVisible(int row, BOOL)
{
    auto* t = Table();
    if (!t || row < 0 || row >= t->rowCount())
        return FALSE;
    // Scrolls only if the cell is not visible yet. The target is column 0, so a list scrolled
    // sideways may also move back to its first column.
    t->scrollTo(t->model()->index(row, 0));
    return TRUE;
}

// Replaces the whole style and returns the old one. To add a bit, combine it with GetExtendedStyle
// first, or the others are lost.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    auto* t = Table();
    if (!t)
        return 0;
    const DWORD old = static_cast<DWORD>(t->property(kExStyle).toUInt());
    t->setProperty(kExStyle, static_cast<uint>(exStyle));
    t->setShowGrid(exStyle & LVS_EX_GRIDLINES);
    t->setSelectionBehavior((exStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                             : QAbstractItemView::SelectItems);
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    auto* t = Table();
    return t ? static_cast<DWORD>(t->property(kExStyle).toUInt()) : 0;
}

BOOL CListCtrl::GetSubItemRect(int row, int sub, int area, CRect& r) const
{
    auto* t = Table();
    if (!t || row < 0 || row >= t->rowCount() || sub < 0 || sub >= t->columnCount())
        return FALSE;
    // The bounds of column 0 mean the whole row. With columns of 100 and 50 pixels, column 0 gives
    // a width of 150 and column 1 gives 50.
    if (sub == 0 && area == LVIR_BOUNDS)
        return GetItemRect(row, &r, LVIR_BOUNDS);
    QRect q = t->visualRect(t->model()->index(row, sub));
    q.translate(t->viewport()->geometry().topLeft());
    r = ToCRect(q);
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int row, CRect* r, int area) const
{
    auto* t = Table();
    if (!t || !r || row < 0 || row >= t->rowCount() || t->columnCount() == 0)
        return FALSE;
    // GetSubItemRect calls back here only for LVIR_BOUNDS, and that value never takes this branch,
    // so the two cannot call each other endlessly.
    if (area != LVIR_BOUNDS)
        return GetSubItemRect(row, 0, area, *r);
    QRect q;
    for (int c = 0; c < t->columnCount(); ++c)
        q = q.united(t->visualRect(t->model()->index(row, c)));
    // From viewport to widget coordinates: with rows of 17 pixels under a 20 pixel header, row 2
    // of an unscrolled list lies at 34 in the viewport and becomes 54 to 71.
    q.translate(t->viewport()->geometry().topLeft());
    *r = ToCRect(q);
    return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = pt;
    const int row = SubItemHitTest(&info);
    if (flags)
        *flags = info.flags;
    return row;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    auto* t = Table();
    if (!t || !info)
        return -1;
    const QPoint p = QPoint(info->pt.x, info->pt.y) - t->viewport()->geometry().topLeft();
    // The viewport test keeps points on the header from hitting a row. A click at y 5 on a 20
    // pixel header becomes -15, which in a scrolled list would otherwise find a row hidden above.
    const QModelIndex i = t->viewport()->rect().contains(p) ? t->indexAt(p) : QModelIndex();
    info->iItem = i.isValid() ? i.row() : -1;
    info->iSubItem = i.isValid() ? i.column() : 0;
    // Any point inside a cell counts as being on its label.
    info->flags = i.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return info->iItem;
}

// A plain switch, not a counter: one UnlockWindowUpdate ends any number of locks.
void CListCtrl::LockWindowUpdate()
{
    if (m_host)
        m_host->setUpdatesEnabled(false);
}

void CListCtrl::UnlockWindowUpdate()
{
    if (m_host)
        m_host->setUpdatesEnabled(true);
}

void CListCtrl::DefaultMouse()
{
    if (auto* host = dynamic_cast<CListHost*>(Host()))
        host->RunDefaultMouse();
}

// The arguments are unused because Qt gets the original event, so an override cannot move a click
// by passing another point. An override that leaves this call out suppresses Qt's selection
// handling for the press.
void CListCtrl::OnLButtonDown(UINT, CPoint)
{
    DefaultMouse();
}
void CListCtrl::OnLButtonUp(UINT, CPoint)
{
    DefaultMouse();
}
// Needed for NM_DBLCLK, since Qt emits doubleClicked from this handling.
void CListCtrl::OnLButtonDblClk(UINT, CPoint)
{
    DefaultMouse();
}
// Qt's press handling covers the right button too, so this can select the cell under the pointer.
void CListCtrl::OnRButtonDown(UINT, CPoint)
{
    DefaultMouse();
}
void CListCtrl::OnRButtonUp(UINT, CPoint)
{
    DefaultMouse();
}
