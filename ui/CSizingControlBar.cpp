/*
 * Keeps a resizable bar's size for horizontal docking, vertical docking and floating, and carries
 * it between Qt's docks, the user's drags and the settings store. Rows are not stored: GetRow
 * rebuilds them from the current dock geometry whenever they are needed. Layout requests and edge
 * drags change the stored sizes of the row's bars first, and ApplySizeToDock then passes them to
 * Qt, whose resizes come back through OnSize. A drag runs from StartTracking through
 * OnTrackUpdateSize to StopTracking, with the limits computed once at its start.
 */
#include "CSizingControlBar.h"

#include "platform/CFrameWnd.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Profile "Main" and id 5 give "Main-SCBar-5"; a null profile counts as empty. Loading and saving
// both use this name, so a bar whose control id changes no longer finds its stored sizes.
CString SectionOf(const char* profile, UINT id)
{
    CString s;
    s.Format("%s-SCBar-%d", profile ? profile : "", static_cast<int>(id));
    return s;
}

// Moves the four sides inwards by their own amounts.
void Deflate(CRect& r, int l, int t, int rr, int b)
{
    r.left += l;
    r.top += t;
    r.right -= rr;
    r.bottom -= b;
}

CSize AtLeast(CSize s, CSize min)
{
    return {std::max(s.cx, min.cx), std::max(s.cy, min.cy)};
}
} // namespace

CSizingControlBar::CSizingControlBar()
{
    // One starting size for all three placements, until Create, LoadState or a resize replaces it.
    m_sizeHorz = m_sizeVert = m_sizeFloat = CSize{200, 200};
}

BOOL CSizingControlBar::Create(const char* windowName, CWnd* parent, UINT id, DWORD style)
{
    // The bar needs a frame window as its parent: any other parent, null included, fails here
    // before anything is created.
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame || !CControlBar::Create(windowName, frame, id, style))
        return FALSE;
    SetBarStyle(style & 0x0040FFFF);
    // Qt's docks always show their contents while the splitters move.
    m_bShowContentWhileDragging = TRUE;
    m_closableWhenFloating = true;
    if (auto* dock = qobject_cast<QDockWidget*>(Host()))
    {
        // The minimum size depends on the placement, so it is set anew whenever the dock floats,
        // lands or changes its area. With the dock as context object, Qt drops both connections
        // when the dock is destroyed.
        QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [this](bool) { ApplySizeLimits(); });
        QObject::connect(dock, &QDockWidget::dockLocationChanged, dock,
                         [this](Qt::DockWidgetArea) { ApplySizeLimits(); });
    }
    ApplySizeLimits();
    return TRUE;
}

BOOL CSizingControlBar::Create(const char* windowName, CWnd* parent, CSize sizeDefault, BOOL, UINT id,
                               DWORD style)
{
    m_sizeHorz = m_sizeVert = m_sizeFloat = sizeDefault;
    return Create(windowName, parent, id, style);
}

CFrameWnd* CSizingControlBar::DockSite() const
{
    // Null when the host widget does not belong to a frame window; the callers test for that.
    return dynamic_cast<CFrameWnd*>(CWnd::FromWidget(m_frameHost));
}

static UINT DockIdOf(const CSizingControlBar& bar)
{
    // A current id of 0 falls back to the last nonzero one, which ApplySizeLimits remembers.
    const UINT id = bar.GetDockBarId();
    return id ? id : bar.m_nDockBarId;
}

bool CSizingControlBar::IsHorzDocked() const
{
    const UINT id = DockIdOf(*this);
    return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}

bool CSizingControlBar::IsVertDocked() const
{
    const UINT id = DockIdOf(*this);
    return id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
}

bool CSizingControlBar::IsFloating() const
{
    // Defined as not docked on a side, so it is also true for a bar that has never had a dock id.
    return !IsHorzDocked() && !IsVertDocked();
}

// True when the drag shifts space between neighbours in the row, false when it changes the
// thickness of the whole row. For a bar docked at the top, the left and right edges give true and
// the bottom edge gives false.
bool CSizingControlBar::IsSideTracking() const
{
    // A drag of the edge along the row changes the bar's length.
    return m_nTrackedEdge == HTLEFT || m_nTrackedEdge == HTRIGHT ? IsHorzDocked() : IsVertDocked();
}

