#pragma once
// The up-down control: two arrows that step a position within a range. A step asks the parent
// first with UDN_DELTAPOS (a non-zero answer cancels it; the handler may change the delta),
// then moves the position, writes it into the buddy with UDS_SETBUDDYINT and tells the parent
// with WM_VSCROLL (WM_HSCROLL with UDS_HORZ). SetPos reports nothing.
//
// UDS_AUTOBUDDY takes the window made just before as the buddy; UDS_ALIGNRIGHT and
// UDS_ALIGNLEFT put the control on the buddy's edge and narrow the buddy by its width.

#include "CWnd.h"
#include "GdiDefs.h"

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

struct NMUPDOWN
{
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

class CSpinButtonCtrl : public CWnd
{
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("msctls_updown32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    // Up moves towards upper, which may lie below lower (the control's own default is 100..0).
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Clamped into the range; returns the previous position.
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    // One step as the user's arrow click makes it: +1 up, -1 down.
    void Step(int direction);

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    int OnCreate() override;
    void PreSubclassWindow() override;

private:
    void ShowInBuddy();
    int m_lower = 100;
    int m_upper = 0;
    int m_pos = 0;
    HWND m_buddy = nullptr;
};
