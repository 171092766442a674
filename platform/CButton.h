#pragma once
// Push button, check box, radio button and group box, by the BS_ type in the style. A click,
// Space, or Enter through the dialog manager reports BN_CLICKED; SetCheck reports nothing, so
// code that sets a box and then calls its handler does not run the handler twice.

#include "CWnd.h"

struct DRAWITEMSTRUCT;
class QAbstractButton;

// The width a push button's frame, or a check box's or radio button's box, leaves for the text.
// A BS_MULTILINE button wraps its text within it.
int ButtonTextWidth(const QAbstractButton* button);

// A push button whose face the object draws in DrawItem.
constexpr DWORD BS_OWNERDRAW = 0xB;

class CButton : public CWnd
{
public:
    CButton() = default;

    BOOL Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("BUTTON", text, style, rect, parent, id);
    }
    using CWnd::Create;

    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

    int GetCheck() const;
    void SetCheck(int check);
    // BM_CLICK: as if the user clicked, so BN_CLICKED follows.
    void Click();
    UINT GetButtonStyle() const { return m_dwStyle & BS_TYPEMASK; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Paints an owner-drawn button (BS_OWNERDRAW) with the button's state: ODS_SELECTED while
    // pressed, ODS_DISABLED while its own window is disabled, ODS_FOCUS with the focus.
    virtual void DrawItem(DRAWITEMSTRUCT* dis);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};

// Static text, frame or picture (QLabel). '&' marks a mnemonic unless SS_NOPREFIX; "&&" shows '&'.
class CStatic : public CWnd
{
public:
    CStatic() = default;
    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};
