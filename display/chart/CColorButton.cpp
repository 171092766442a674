/*
 * Implements a button that shows a colour and opens a palette below itself. The palette reports
 * back by messages: a selection change can be previewed, and ending with OK or Cancel clears the
 * open state, stores the colour and informs the parent window. Once the palette has been created,
 * the button just drops its pointer and never deletes it, so a button going away first must call
 * ForgetOwner. Pages move colours in and out with DDX_ColorButton.
 */
#include "display/chart/CColorButton.h"

#include "platform/CDC.h"
#include "platform/CQtPromptService.h"
#include "platform/CSysInfo.h"

namespace
{
// Does no clamping, so a rectangle narrower than 2 * dx comes out with right less than left.
void Deflate(CRect& r, int dx, int dy)
{
    r = CRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}
} // namespace

// The fallback is built on first need and shared by all callers that pass null, so the returned
// reference stays valid after the call.
IPromptService& ColourPickerPrompt(IPromptService* given)
{
    if (given)
        return *given;
    static CQtPromptService qtPrompt;
    return qtPrompt;
}

CColorButton::CColorButton() : m_DefaultColor(GetSysColor(COLOR_APPWORKSPACE)) {}

CColorButton::~CColorButton()
{
    if (m_pPopup)
        m_pPopup->ForgetOwner();
    m_pPopup = nullptr;
}

void CColorButton::OnDestroy()
{
    // An open palette must not report to a button that is gone.
    if (CColourPopup* popup = m_pPopup)
    {
        // Cleared before ForgetOwner so that the button already counts as closed if that call
        // leads back here.
        m_pPopup = nullptr;
        m_bPopupActive = false;
        popup->ForgetOwner();
    }
    CButton::OnDestroy();
}