CSize CSizingControlBar::CalcDynamicLayout(int length, DWORD mode)
{
    // Docked sizes come from CalcFixedLayout. A length of -1 sets the flag that allows it one
    // negotiation of the row's space.
    if (mode & (LM_HORZDOCK | LM_VERTDOCK))
    {
        if (length == -1)
            m_bParentSizing = TRUE;
        return CalcFixedLayout(mode & LM_STRETCH, mode & LM_HORZ);
    }
    if (mode & (LM_MRUWIDTH | LM_COMMIT))
        return m_sizeFloat;
    // While floating, length is the new height with LM_LENGTHY and the new width otherwise; the
    // other dimension stays. With a minimum of 100 by 80, a requested width of 60 is stored as
    // 100.
    if (mode & LM_LENGTHY)
        m_sizeFloat.cy = length;
    else
        m_sizeFloat.cx = length;
    m_sizeFloat = AtLeast(m_sizeFloat, m_sizeMinFloat);
    return m_sizeFloat;
}

CSize CSizingControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    // 32767 stands for as long as possible along the row; the thickness remains the bar's own.
    if (stretch)
        return horz ? CSize{32767, m_sizeHorz.cy} : CSize{m_sizeVert.cx, 32767};

    int self = -1;
    CDockRow row = GetRow(&self);
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars();
    // The first sizing bar negotiates on behalf of its row, because NegotiateSpace sets the sizes
    // of the others too. Repeating it for each bar would redo the same work.
    if (IsWindowVisible() && !IsFloating() && m_bParentSizing && !bars.empty() && bars.front() == this)
    {
        CFrameWnd* site = DockSite();
        int total = 0;
        if (site && site->MainWindow())
        {
            const QSize s = site->MainWindow()->size();
            // Neighbours overlap by 2 pixels, so a bar counts as its length less 2. For a width of
            // 1000 the total is 1002: lengths 501 and 505 count 499 and 503, and starting at -2
            // the row ends at 1002, 2 pixels beyond the window on either side.
            total = horz ? s.width() + 2 : s.height() - 2;
        }
        if (total > 0 && NegotiateSpace(row, self, total, horz != FALSE))
            AlignControlBars();
    }
    // Cleared even when no negotiation took place, so a request does not carry over to a later
    // layout.
    m_bParentSizing = FALSE;
    return horz ? AtLeast(m_sizeHorz, m_sizeMinHorz) : AtLeast(m_sizeVert, m_sizeMinVert);
}

// ---- row model ----

CDockRow CSizingControlBar::GetRow(int* self) const
{
    CDockRow row;
    if (self)
        *self = -1;
    CFrameWnd* site = DockSite();
    QMainWindow* mw = site ? site->MainWindow() : nullptr;
    auto* own = qobject_cast<QDockWidget*>(Host());
    // A floating bar, or one without a dock or main window, has no row: the result is empty and
    // self stays -1.
    if (!mw || !own || own->isFloating())
        return row;
    const Qt::DockWidgetArea area = mw->dockWidgetArea(own);
    const bool horz = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    const QRect og = own->geometry();
    struct Found
    {
        CControlBar* bar;
        QRect g;
    };
    std::vector<Found> found;
    for (CControlBar* b : site->GetControlBars())
    {
        auto* dock = qobject_cast<QDockWidget*>(b->Host());
        // This bar is subject to the same test, so while it is hidden it is missing from its own
        // row and self is -1.
        if (!dock || dock->isFloating() || !dock->isVisible() || mw->dockWidgetArea(dock) != area)
            continue;
        // QRect's bottom is its last pixel row. A bar covering 0 to 99 and one covering 100 to 199
        // therefore do not overlap and form two rows.
        const QRect g = dock->geometry();
        // One row: the bars that overlap this one across it.
        const bool same = horz ? g.top() < og.bottom() && og.top() < g.bottom()
                               : g.left() < og.right() && og.left() < g.right();
        // The bar itself is added regardless, as a dock one pixel across fails the overlap test
        // even against itself.
        if (same || b == this)
            found.push_back({b, g});
    }
    // Sorted by position on screen, because the neighbour logic relies on the order in the row and
    // not on the order of the frame's list. The self index is therefore taken after sorting.
    std::sort(found.begin(), found.end(),
              [horz](const Found& a, const Found& b)
              { return horz ? a.g.left() < b.g.left() : a.g.top() < b.g.top(); });
    for (const Found& f : found)
    {
        CDockRowEntry e;
        // Null for a control bar of another kind. It keeps its place in the row as an entry of
        // fixed extent.
        e.bar = dynamic_cast<CSizingControlBar*>(f.bar);
        e.extent = horz ? f.g.width() : f.g.height();
        e.lead = horz ? f.g.left() : f.g.top();
        if (f.bar == this && self)
            *self = static_cast<int>(row.size());
        row.push_back(e);
    }
    return row;
}

