// The chart's picture painted apart from its window: a copy of what it draws, painted into an
// image of its own on whatever thread holds the copy, and written as the window's bitmap is.

#include "CXGraph.h"

#include "platform/CBmpFile.h"

#include <QImage>
#include <algorithm>
#include <cerrno>

namespace
{
// A label's look and text; its editor stays with the window's label.
CXGraphLabel* CloneLabel(const CXGraphLabel& from, CXGraphLabel* to)
{
    // The cast assigns the base part alone: rectangle, flags, colour, tracker and also the graph
    // pointer of the source. The target's m_Edit and m_pWnd stay as they are. A new look member of
    // the label has to be added to this list, or pictures will show its default.
    static_cast<CXGraphObject&>(*to) = from;
    to->m_strText = from.m_strText;
    to->m_Font = from.m_Font;
    to->m_crBackColor = from.m_crBackColor;
    to->m_crTextColor = from.m_crTextColor;
    to->m_bBorder = from.m_bBorder;
    to->m_bTransparent = from.m_bTransparent;
    to->m_nFormat = from.m_nFormat;
    to->m_nCurve = from.m_nCurve;
    return to;
}

// An axis's own copy leaves its selection and its whole-second labels with the original; a
// picture shows both.
void CopyAxesForPicture(const std::vector<CXGraphAxis>& from, std::vector<CXGraphAxis>& to, IXGraph& graph)
{
    to = from;
    for (size_t i = 0; i < to.size(); ++i)
    {
        static_cast<CXGraphObject&>(to[i]) = from[i];
        to[i].m_bWholeSeconds = from[i].m_bWholeSeconds;
        to[i].m_nDisplayMode = from[i].m_nDisplayMode;
        // The assignments above brought the source's graph pointer along, so each axis is pointed
        // at the graph that now holds it.
        to[i].SetGraph(&graph);
    }
}
} // namespace

