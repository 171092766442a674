/*
 * Draws a button from a table of states, each with an icon and two colours; m_nState picks the
 * entry, and a state outside the table gets the system colours and no icon. SetLedState asks the
 * filter, stops or starts the auto-off timer and requests a repaint, and OnTimer leads back
 * through it to the off state. The button is kept owner-drawn, and m_dwStyle holds the style copy
 * that DrawItem reads for its layout.
 */
#include "CLedButton.h"

#include "platform/CDC.h"
#include "platform/CGdiObject.h"
#include "platform/CSysInfo.h"
#include "platform/GdiDefs.h"

namespace
{
constexpr UINT BM_SETSTYLE_MSG = 0x00F4;
constexpr DWORD BS_CENTER_BITS = 0x300;
} // namespace

CLedButton::CLedButton()
{
    SetStateCount(2, FALSE);
}

CLedButton::~CLedButton()
{
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_arrLeds.clear();
}

void CLedButton::ResetColours()
{
    for (LedData& d : m_arrLeds)
    {
        d.crText = GetSysColor(COLOR_BTNTEXT);
        d.crBack = GetSysColor(COLOR_BTNFACE);
    }
}

void CLedButton::SetStateCount(UINT count, BOOL redraw)
{
    // This drops the icons of the old table, so they must be set again afterwards. m_nState stays
    // as it is, even when it lies beyond the new count.
    m_arrLeds.assign(count, LedData{});
    m_nStateCount = count;
    ResetColours();
    if (redraw && IsCreated())
        Invalidate();
}

bool CLedButton::SetStateIcon(UINT state, UINT iconId, int cx, int cy)
{
    HICON icon = LoadIcon(iconId);
    if (!icon || icon->isNull())
        return false;
    QPixmap pm = *icon;
    if (cx > 0 && cy > 0 && (pm.width() != cx || pm.height() != cy))
        pm = pm.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return SetStateIcon(state, pm);
}

bool CLedButton::SetStateIcon(UINT state, const QPixmap& icon)
{
    if (state >= m_nStateCount)
        return false;
    LedData& d = m_arrLeds[state];
    // The slot is emptied first, so a null pixmap removes the icon although the result is then
    // false.
    d.hIcon = QPixmap();
    d.cx = d.cy = 0;
    if (icon.isNull())
        return false;
    // The icon's size (twice a centred hot spot).
    d.hIcon = icon;
    d.cx = icon.width();
    d.cy = icon.height();
    return true;
}

void CLedButton::SetLedState(UINT state, BOOL flag)
{
    if (m_pStateFilter)
        state = m_pStateFilter->FilterState(state, m_nState, flag);
    // Asking for the current state changes nothing and does not restart a running auto-off time.
    if (state == m_nState)
        return;
    // A state beyond the table is not taken over, but the timer and repaint steps below still run
    // for the state that is kept.
    if (state < m_nStateCount)
        m_nState = state;
    if (m_nAutoOffTimerId != 0)
    {
        if (m_nTimer)
        {
            KillTimer(m_nTimer);
            m_nTimer = 0;
        }
        // The off state needs no timer. With off state 0, state 1 starts the default 150 ms; the
        // tick calls SetLedState(0), which kills the timer above and starts no other.
        if (m_nState != m_nOffState && IsCreated())
            m_nTimer = static_cast<UINT>(SetTimer(m_nAutoOffTimerId, m_nAutoOffInterval));
    }
    if (IsCreated())
        Invalidate();
}

void CLedButton::OnTimer(UINT_PTR id)
{
    if (m_nAutoOffTimerId != 0 && id == m_nAutoOffTimerId)
    {
        SetLedState(m_nOffState, FALSE);
        return;
    }
    CButton::OnTimer(id);
}

void CLedButton::DrawBackground(CDC* dc, const CRect& rect)
{
    dc->FillSolidRect(rect,
                      m_nState < m_nStateCount ? m_arrLeds[m_nState].crBack : GetSysColor(COLOR_BTNFACE));
}