// The index counts sizing bars only and can differ from GetRow's: in a row of a toolbar, A and B,
// bar B has index 2 there and 1 here. It is -1 when this bar is not in the row.
std::vector<CSizingControlBar*> CSizingControlBar::GetRowSizingBars(int* self) const
{
    std::vector<CSizingControlBar*> bars;
    if (self)
        *self = -1;
    for (const CDockRowEntry& e : GetRow())
        if (e.bar)
        {
            if (e.bar == this && self)
                *self = static_cast<int>(bars.size());
            bars.push_back(e.bar);
        }
    return bars;
}

// Fits the lengths of a row's sizing bars to total. The first loop adds up the minimum lengths and
// cuts the row where they no longer fit, then the difference is spread over the bars that remain.
// Separators go into the caller's row model, not into the docks. False means that this bar lies
// beyond the cut and no length was changed.
bool CSizingControlBar::NegotiateSpace(CDockRow& row, int self, int total, bool horz)
{
    int minSum = 2;
    int available = total;
    int actual = 0;
    int thickness = 0;
    size_t end = row.size();
    for (size_t i = 0; i < row.size(); ++i)
    {
        if (row[i].separator)
        {
            end = i;
            break;
        }
        CSizingControlBar* bar = row[i].bar;
        const int minLength = bar ? bar->MinLength(horz) - 2 : row[i].extent - 2;
        minSum += minLength;
        if (minSum > total)
        {
            const int at = static_cast<int>(i);
            if (at < self)
            {
                // The row splits after this bar: this bar's row ends here.
                row.insert(row.begin() + at + 1, CDockRowEntry{nullptr, 0, 0, true});
                return false;
            }
            if (at == self)
            {
                // Not even this bar's minimum fits behind those before it, so it is set to its
                // minimum. The entry at self is this bar, hence bar is not null here.
                bar->SetLength(horz, bar->MinLength(horz));
                return true;
            }
            // The overflow lies behind this bar: the row is cut before the bar that no longer
            // fits, and the rest is negotiated without it.
            row.insert(row.begin() + at, CDockRowEntry{nullptr, 0, 0, true});
            end = i;
            break;
        }
        if (bar)
        {
            actual += bar->Length(horz) - 2;
            thickness = std::max(thickness, bar->Thickness(horz));
        }
        else
            available -= minLength;
    }

    std::vector<CSizingControlBar*> bars;
    for (size_t i = 0; i < end; ++i)
        if (row[i].bar)
            bars.push_back(row[i].bar);
    // Example: a total of 500 with a fixed bar of 102 leaves 400. Sizing bars of 152 and 202 count
    // 150 and 200, so delta is 50 and both grow by 25, to 177 and 227.
    int delta = available - actual;
    if (bars.size() == 1)
    {
        if (delta != 0)
        {
            bars[0]->m_bKeepSize = FALSE;
            // A single bar takes the whole difference at once. It stays above its minimum, because
            // the first loop has already found room for that.
            bars[0]->SetLength(horz, bars[0]->Length(horz) + delta);
        }
        return true;
    }
    for (CSizingControlBar* bar : bars)
        bar->SetThickness(horz, thickness);
    // One pixel per bar and pass towards delta. A pass that moves nothing ends the loop once
    // no bar keeps its size any more, so the loop stays bounded whatever the row holds.
    while (delta != 0)
    {
        bool changed = false;
        bool kept = false;
        for (CSizingControlBar* bar : bars)
        {
            if (delta == 0)
                break;
            // Bars marked to keep their size are passed over while the others can still absorb the
            // difference.
            if (bar->m_bKeepSize)
            {
                kept = true;
                continue;
            }
            const int len = bar->Length(horz);
            if (delta < 0 && len <= bar->MinLength(horz))
                continue;
            const int step = delta > 0 ? 1 : -1;
            bar->SetLength(horz, len + step);
            delta -= step;
            changed = true;
        }
        // Either the work is done or the unmarked bars are exhausted. Clearing the marks lets the
        // kept bars take part in the next pass; if there were none, nothing more can move and the
        // loop ends.
        if (!changed || delta == 0)
        {
            for (CSizingControlBar* bar : bars)
                bar->m_bKeepSize = FALSE;
            if (!changed && !kept)
                break;
        }
    }
    return true;
}

