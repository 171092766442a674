#pragma once
// The chart's free objects: a framed text box the user moves, sizes and edits in place, and a
// small annotation pinned to one point of a curve.

#include "CXGraphObject.h"
#include "ChartFont.h"
#include "platform/CEdit.h"

#include <functional>

class CWnd;
class CXGraphLabel;

// Opens something else than the label dialog on a label's "Properties" (null: the dialog).
using LabelPropertiesHook = std::function<void(CXGraphLabel&)>;

class CXGraphLabel : public CXGraphObject
{
public:
    // The editor's child-window id.
    static constexpr UINT kEditId = 65534;
    // The one item of the label's context menu.
    static constexpr UINT kPropertiesId = 60006;

    CXGraphLabel();
    ~CXGraphLabel() override;

    void Draw(CDCEx* dc) override;
    void BeginEdit() override;
    void EndEdit() override;
    void ShowContextMenu() override;
    void Serialize(CArchive& ar) override;

    void SetText(const CString& text) { m_strText = text; }
    CString GetText() const { return m_strText; }
    void SetFont(const LOGFONT* lf);
    // The chart window the editor and the menu belong to.
    void SetWindow(CWnd* wnd) { m_pWnd = wnd; }
    CEdit& Editor() { return m_Edit; }

    static void SetPropertiesHook(LabelPropertiesHook hook);

    CString m_strText = " ";
    CEdit m_Edit;
    CFont m_Font;
    COLORREF m_crBackColor;
    COLORREF m_crTextColor = 0;
    bool m_bBorder = true;
    bool m_bTransparent = false;
    UINT m_nFormat = 0;
    int m_nCurve = -1;

private:
    CWnd* m_pWnd = nullptr;
};

class CXGraphDataNotation : public CXGraphObject
{
public:
    CXGraphDataNotation();
    CXGraphDataNotation(double x, double y, int curve, int point, const CString& text);

    void Draw(CDCEx* dc) override;
    void Serialize(CArchive& ar) override;

    CFont m_Font;
    bool m_bLaidOut = false;
    double m_dX = 0.0;
    double m_dY = 0.0;
    int m_nCurve = 0;
    int m_nPoint = 0;
    CString m_strText;
};

// The pixel of (x, y) through the axes of curve; false when the curve or one of its axes is
// gone.
bool CurveValueToPixel(IXGraph* graph, int curve, double x, double y, CPoint* out);
