#pragma once
// A two-thumb slider: the interval [left, right] inside the total range [min, max], drawn as
// two arrow thumbs with the interval between them. Every change made by the user, and every
// correction of the values set, is sent to the parent as WM_RANGE_CHANGED with what changed
// (0 left, 1 right, 2 both); the parent reads the interval back with GetRange.

#include "platform/CWnd.h"

// The registered message of the range slider.
extern const UINT WM_RANGE_CHANGED;
constexpr const char* kRangeChangedName = "RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider";

class CRangeSlider : public CWnd
{
public:
    static constexpr const char* kClassName = "MFCRangeSlider";
    enum
    {
        kLeft = 0,
        kRight = 1,
        kBoth = 2
    };

    CRangeSlider();
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetMinMax(double min, double max);
    void SetRange(double left, double right);
    void GetRange(double& left, double& right) const;
    void SetVisualMinMax(double min, double max);
    void GetMinMax(double& min, double& max) const;
    void GetVisualMinMax(double& min, double& max) const;
    void SetVisualMode(bool on);
    void SetVerticalMode(bool vertical);
    void SetInverted(bool inverted);

    // As the last paint laid the control out.
    int GetArrowWidth() const { return m_nArrowWidth; }
    int GetChannelLength() const { return m_nLength; }
    const CRect& GetLeftRect() const { return m_RectLeft; }
    const CRect& GetRightRect() const { return m_RectRight; }

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    void Notify(int what);
    void Normalize();
    void NormalizeVisual();
    // Pixel of a value along the channel.
    int Pos(double value) const;
    // The control's thickness and length, whatever its orientation.
    void Extent(int& thickness, int& length) const;
    void Layout();

    double m_Min = 0.0;
    double m_Max = 1.0;
    double m_Left = 0.0;
    double m_Right = 1.0;
    double m_VisualMin = 0.0;
    double m_VisualMax = 0.0;
    int m_nArrowWidth = 10;
    int m_bHorizontal = 1;
    int m_bVisualMinMax = 0;
    int m_bInvertedMode = 0;
    int m_bTracking = 0;
    int m_TrackMode = 0;
    CRect m_RectLeft;
    CRect m_RectRight;
    int m_nLength = 0;
    CPoint m_ClickOffset;
};