bool CSizingControlBar::AlignRow(CDockRow& row, bool horz)
{
    // Along the row only: Qt's dock layout places the row itself.
    int pos = horz ? -2 : 0;
    bool moved = false;
    for (CDockRowEntry& e : row)
    {
        // Entries behind a separator belong to the next row.
        if (e.separator)
            break;
        const int extent = e.bar ? e.bar->Length(horz) : e.extent;
        if (e.lead != pos)
        {
            e.lead = horz ? pos : pos - 2;
            moved = true;
        }
        // The next bar begins 2 pixels before this one ends, the same overlap that NegotiateSpace
        // counts with.
        pos += extent - 2;
    }
    return moved;
}

void CSizingControlBar::AlignControlBars()
{
    // Qt's dock layout places the bars of a row edge to edge; the sizes go to it.
    for (CSizingControlBar* bar : GetRowSizingBars())
        bar->ApplySizeToDock();
}

// ---- non-client area ----

void CSizingControlBar::UpdateEdgeFlags()
{
    // Sets the edges between neighbours in the row only. The edge towards the middle of the frame
    // is added by NcCalcClient, which therefore has to run after this.
    m_dwBarFlags &= ~SCBS_EDGEALL;
    if (IsFloating())
        return;
    int self = -1;
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&self);
    // A bar that is not in the row counts as both first and last and gets no edge. Of three bars
    // in a horizontal row, the middle one gets left and right.
    const bool first = self <= 0;
    const bool last = self < 0 || self == static_cast<int>(bars.size()) - 1;
    if (IsHorzDocked())
    {
        if (!first)
            m_dwBarFlags |= SCBS_EDGELEFT;
        if (!last)
            m_dwBarFlags |= SCBS_EDGERIGHT;
    }
    else
    {
        if (!first)
            m_dwBarFlags |= SCBS_EDGETOP;
        if (!last)
            m_dwBarFlags |= SCBS_EDGEBOTTOM;
    }
}

void CSizingControlBar::NcCalcClient(CRect* rc, UINT dockBarId)
{
    // A bar docked at the left in a window of 200 by 300 keeps 5, 5 to 195, 295. With
    // SCBS_SHOWEDGES the right side then moves in by the edge width as well.
    Deflate(*rc, 3, 5, 3, 3);
    if (dockBarId != AFX_IDW_DOCKBAR_FLOAT)
        Deflate(*rc, 2, 0, 2, 2);
    // The draggable edge lies opposite the docking side. It is added to the bar's flags, so this
    // call changes the bar and not just the rectangle.
    switch (dockBarId)
    {
    case AFX_IDW_DOCKBAR_TOP:
        m_dwBarFlags |= SCBS_EDGEBOTTOM;
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        m_dwBarFlags |= SCBS_EDGETOP;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        m_dwBarFlags |= SCBS_EDGERIGHT;
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        m_dwBarFlags |= SCBS_EDGELEFT;
        break;
    default:
        break;
    }
    if (m_dwBarFlags & SCBS_SHOWEDGES)
        Deflate(*rc, m_dwBarFlags & SCBS_EDGELEFT ? m_nEdgeWidth : 0,
                m_dwBarFlags & SCBS_EDGETOP ? m_nEdgeWidth : 0,
                m_dwBarFlags & SCBS_EDGERIGHT ? m_nEdgeWidth : 0,
                m_dwBarFlags & SCBS_EDGEBOTTOM ? m_nEdgeWidth : 0);
}

