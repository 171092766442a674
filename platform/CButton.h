#pragma once
// Push button, check box, radio button and group box, by the BS_ type in the style. A click,
// Space, or Enter through the dialog manager reports BN_CLICKED; SetCheck reports nothing, so
// code that sets a box and then calls its handler does not run the handler twice.

#include "CWnd.h"
#include "GdiDefs.h"

#include <memory>

struct DRAWITEMSTRUCT;
class QAbstractButton;

// The width a push button's frame, or a check box's or radio button's box, leaves for the text.
// A BS_MULTILINE button wraps its text within it.
int ButtonTextWidth(const QAbstractButton* button);
class CBitmap;
class QPixmap;
using HICON = const QPixmap*;

constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD SS_REALSIZECONTROL = 0x40;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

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
    // A push button that draws its text in its font's own proportions, smaller when it would not
    // fit (see CWnd::FitFontToText).
    void SetFitTextToWidth(bool on);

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
    bool FilterHostEvent(QEvent* e) override;

private:
    void FitTextToWidth();
    bool m_fitToWidth = false;
};

// Static text, frame or picture (QLabel). '&' marks a mnemonic unless SS_NOPREFIX; "&&" shows '&'.
// A picture (SS_BITMAP, SS_ICON) shows its image at the top left and takes the image's size,
// or centres it in its rectangle with SS_CENTERIMAGE, or is scaled to the control with
// SS_REALSIZECONTROL. The image is not owned, except the one
// a template names, which the control keeps while it lives.
class CStatic : public CWnd
{
public:
    CStatic();
    ~CStatic() override;
    void SetWindowText(const CString& text) override;
    CString GetWindowText() const override;
    using CWnd::GetWindowText;

    // Each returns the image shown before.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    // Shows the program's bitmap (SS_BITMAP) or icon (SS_ICON) of id; false for an unknown id.
    BOOL SetImageResource(UINT id);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    void ShowImage(const QPixmap* pixmap);
    std::unique_ptr<CBitmap> m_resourceBitmap;
};