void CColorButton::PreSubclassWindow()
{
    // The button type is a value within BS_TYPEMASK and not a separate flag, so the old type has
    // to be cleared before BS_OWNERDRAW is set.
    CWnd::m_dwStyle = (CWnd::m_dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW;
    CButton::PreSubclassWindow();
}

// Sends no notification, so a page can load its colours without enabling Apply. Before the window
// exists the colour is just stored.
void CColorButton::SetColor(COLORREF colour)
{
    m_Color = colour;
    if (IsCreated())
    {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

const CMessageMap* CColorButton::GetMessageMap() const
{
    using M = MapOf<CColorButton>;
    static const CMessageMap map{CButton::GetMessageMap(),
                                 {M::ReflectCommand(BN_CLICKED, &CColorButton::OnClicked),
                                  M::Message(WM_COLOURPOPUP_SELENDOK, &CColorButton::OnSelEndOK),
                                  M::Message(WM_COLOURPOPUP_SELENDCANCEL, &CColorButton::OnSelEndCancel),
                                  M::Message(WM_COLOURPOPUP_SELCHANGE, &CColorButton::OnSelChange)}};
    return &map;
}

BOOL CColorButton::OnClicked()
{
    // A click while the palette is open is swallowed, so there is one palette per button at most.
    if (m_bPopupActive)
        return TRUE;
    m_bPopupActive = true;
    CRect rect;
    GetWindowRect(&rect);
    m_pPopup = new CColourPopup(CPoint(rect.left, rect.bottom), m_Color, this,
                                m_strDefaultText.IsEmpty() ? nullptr : m_strDefaultText.GetString(),
                                m_strCustomText.IsEmpty() ? nullptr : m_strCustomText.GetString(), m_pPrompt);
    // Clears the state after a failed creation; otherwise the button would stay pressed and ignore
    // later clicks.
    if (!m_pPopup->IsCreated())
    {
        delete m_pPopup;
        m_pPopup = nullptr;
        m_bPopupActive = false;
        return TRUE;
    }
    NotifyParent(WM_COLOURPOPUP_DROPDOWN, m_Color);
    return TRUE;
}

// The focus stays on the button while the palette is open: its keys belong to the palette.
BOOL CColorButton::PreTranslateMessage(MSG* msg)
{
    // Each key press is forwarded and consumed here, so it triggers neither the button nor dialog
    // navigation.
    if (m_pPopup && m_pPopup->IsCreated() && msg->message == WM_KEYDOWN)
    {
        m_pPopup->SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CButton::PreTranslateMessage(msg);
}

// The parent receives the colour in wParam and the button's control ID in lParam. SendMessage is
// synchronous, so its handler finishes before this returns.
void CColorButton::NotifyParent(UINT message, COLORREF colour)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, colour, GetDlgCtrlID());
}

LRESULT CColorButton::OnSelEndOK(WPARAM wParam, LPARAM)
{
    const auto colour = static_cast<COLORREF>(wParam);
    // The open state is cleared first, so the repaint in SetColor and the parent's handlers find
    // the button closed.
    m_bPopupActive = false;
    m_pPopup = nullptr;
    const COLORREF old = m_Color;
    SetColor(colour);
    NotifyParent(WM_COLOURPOPUP_CLOSEUP, colour);
    NotifyParent(WM_COLOURPOPUP_SELENDOK, colour);
    // Choosing the colour already held sends the close and OK messages but no change message. A
    // colour previewed under m_bTrackSelection is already held, and OnSelChange has reported it.
    if (old != colour)
        NotifyParent(WM_COLOURPOPUP_SELCHANGE, colour);
    return TRUE;
}

LRESULT CColorButton::OnSelEndCancel(WPARAM wParam, LPARAM)
{
    const auto colour = static_cast<COLORREF>(wParam);
    m_bPopupActive = false;
    m_pPopup = nullptr;
    // Takes the colour the palette sends with the cancellation, replacing any previewed one.
    SetColor(colour);
    NotifyParent(WM_COLOURPOPUP_CLOSEUP, colour);
    NotifyParent(WM_COLOURPOPUP_SELENDCANCEL, colour);
    return TRUE;
}

LRESULT CColorButton::OnSelChange(WPARAM wParam, LPARAM)
{
    const auto colour = static_cast<COLORREF>(wParam);
    if (m_bTrackSelection)
    {
        // A preview stores the actual default colour, while OnSelEndOK may store CLR_DEFAULT
        // itself, which DrawItem resolves when painting.
        if (colour == CLR_DEFAULT)
            SetColor(m_DefaultColor);
        else
            SetColor(colour);
    }
    NotifyParent(WM_COLOURPOPUP_SELCHANGE, colour);
    return TRUE;
}

void CColorButton::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    UINT state = dis->itemState;
    // Keeps the button looking pressed and focused for as long as its palette is open.
    if (m_bPopupActive)
        state |= ODS_SELECTED | ODS_FOCUS;
    CRect rect = dis->rcItem;

    UINT frameState = DFCS_BUTTONPUSH;
    if (state & ODS_SELECTED)
        frameState |= DFCS_PUSHED;
    if (state & ODS_DISABLED)
        frameState |= DFCS_INACTIVE;
    CRect frame = rect;
    dc->DrawFrameControl(&frame, DFC_BUTTON, frameState);
    // What the frame leaves inside.
    Deflate(rect, 2, 2);
    // Shifts the contents by one pixel along with the pressed frame.
    if (state & ODS_SELECTED)
        rect.OffsetRect(1, 1);
    if (state & ODS_FOCUS)
    {
        CRect focus = rect;
        focus.right -= 1;
        dc->DrawFocusRect(focus);
    }

    const int cxEdge = GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = GetSystemMetrics(SM_CYEDGE);
    Deflate(rect, cxEdge, cyEdge);

    // The drop-down arrow.
    CRect arrow;
    // The arrow is 4 pixels wide and 2 high. With cxEdge 2 and rect.right 50 it runs from 45 to
    // 49, and a rect from 4 to 20 puts it between 11 and 13.
    arrow.left = rect.right - 4 - cxEdge / 2;
    arrow.right = arrow.left + 4;
    arrow.top = (rect.bottom + rect.top) / 2 - 1;
    arrow.bottom = (rect.bottom + rect.top) / 2 + 1;
    const CPoint points[3] = {
        {arrow.left, arrow.top}, {arrow.right, arrow.top}, {(arrow.left + arrow.right) / 2, arrow.bottom}};
    const COLORREF arrowColour = (state & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    CBrush arrowBrush(arrowColour);
    CPen arrowPen(PS_SOLID, 1, arrowColour);
    CBrush* oldBrush = dc->SelectObject(&arrowBrush);
    CPen* oldPen = dc->SelectObject(&arrowPen);
    dc->Polygon(points, 3);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);

    // The separator between swatch and arrow.
    rect.right = arrow.left - cxEdge / 2;
    dc->DrawEdge(&rect, EDGE_ETCHED, BF_RIGHT);
    // Leaves a gap before the etched line. Continuing the same numbers, the line is at 44 and the
    // swatch ends at 44 - 5 = 39.
    rect.right -= 2 * cxEdge + 1;

    // A disabled button shows the frame, grey arrow and separator but no colour.
    if (!(state & ODS_DISABLED))
    {
        dc->FillSolidRect(rect, m_Color == CLR_DEFAULT ? m_DefaultColor : m_Color);
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(rect, &black);
    }
}

void DDX_ColorButton(CDataExchange* pDX, UINT id, COLORREF& colour)
{
    auto* button = dynamic_cast<CColorButton*>(pDX->m_pDlgWnd->GetDlgItem(id));
    // If the ID has no CColorButton behind it, the exchange is skipped and the caller's colour
    // keeps its value.
    if (!button)
        return;
    if (pDX->m_bSaveAndValidate)
        colour = button->GetColor();
    else
        button->SetColor(colour);
}