// Finds the strip of one edge, or returns false when the bar does not have that edge. Example with
// SCBS_SHOWEDGES, a horizontal bar of 200 by 100 and edge width 4: the right edge is 195 to 199
// across and 5 to 95 down, since edges between neighbours stop one edge width short of the
// corners.
bool CSizingControlBar::GetEdgeRect(const CRect& window, UINT hitTest, CRect& out) const
{
    out = window;
    if (m_dwBarFlags & SCBS_SHOWEDGES)
        Deflate(out, 1, 1, 1, 1);
    const bool horz = IsHorzDocked();
    const bool vert = IsVertDocked();
    const int w = m_nEdgeWidth;
    switch (hitTest)
    {
    case HTLEFT:
        if (!(m_dwBarFlags & SCBS_EDGELEFT))
            return false;
        out.right = out.left + w;
        if (horz)
            Deflate(out, 0, w, 0, w);
        return true;
    case HTRIGHT:
        if (!(m_dwBarFlags & SCBS_EDGERIGHT))
            return false;
        out.left = out.right - w;
        if (horz)
            Deflate(out, 0, w, 0, w);
        return true;
    case HTTOP:
        if (!(m_dwBarFlags & SCBS_EDGETOP))
            return false;
        out.bottom = out.top + w;
        if (vert)
            Deflate(out, w, 0, w, 0);
        return true;
    case HTBOTTOM:
        if (!(m_dwBarFlags & SCBS_EDGEBOTTOM))
            return false;
        out.top = out.bottom - w;
        if (vert)
            Deflate(out, w, 0, w, 0);
        return true;
    default:
        return false;
    }
}

UINT CSizingControlBar::GetEdgeHTCode(int edge)
{
    // The order is left, top, right, bottom; any other index is no edge.
    switch (edge)
    {
    case 0:
        return HTLEFT;
    case 1:
        return HTTOP;
    case 2:
        return HTRIGHT;
    case 3:
        return HTBOTTOM;
    default:
        return HTNOWHERE;
    }
}

CRect CSizingControlBar::TitlePaintRect(const CRect& title) const
{
    // The title widget is the non-client strip: the client rectangle follows it.
    auto* self = const_cast<CSizingControlBar*>(this);
    auto* dock = qobject_cast<QDockWidget*>(Host());
    m_rcNcArea = title;
    CRect window = dock ? CRect(0, 0, dock->width(), dock->height()) : title;
    // Painting must not alter the bar's edges, but both calls below write to the flags. The edge
    // bits are saved here and put back afterwards.
    const DWORD flags = m_dwBarFlags;
    self->UpdateEdgeFlags();
    self->NcCalcClient(&window, DockIdOf(*this));
    self->m_dwBarFlags = (self->m_dwBarFlags & ~SCBS_EDGEALL) | (flags & SCBS_EDGEALL);
    if (dock && dock->titleBarWidget())
    {
        const QPoint at = dock->titleBarWidget()->pos();
        // From the dock's coordinates to those of the title widget, in which the painting takes
        // place.
        window.OffsetRect(-at.x(), -at.y());
    }
    return window;
}

CRect CSizingControlBar::GetBarClientRect() const
{
    auto* dock = qobject_cast<QDockWidget*>(Host());
    // The contents widget's size with its origin at 0, 0; the bar's own client rectangle serves
    // when there is none.
    if (dock && dock->widget())
        return CRect(0, 0, dock->widget()->width(), dock->widget()->height());
    CRect rc;
    GetClientRect(&rc);
    return rc;
}

// ---- tracking ----

