#pragma once
// Progress bar (QProgressBar without text). Positions outside the range are clamped to it, as
// the Windows bar does; Qt would ignore them.

#include "CWnd.h"

constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETPOS = 0x0408;

class CProgressCtrl : public CWnd
{
public:
    CProgressCtrl() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("msctls_progress32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Returns the previous position.
    int SetPos(int pos);
    int GetPos() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};