void CLedButton::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = dis->hDC;
    m_bDisabled = (dis->itemState & ODS_DISABLED) ? 1 : 0;
    dc->SetBkMode(TRANSPARENT);
    const CRect item = dis->rcItem;
    DrawBackground(dc, item);

    LedData look;
    look.crText = GetSysColor(COLOR_BTNTEXT);
    look.crBack = GetSysColor(COLOR_BTNFACE);
    if (m_nState < m_nStateCount)
        look = m_arrLeds[m_nState];

    CRect text = item;
    const bool iconRight = (m_dwStyle & BS_LEFTTEXT) != 0;
    if (iconRight)
        text.right = item.right - look.cx - 3;
    else
        text.left = item.left + look.cx + 3;
    if (!look.hIcon.isNull())
    {
        const int x = iconRight ? item.right - look.cx : item.left;
        const int y = item.top + (item.Height() - look.cy) / 2;
        dc->DrawState(CPoint(x, y), CSize(look.cx, look.cy), &look.hIcon,
                      DST_ICON | (m_bDisabled ? DSS_DISABLED : DSS_NORMAL));
    }

    const CString caption = GetWindowText();
    if (caption.IsEmpty())
        return;
    // DT_CALCRECT changes the rectangle it is given, so the wrapped height is measured on a copy.
    // In a space 40 high, text 16 high starts 12 below the top.
    CRect measure = text;
    dc->DrawText(caption, &measure, DT_WORDBREAK | DT_CALCRECT);
    UINT align = DT_LEFT;
    // Centring is both alignment bits together, so it is compared as a whole before 0x200, the
    // right-aligned bit it contains.
    if ((m_dwStyle & BS_CENTER_BITS) == BS_CENTER_BITS)
        align = DT_CENTER;
    else if (m_dwStyle & 0x200)
        align = DT_RIGHT;
    CRect place = text;
    place.top = text.top + (text.Height() - measure.Height()) / 2;
    place.bottom = place.top + measure.Height();
    if (m_bDisabled)
    {
        // A disabled caption looks embossed: the highlight goes one pixel down and right first,
        // then the shadow-coloured text is drawn over it.
        CRect shifted = place;
        shifted.OffsetRect(1, 1);
        dc->SetTextColor(GetSysColor(COLOR_3DHILIGHT));
        dc->DrawText(caption, &shifted, DT_WORDBREAK | align);
        dc->SetTextColor(GetSysColor(COLOR_3DSHADOW));
    }
    else
        dc->SetTextColor(look.crText);
    dc->DrawText(caption, &place, DT_WORDBREAK | align);
}

void CLedButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // The qualifier is needed because this class has an m_dwStyle of its own, which is refreshed
    // through GetStyle right after.
    CWnd::m_dwStyle = (CWnd::m_dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW;
    m_dwStyle = GetStyle();
}

LRESULT CLedButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The button stays owner-drawn whatever style is set.
    if (message == BM_SETSTYLE_MSG)
    {
        SetButtonStyle(static_cast<UINT>((wParam & ~BS_TYPEMASK) | BS_OWNERDRAW), static_cast<BOOL>(lParam));
        m_dwStyle = GetStyle();
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CLedButton::OnSysColorChange()
{
    CButton::OnSysColorChange();
    ResetColours();
    if (IsCreated())
        Invalidate();
}

void CLedButton::OnDestroy()
{
    if (m_nTimer)
    {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    CButton::OnDestroy();
}

BOOL CLedButton::PreTranslateMessage(MSG* msg)
{
    // The tool tip needs an existing window, so it is made at the first message after creation,
    // and it starts inactive.
    if (!m_ToolTip.IsCreated() && IsCreated())
    {
        m_ToolTip.Create(this);
        m_ToolTip.Activate(FALSE);
    }
    m_ToolTip.RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}
