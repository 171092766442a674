#pragma once
// The host of a window made from a dialog template (dialogs, pages, form views). Qt paints the
// background and the controls; the window's OnPaint runs once per real paint with a CPaintDC
// that draws straight onto the widget, so a page can lay out its controls there as it did on
// WM_PAINT. A paint asked for only by what that layout moved runs no OnPaint again: each
// invalidation gives one OnPaint, and a layout inside it never paints again for ever.

#include "CWnd.h"

#include <QRegion>

class QPainter;

class CPageHost : public CHost<QWidget>
{
public:
    explicit CPageHost(QWidget* parent) : CHost<QWidget>(parent) {}

    // Inside the window's OnPaint: the painter and the region to paint, taken once (a second
    // CPaintDC in the same paint gets nothing to paint).
    bool InPaint() const { return m_painter != nullptr; }
    QPainter* TakePaint(QRegion& region, bool& erase);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPainter* m_painter = nullptr;
    QRegion m_region;
    bool m_taken = false;
    // What the last OnPaint's moves of child windows uncovered, still to be repainted by Qt.
    QRegion m_movedByPaint;
};