void CSizingControlBar::StartTracking(UINT hitTest, CPoint point)
{
    m_nTrackedEdge = hitTest;
    m_bTracking = TRUE;
    const bool horzAxis = hitTest == HTLEFT || hitTest == HTRIGHT;
    // The point has to be in the coordinates of GetWindowRect, as the edge's middle is subtracted
    // from it below.
    m_nTrackPosOld = horzAxis ? point.x : point.y;
    CRect window;
    GetWindowRect(&window);
    CRect edge;
    GetEdgeRect(window, hitTest, edge);
    // How far from the middle of the edge the mouse took hold.
    m_nTrackEdgeOffset =
        m_nTrackPosOld - (horzAxis ? (edge.left + edge.right) / 2 : (edge.top + edge.bottom) / 2);
    m_nTrackPosMin = m_nTrackPosMax = m_nTrackPosOld;

    int self = -1;
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&self);
    const bool horz = IsHorzDocked();
    if (!IsSideTracking())
    {
        // All bars of a row share one thickness, so the largest of their minimums limits how far
        // it can shrink.
        int minThickness = MinThickness(horz);
        for (CSizingControlBar* b : bars)
            minThickness = std::max(minThickness, b->MinThickness(horz));
        const int excess = Thickness(horz) - minThickness;
        const int maximum = FreeThickness(horz) - 2;
        if (hitTest == HTTOP || hitTest == HTLEFT)
        {
            // Moving a top or left edge towards lower positions makes the row thicker. From 500,
            // with thickness 150, minimum 100 and 400 pixels of free space, the range is 102 to
            // 550.
            m_nTrackPosMin -= maximum;
            m_nTrackPosMax += excess;
        }
        else
        {
            m_nTrackPosMin -= excess;
            m_nTrackPosMax += maximum;
        }
    }
    else
    {
        // The index of the first bar behind the dragged edge. With lengths 200, 300 and 250,
        // minimums of 100 and the right edge of the first bar, the mouse can go back by 100 and
        // forward by 200 + 150 = 350.
        const int pos = self + (hitTest == HTBOTTOM || hitTest == HTRIGHT ? 1 : 0);
        for (int i = 0; i < static_cast<int>(bars.size()); ++i)
        {
            const int spare = bars[i]->Length(horz) - bars[i]->MinLength(horz);
            if (i < pos)
                m_nTrackPosMin -= spare;
            else
                m_nTrackPosMax += spare;
        }
    }
    OnTrackInvertTracker();
}

int CSizingControlBar::FreeThickness(bool horz) const
{
    CFrameWnd* site = DockSite();
    QMainWindow* mw = site ? site->MainWindow() : nullptr;
    QWidget* central = mw ? mw->centralWidget() : nullptr;
    // The central widget is what a row grows into; without one there is no space to take.
    if (!central)
        return 0;
    return horz ? central->height() : central->width();
}

void CSizingControlBar::OnTrackUpdateSize(CPoint& point)
{
    const bool horzAxis = m_nTrackedEdge == HTLEFT || m_nTrackedEdge == HTRIGHT;
    int& p = horzAxis ? point.x : point.y;
    // p refers to the caller's point, so the caller sees the limited position as well.
    p = std::clamp(p, m_nTrackPosMin, m_nTrackPosMax);
    const int delta = p - m_nTrackPosOld;
    if (delta == 0)
        return;
    // Called once with the old position and, at the end, once with the new. Returning early for an
    // unchanged position keeps these calls in pairs.
    OnTrackInvertTracker();
    m_nTrackPosOld = p;
    const bool horz = IsHorzDocked();
    CSize size = horz ? m_sizeHorz : m_sizeVert;
    switch (m_nTrackedEdge)
    {
    case HTLEFT:
        size.cx -= delta;
        break;
    case HTRIGHT:
        size.cx += delta;
        break;
    case HTTOP:
        size.cy -= delta;
        break;
    default:
        size.cy += delta;
        break;
    }
    int self = -1;
    const std::vector<CSizingControlBar*> bars = GetRowSizingBars(&self);
    if (!IsSideTracking())
    {
        const int thickness = horz ? size.cy : size.cx;
        for (CSizingControlBar* b : bars)
            b->SetThickness(horz, thickness);
        // Set separately, because this bar may be missing from the list.
        SetThickness(horz, thickness);
    }
    else if (self >= 0)
    {
        // The bar that grows is on the side the edge moves away from, and the bars on the other
        // side of the edge give up the space. If this bar would shrink, its neighbour across the
        // edge is the one that grows, and the direction of the search turns round.
        const bool leading = m_nTrackedEdge == HTTOP || m_nTrackedEdge == HTLEFT;
        int grow = self;
        bool towardsLower = leading;
        if (delta > 0 && leading)
            grow = self - 1;
        else if (delta < 0 && !leading)
            grow = self + 1;
        if (grow != self)
            towardsLower = !towardsLower;
        const int n = static_cast<int>(bars.size());
        if (grow >= 0 && grow < n)
        {
            int rest = std::abs(delta);
            bars[grow]->SetLength(horz, bars[grow]->Length(horz) + rest);
            // The nearest bar gives first, down to its minimum, then the next. With lengths 200,
            // 150 and 300 and minimums of 100, dragging the first bar's right edge by 80 gives
            // 280, 100 and 270; the sum stays 650.
            for (int i = towardsLower ? grow - 1 : grow + 1; rest > 0 && i >= 0 && i < n;
                 i += towardsLower ? -1 : 1)
            {
                const int take = std::min(rest, bars[i]->Length(horz) - bars[i]->MinLength(horz));
                bars[i]->SetLength(horz, bars[i]->Length(horz) - take);
                rest -= take;
            }
        }
    }
    OnTrackInvertTracker();
    for (CSizingControlBar* b : bars)
        b->ApplySizeToDock();
}

