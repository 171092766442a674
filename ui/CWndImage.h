#pragma once
// A child window that shows a bitmap at its size, zoomed, stretched, fitted or tiled, aligned
// or at an explicit offset. The bitmap is not owned. A left click posts
// WM_WNDIMAGE_LBUTTONDOWN to the parent.

#include "platform/CGdiObject.h"
#include "platform/CWnd.h"

#include <memory>

constexpr UINT WM_WNDIMAGE_LBUTTONDOWN = 0x28D2;

class CWndImage : public CWnd
{
public:
    CWndImage() = default;
    ~CWndImage() override;

    // Replaces control by this window with its id, rectangle, styles, text and place; a
    // bitmap the control shows moves over (fit mode 6).
    bool CreateFromControl(CWnd* control);
    void SetBitmap(CBitmap* bitmap);
    CBitmap* GetBitmap() const { return m_bitmap; }
    // The program's bitmap resource; the window keeps it while it lives.
    bool LoadBitmapResource(UINT id);
    void SetFitMode(int mode);
    int GetFitMode() const { return m_nFitMode; }
    void SetZoom(double zoom) { SetZoom(zoom, zoom); }
    void SetZoom(double zoomX, double zoomY);
    void SetImageOffset(int x, int y)
    {
        SetOffsetX(x);
        SetOffsetY(y);
    }
    void SetOffsetX(int x);
    void SetOffsetY(int y);
    void SetAlignX(int mode);
    void SetAlignY(int mode);
    void SetBackgroundBrush(CBrush& brush);
    const CRect& GetDestRect() const { return m_rcDest; }
    bool IsTracking() const { return m_bTracking != 0; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;

protected:
    void Layout();
    bool FilterHostEvent(QEvent* e) override;

    CBitmap* m_bitmap = nullptr;
    CBrush* m_hbrBackground = nullptr; // null = the button face colour
    CSize m_sizeBitmap;
    int m_nFitMode = 2;
    int m_nAlignX = 2;
    int m_nAlignY = 2;
    CRect m_rcSource;
    double m_dZoomX = 1.0;
    double m_dZoomY = 1.0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    CRect m_rcDest;
    BOOL m_bTracking = FALSE;
    std::unique_ptr<CBitmap> m_resourceBitmap;
};