std::unique_ptr<CXGraph> CXGraph::CopyForPicture() const
{
    // The copy lives on the heap, so its address does not change when the unique_ptr is returned,
    // and the &c pointers handed out below stay valid.
    auto copy = std::make_unique<CXGraph>();
    CXGraph& c = *copy;
    c.m_bPictureCopy = true;
    c.m_crBackColor = m_crBackColor;
    c.m_crGraphColor = m_crGraphColor;
    c.m_crInnerColor = m_crInnerColor;
    c.m_bDoubleBuffer = m_bDoubleBuffer;
    c.m_bShowLegend = m_bShowLegend;
    c.m_bInteraction = m_bInteraction;
    c.m_LegendAlignment = m_LegendAlignment;
    c.m_bSnapCursor = m_bSnapCursor;
    c.m_nSnapRange = m_nSnapRange;
    c.m_nCursorFlags = m_nCursorFlags;
    c.m_clInnerRect = m_clInnerRect;
    c.m_clCurrentMeasure = m_clCurrentMeasure;
    c.m_opOperation = m_opOperation;
    c.m_nCursorCurve = m_nCursorCurve;
    c.m_nCursorCurve2 = m_nCursorCurve2;
    c.m_nLeftMargin = m_nLeftMargin;
    c.m_nTopMargin = m_nTopMargin;
    c.m_nRightMargin = m_nRightMargin;
    c.m_nBottomMargin = m_nBottomMargin;
    c.m_nAxisSpace = m_nAxisSpace;
    c.m_nForcedSnapCurve = m_nForcedSnapCurve;
    c.m_clZoomRect = m_clZoomRect;
    c.m_MouseDownPoint = m_MouseDownPoint;
    c.m_MouseUpPoint = m_MouseUpPoint;
    c.m_MousePoint = m_MousePoint;
    c.m_bLButtonDown = m_bLButtonDown;
    c.m_bRButtonDown = m_bRButtonDown;
    c.m_fCurrentEditValue = m_fCurrentEditValue;
    c.m_bEditValue = m_bEditValue;
    c.m_nSelectedSerie = m_nSelectedSerie;
    c.m_fCursorX = m_fCursorX;
    c.m_fCursorY = m_fCursorY;
    c.m_strText1 = m_strText1;
    c.m_strText2 = m_strText2;
    c.m_MeasureDef = m_MeasureDef;
    c.m_Measures = m_Measures;
    c.m_nNextAutoSide = m_nNextAutoSide;
    std::copy(std::begin(m_pDrawFn), std::end(m_pDrawFn), c.m_pDrawFn);
    c.m_Data = m_Data;
    // The copied curves still refer to the source chart until they are given the copy.
    for (auto& d : c.m_Data)
        d.SetGraph(&c);
    CopyAxesForPicture(m_XAxis, c.m_XAxis, c);
    CopyAxesForPicture(m_YAxis, c.m_YAxis, c);
    CloneLabel(m_CursorLabel, &c.m_CursorLabel);
    // Cloning starts at index 1 and appends in the source's order, so objects that overlap are
    // stacked alike in both charts.
    for (size_t i = 1; i < m_Objects.size(); ++i)
    {
        CXGraphObject* o = nullptr;
        if (const auto* label = dynamic_cast<const CXGraphLabel*>(m_Objects[i]))
            o = CloneLabel(*label, new CXGraphLabel);
        else if (const auto* notation = dynamic_cast<const CXGraphDataNotation*>(m_Objects[i]))
            o = new CXGraphDataNotation(*notation);
        // An object that is neither a label nor a notation gives null and is left out of the
        // picture; a further kind of object needs its own branch above.
        if (!o)
            continue;
        // Cloning copied the source's graph pointer. Without this line a label's connector or a
        // notation's point would be computed from the source chart's curves and axes.
        o->SetGraph(&c);
        c.m_Objects.push_back(o);
    }
    // Selection marks are for the screen only.
    for (CXGraphObject* o : c.m_Objects)
        o->m_bSizing = false;
    return copy;
}

QImage CXGraph::PaintPicture(int width, int height)
{
    // Clamped so that the bitmap has at least one pixel: a request for 0 by -5 gives 1 by 1.
    const CRect client(0, 0, std::max(1, width), std::max(1, height));
    m_OldCursorPoint = CPoint{-1, -1};
    CDC target;
    target.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&target, client.Width(), client.Height());
    CBitmap* old = target.SelectObject(&bitmap);
    {
        // The chart context draws through target's output, so the inner scope ends its pass and
        // destroys it before target ends its own. The bitmap is deselected and its image read only
        // after both.
        CDCEx dc;
        dc.ShareOutput(target);
        // With monochrome off, labels keep their own colours, and with scaling off their boxes
        // grow to fit the text as they do on screen.
        dc.m_bMonochrome = false;
        dc.m_bScale = false;
        dc.m_bNoRescale = false;
        dc.m_bFactorsKnown = true;
        Paint(&dc, client);
        dc.EndPass();
    }
    target.EndPass();
    target.SelectObject(old);
    CDC::EndPassesOn(&bitmap.Image());
    return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

bool CXGraph::WritePicture(const QImage& picture, const CString& file)
{
    if (picture.isNull())
    {
        errno = ENOMEM; // no picture could be painted at that size
        return false;
    }
    // RGB32 stores one 32-bit value per pixel, which is what allows a row to be read as uint32_t
    // below. A picture already in this format passes through unchanged.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    CBmpImage bmp(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
    {
        // Rows are fetched one at a time through constScanLine, which, unlike scanLine, does not
        // make a shared image copy its pixels. Each pass copies width() values, 640 for a picture
        // 640 pixels wide, and relies on a row of bmp being contiguous from At(0, y).
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), &bmp.At(0, y));
    }
    return CBmpFile::Write(file, bmp, CBmpFile::kPlainPixelOffset);
}