void CSizingControlBar::StopTracking()
{
    OnTrackInvertTracker();
    m_bTracking = FALSE;
    AlignControlBars();
}

// ---- sizes in Qt and in the store ----

void CSizingControlBar::ApplySizeLimits()
{
    auto* dock = qobject_cast<QDockWidget*>(Host());
    if (!dock)
        return;
    // An id of 0 is not remembered, so the last known placement survives for DockIdOf.
    if (const UINT id = GetDockBarId())
        m_nDockBarId = id;
    const CSize min = IsFloating() ? m_sizeMinFloat : IsHorzDocked() ? m_sizeMinHorz : m_sizeMinVert;
    // Qt does not accept negative minimum sizes.
    dock->setMinimumSize(std::max(0, min.cx), std::max(0, min.cy));
}

void CSizingControlBar::ApplySizeToDock()
{
    auto* dock = qobject_cast<QDockWidget*>(Host());
    CFrameWnd* site = DockSite();
    QMainWindow* mw = site ? site->MainWindow() : nullptr;
    if (!dock || !mw)
        return;
    // The minimum comes first, so that a limit left from another placement does not hold back the
    // resize below.
    ApplySizeLimits();
    // The bars of a row share its thickness, the largest of theirs.
    if (!dock->isFloating() && (IsVertDocked() || IsHorzDocked()))
    {
        const bool h = IsHorzDocked();
        const std::vector<CSizingControlBar*> row = GetRowSizingBars();
        int thickness = Thickness(h);
        for (CSizingControlBar* bar : row)
            thickness = std::max(thickness, bar->Thickness(h));
        for (CSizingControlBar* bar : row)
            bar->SetThickness(h, thickness);
        SetThickness(h, thickness);
    }
    // Qt reports each step back through OnSize: apply the sizes as they are now.
    const CSize floating = m_sizeFloat, vert = m_sizeVert, horz = m_sizeHorz;
    if (dock->isFloating())
    {
        dock->resize(floating.cx, floating.cy);
        return;
    }
    if (IsVertDocked())
    {
        // resizeDocks works in one direction per call: for a vertical bar the width is its
        // thickness, the height its length.
        mw->resizeDocks({dock}, {vert.cx}, Qt::Horizontal);
        mw->resizeDocks({dock}, {vert.cy}, Qt::Vertical);
    }
    else if (IsHorzDocked())
    {
        mw->resizeDocks({dock}, {horz.cy}, Qt::Vertical);
        mw->resizeDocks({dock}, {horz.cx}, Qt::Horizontal);
    }
}

void CSizingControlBar::LoadState(CSettingsStore& store, const char* profile)
{
    // A missing key keeps the current size, and a stored value below the minimum is raised to it.
    // Only the members change here; the dock follows when ApplySizeToDock runs.
    const CString s = SectionOf(profile, GetDlgCtrlID());
    m_sizeHorz.cx = std::max(m_sizeMinHorz.cx, store.GetInt(s, "sizeHorzCX", m_sizeHorz.cx));
    m_sizeHorz.cy = std::max(m_sizeMinHorz.cy, store.GetInt(s, "sizeHorzCY", m_sizeHorz.cy));
    m_sizeVert.cx = std::max(m_sizeMinVert.cx, store.GetInt(s, "sizeVertCX", m_sizeVert.cx));
    m_sizeVert.cy = std::max(m_sizeMinVert.cy, store.GetInt(s, "sizeVertCY", m_sizeVert.cy));
    m_sizeFloat.cx = std::max(m_sizeMinFloat.cx, store.GetInt(s, "sizeFloatCX", m_sizeFloat.cx));
    m_sizeFloat.cy = std::max(m_sizeMinFloat.cy, store.GetInt(s, "sizeFloatCY", m_sizeFloat.cy));
}

void CSizingControlBar::SaveState(CSettingsStore& store, const char* profile)
{
    // The key names have to match those in LoadState.
    const CString s = SectionOf(profile, GetDlgCtrlID());
    store.WriteInt(s, "sizeHorzCX", m_sizeHorz.cx);
    store.WriteInt(s, "sizeHorzCY", m_sizeHorz.cy);
    store.WriteInt(s, "sizeVertCX", m_sizeVert.cx);
    store.WriteInt(s, "sizeVertCY", m_sizeVert.cy);
    store.WriteInt(s, "sizeFloatCX", m_sizeFloat.cx);
    store.WriteInt(s, "sizeFloatCY", m_sizeFloat.cy);
}

void CSizingControlBar::GlobalLoadState(CFrameWnd* frame, CSettingsStore& store, const char* profile)
{
    if (!frame)
        return;
    for (CControlBar* b : frame->GetControlBars())
        if (auto* bar = dynamic_cast<CSizingControlBar*>(b))
            bar->LoadState(store, profile);
}

void CSizingControlBar::GlobalSaveState(CFrameWnd* frame, CSettingsStore& store, const char* profile)
{
    if (!frame)
        return;
    for (CControlBar* b : frame->GetControlBars())
        if (auto* bar = dynamic_cast<CSizingControlBar*>(b))
            bar->SaveState(store, profile);
}

// ---- messages ----

void CSizingControlBar::OnSize(UINT type, int cx, int cy)
{
    // The user's resizes of a placement become its size, never below its minimum.
    const UINT id = GetDockBarId();
    if (id == AFX_IDW_DOCKBAR_FLOAT)
        CSCBMiniDockFrameWnd(this).OnSize(type, cx, cy);
    else if (id != 0)
    {
        // A size below the minimum in either direction is not passed on, so a bar squeezed by the
        // layout does not lose its stored size. With an id of 0 nothing is recorded at all.
        const CSize min = IsHorzDocked() ? m_sizeMinHorz : m_sizeMinVert;
        if (cx >= min.cx && cy >= min.cy)
            CControlBar::OnSize(type, cx, cy);
    }
    if (m_dwBarFlags & SCBS_SIZECHILD)
    {
        auto* dock = qobject_cast<QDockWidget*>(Host());
        if (dock && dock->widget())
            dock->widget()->update();
    }
}

void CSizingControlBar::OnClose()
{
    // WM_CLOSE never closes the bar: only its close box or the floating window's Hide do.
}

void CSizingControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CSizingControlBar::OnFrameworkHidBar()
{
    if (CFrameWnd* site = DockSite())
        site->OnBarHidden(GetSafeHwnd());
}

bool CSizingControlBar::FilterHostEvent(QEvent* e)
{
    if (e->type() != QEvent::Close)
        return false;
    // Qt's close of the floating window is the floating frame's Hide; any other close of the
    // bar's window is WM_CLOSE, which the bar ignores.
    e->ignore();
    // This asks the base class, because this class's IsFloating is also true for a bar without a
    // dock id. A docked or hidden bar just swallows the event.
    if (CControlBar::IsFloating() && IsWindowVisible())
    {
        if (CFrameWnd* site = DockSite())
            site->ShowControlBar(this, FALSE, FALSE);
        else
            ShowWindow(SW_HIDE);
        OnFrameworkHidBar();
    }
    // True stops Qt's own handling, which would otherwise close the dock.
    return true;
}

// ---- floating window ----

void CSCBMiniDockFrameWnd::OnSize(UINT, int cx, int cy)
{
    CSizingControlBar* bar = m_pBar;
    // Both dimensions have to reach the minimum, otherwise the old floating size stays whole.
    // Resizes of a hidden bar are not recorded.
    if (bar && bar->IsWindowVisible() && cx >= bar->m_sizeMinFloat.cx && cy >= bar->m_sizeMinFloat.cy)
        bar->m_sizeFloat = {cx, cy};
}

void CSCBMiniDockFrameWnd::OnGetMinMaxInfo(MINMAXINFO* info) const
{
    if (!info || !GetSizingControlBar())
        return;
    // Only the lower limit is set; the other fields keep the values they came with.
    info->ptMinTrackSize = {m_pBar->m_sizeMinFloat.cx, m_pBar->m_sizeMinFloat.cy};
}
